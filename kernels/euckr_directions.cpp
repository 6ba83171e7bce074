// Which directions between EUC-KR and ISO-2022-KR each kernel has.
#include "kernels/euckr_kernels.h"
#include "kernels/euckr_steps.h"

namespace icv::kernels {

euckr_directions euckr_directions_of(const kernel& k) {
    (void)k;
    return {from_euckr_scalar, to_euckr_scalar};
}

}  // namespace icv::kernels

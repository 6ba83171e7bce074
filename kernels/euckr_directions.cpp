// SPDX-License-Identifier: LGPL-2.1-or-later
// Which directions between EUC-KR and ISO-2022-KR each kernel has.
#include "kernels/euckr_kernels.h"
#include "kernels/euckr_steps.h"

namespace icv::kernels {

euckr_directions euckr_directions_of(const kernel& k) {
#if defined(__x86_64__)
    if (&k == &avx512_kernel) return {from_euckr_avx512, to_euckr_avx512};
#endif
    (void)k;
    return {from_euckr_scalar, to_euckr_scalar};
}

}  // namespace icv::kernels

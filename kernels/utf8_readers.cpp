// Which kernel has a UTF-8 reader.
#include "kernels/utf8_reader.h"

namespace icv::kernels {

utf8_reader utf8_reader_of(const kernel& k) {
    return &k == &avx512_kernel ? read_utf8_avx512
           : &k == &avx2_kernel ? read_utf8_avx2
                                : nullptr;
}

}  // namespace icv::kernels

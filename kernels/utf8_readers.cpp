// SPDX-License-Identifier: LGPL-2.1-or-later
// Which kernel has a UTF-8 reader, and which has the UTF-8 directions.
#include "kernels/utf8_directions.h"
#include "kernels/utf8_reader.h"

namespace icv::kernels {

utf8_reader utf8_reader_of(const kernel& k) {
#if defined(__x86_64__)
    if (&k == &avx2_kernel) return read_utf8_avx2;
#elif defined(__aarch64__)
    if (&k == &neon_kernel) return read_utf8_neon;
#endif
    (void)k;
    return nullptr;
}

utf8_directions utf8_directions_of(const kernel& k) {
#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
    if (&k == &avx512_kernel) return {avx512_utf8_encode, avx512_utf8_decode};
#endif
    (void)k;
    return {nullptr, nullptr};
}

}  // namespace icv::kernels

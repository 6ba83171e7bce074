// SPDX-License-Identifier: LGPL-2.1-or-later
// Which kernel has a UTF-8 reader, which has the UTF-8 directions, and which writes units from
// a table of double-byte codes.
#include "kernels/code_table_writer.h"
#include "kernels/utf8_directions.h"
#include "kernels/utf8_reader.h"

namespace icv::kernels {

utf8_reader utf8_reader_of(const kernel& k) {
#if defined(__x86_64__)
    if (&k == &avx2_kernel) return read_utf8_avx2;
#if !defined(ICV_NO_SIMD)
    if (&k == &avx512_kernel) return read_utf8_avx512;
#endif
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

code_table_writer code_table_writer_of(const kernel& k) {
#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
    if (&k == &avx512_kernel) return write_codes_avx512;
#endif
    (void)k;
    return nullptr;
}

}  // namespace icv::kernels

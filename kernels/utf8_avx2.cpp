// The AVX2 UTF-8 reader: ASCII thirty-two bytes at a time, the rest one sequence at a time
// (AVX2 has no compress to close the gaps a multi-byte sequence leaves between units).
#include "kernels/utf8_reader.h"
#include "kernels/utf8_steps.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include <immintrin.h>
#endif

namespace icv::kernels {

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)

__attribute__((target("avx2"))) utf8_result read_utf8_avx2(const utf8_job& job) {
    constexpr size_t block = 32;
    utf8_cursor c(job);
    for (;;) {
        while (c.in_end - c.in >= static_cast<ptrdiff_t>(block)) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.in));
            if (_mm256_movemask_epi8(bytes) != 0) break;  // a byte of 0x80 or above
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.out),
                                _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.out + 32),
                                _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
            c.in += block;
            c.out += 2 * block;
        }
        if (!read_utf8_until(c, stretch_end(c.in, c.in_end, block)) || c.in == c.in_end) break;
    }
    return c.result(job);
}

#else
utf8_result read_utf8_avx2(const utf8_job& job) { return read_utf8_scalar(job); }
#endif

}  // namespace icv::kernels

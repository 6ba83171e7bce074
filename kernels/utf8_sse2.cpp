// The SSE2 UTF-8 reader: ASCII sixteen bytes at a time, the rest one sequence at a time. SSE2
// has no byte shuffle to gather the bytes of a multi-byte sequence.
#include "kernels/utf8_reader.h"
#include "kernels/utf8_steps.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include <emmintrin.h>
#endif

namespace icv::kernels {

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)

utf8_result read_utf8_sse2(const utf8_job& job) {
    constexpr size_t block = 16;
    utf8_cursor c(job);
    const __m128i zero = _mm_setzero_si128();
    for (;;) {
        while (c.in_end - c.in >= static_cast<ptrdiff_t>(block)) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.in));
            if (_mm_movemask_epi8(bytes) != 0) break;  // a byte of 0x80 or above
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c.out), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c.out + 16),
                             _mm_unpackhi_epi8(bytes, zero));
            c.in += block;
            c.out += 2 * block;
        }
        if (!read_utf8_until(c, stretch_end(c.in, c.in_end, block)) || c.in == c.in_end) break;
    }
    return c.result(job);
}

#else
utf8_result read_utf8_sse2(const utf8_job& job) { return read_utf8_scalar(job); }
#endif

}  // namespace icv::kernels

// The AVX2 kernel: ASCII sixteen code units at a time (UCS-2LE to ISO-2022-KR) and thirty-two
// plain bytes at a time (back); everything else as the scalar kernel does it.
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace icv::kernels {

#if defined(__x86_64__)
namespace {

#define ICV_AVX2 __attribute__((target("avx2")))

constexpr size_t scalar_stretch = 32;

ICV_AVX2 encode_result encode(const encode_job& job) {
    if (job.units < 16 || job.room < 16) return scalar_kernel.encode(job);  // too short for a block
    encode_cursor c(job);
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i last_ascii = _mm256_set1_epi16(0x7E);  // units - 1 above it leave the block
    for (;;) {
        while (c.shift == 0 && c.in_end - c.in >= 32 && c.out_end - c.out >= 16) {
            const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.in));
            // 0x01..0x7F: units - 1 is 0..0x7E; NUL wraps to 0xFFFF and fails too.
            const __m256i low = _mm256_sub_epi16(units, one);
            const __m256i plain = _mm256_cmpeq_epi16(_mm256_min_epu16(low, last_ascii), low);
            if (_mm256_movemask_epi8(plain) != -1) break;
            const __m128i packed = _mm_packus_epi16(_mm256_castsi256_si128(units),
                                                    _mm256_extracti128_si256(units, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c.out), packed);
            c.in += 32;
            c.out += 16;
            c.shift_before_last = 0;
        }
        const unsigned char* const stop =
            c.in_end - c.in > static_cast<ptrdiff_t>(2 * scalar_stretch) ? c.in + 2 * scalar_stretch
                                                                          : c.in_end;
        if (!encode_scalar_until(c, stop) || c.in == c.in_end) break;
    }
    return c.result(job);
}

ICV_AVX2 decode_result decode(const decode_job& job) {
    if (job.len < 32 || job.room < 64) return scalar_kernel.decode(job);  // too short for a block
    decode_cursor c(job);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i so = _mm256_set1_epi8(ISO2022KR_SO);
    const __m256i si = _mm256_set1_epi8(ISO2022KR_SI);
    const __m256i esc = _mm256_set1_epi8(ISO2022KR_ESC);
    for (;;) {
        while (c.mode == 0 && c.in_end - c.in >= 32 && c.out_end - c.out >= 64) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.in));
            // Signed: bytes of 0x80 and above are negative, so "above zero" takes them out.
            const __m256i special = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(bytes, so), _mm256_cmpeq_epi8(bytes, si)),
                _mm256_cmpeq_epi8(bytes, esc));
            const __m256i plain = _mm256_andnot_si256(special, _mm256_cmpgt_epi8(bytes, zero));
            if (_mm256_movemask_epi8(plain) != -1) break;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.out),
                                _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.out + 32),
                                _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
            c.advance(job.in, c.in + 32, 0, 64, true, 0);
        }
        const unsigned char* const stop =
            c.in_end - c.in > static_cast<ptrdiff_t>(scalar_stretch) ? c.in + scalar_stretch
                                                                      : c.in_end;
        if (!decode_scalar_until(c, stop, job.in) || c.in == c.in_end) break;
    }
    return c.result(job);
}

}  // namespace

const kernel avx2_kernel = {"avx2", encode, decode};
#else
const kernel avx2_kernel = {"avx2", encode_scalar, decode_scalar};
#endif

}  // namespace icv::kernels

// SPDX-License-Identifier: LGPL-2.1-or-later
// The AVX-512 kernel's writer of UCS-2 units from a table of double-byte codes
// (kernels/code_table_writer.h), sixteen units a step: their codes gathered from the table,
// each made the two bytes it is stored as (lead first; a single byte and a zero), and the
// bytes that are a character's compressed together and stored under a mask of their count.
#include "kernels/code_table_writer.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include "kernels/avx512_target.h"

namespace icv::kernels {

ICV_AVX512 code_table_result write_codes_avx512(const code_table_job& job) {
    constexpr size_t step = 16;
    size_t n = 0;
    size_t at = 0;
    const __m512i low_half = _mm512_set1_epi32(0xFFFF);
    const __m512i single_limit = _mm512_set1_epi32(0xFF);
    // The 32-bit gather reads each code with the two bytes before it (the table's first code
    // has two readable bytes before it), and takes the code from the upper half.
    const auto* const before_codes = reinterpret_cast<const int*>(job.codes - 1);
    while (job.count - n >= step && job.room - at >= 2 * step) {
        const __m512i units = _mm512_cvtepu16_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(job.units + 2 * n)));
        const __m512i codes =
            _mm512_srli_epi32(_mm512_i32gather_epi32(units, before_codes, 2), 16);
        const uint32_t missing = _mm512_cmpeq_epi32_mask(codes, _mm512_setzero_si512());
        const uint32_t two = _mm512_cmpgt_epu32_mask(codes, single_limit);
        // Two bytes: lead, trail; one: the byte, then a zero that is not kept.
        const __m512i swapped = _mm512_and_si512(
            _mm512_or_si512(_mm512_srli_epi32(codes, 8), _mm512_slli_epi32(codes, 8)), low_half);
        const __m512i stored = _mm512_mask_mov_epi32(codes, static_cast<__mmask16>(two), swapped);
        const __m256i bytes = _mm512_cvtepi32_epi16(stored);
        const size_t taken = missing != 0 ? _tzcnt_u32(missing) : step;
        // Every first byte, the second of a two-byte code, of the characters before the first
        // that has none.
        const uint32_t keep = (0x55555555u | _pdep_u32(two, 0xAAAAAAAAu)) &
                              _bzhi_u32(~0u, static_cast<unsigned>(2 * taken));
        const unsigned count = static_cast<unsigned>(_mm_popcnt_u32(keep));
        _mm256_mask_storeu_epi8(job.out + at, _bzhi_u32(~0u, count),
                                _mm256_maskz_compress_epi8(keep, bytes));
        at += count;
        n += taken;
        if (taken != step) break;
    }
    return {n, at};
}

}  // namespace icv::kernels

#else
namespace icv::kernels {
// Without SIMD the kernel never runs.
code_table_result write_codes_avx512(const code_table_job&) { return {0, 0}; }
}  // namespace icv::kernels
#endif

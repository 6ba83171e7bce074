// The AVX-512 UTF-8 reader (with VBMI and VBMI2): 64 bytes at a time without a branch per
// sequence. The lead and continuation bytes of a block are told apart by masks; the block is
// well formed when each continuation byte stands where a lead byte before it expects one, and
// every sequence is checked for the narrow second bytes after E0 and ED. Each byte is then read
// with the two after it as the unit of the sequence it may begin, and the units of the bytes
// that begin sequences, compressed, are the output. A sequence the block's end cuts off starts
// the next block. A block with anything else in it (C0, C1, a four-byte lead, a stray or
// missing continuation byte) goes to the scalar steps, which stop exactly there.
//
// Read first and encoded after, 64 bytes of mixed text at a time, Korean prose converts at
// three times the speed of the module's loop, which reads and writes in one pass.
#include "kernels/scalar_steps.h"
#include "kernels/utf8_reader.h"
#include "kernels/utf8_steps.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include <immintrin.h>
#endif

// gcc 12 takes the deliberately undefined start values inside its AVX-512 intrinsics for
// uninitialised variables.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace icv::kernels {

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
namespace {

#define ICV_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

constexpr size_t block = 64;

// The unit each of 32 bytes begins, read with the two bytes after it, as a one-, two- or
// three-byte sequence.
ICV_AVX512 inline __m512i units_begun(__m256i bytes, __m256i next, __m256i after_next,
                                      __mmask32 two_byte, __mmask32 three_byte) {
    const __m512i low6 = _mm512_set1_epi16(0x3F);
    const __m512i first = _mm512_cvtepu8_epi16(bytes);
    const __m512i second = _mm512_and_si512(_mm512_cvtepu8_epi16(next), low6);
    const __m512i third = _mm512_and_si512(_mm512_cvtepu8_epi16(after_next), low6);
    const __m512i of_two = _mm512_or_si512(
        _mm512_slli_epi16(_mm512_and_si512(first, _mm512_set1_epi16(0x1F)), 6), second);
    const __m512i of_three = _mm512_or_si512(
        _mm512_or_si512(_mm512_slli_epi16(first, 12), _mm512_slli_epi16(second, 6)), third);
    return _mm512_mask_mov_epi16(_mm512_mask_mov_epi16(first, two_byte, of_two), three_byte,
                                 of_three);
}

// Writes the units of the sequences begun at `starts` among 32 bytes; returns how many.
ICV_AVX512 inline size_t put_units(unsigned char* out, __m512i units, __mmask32 starts) {
    const auto count = static_cast<unsigned>(_mm_popcnt_u32(starts));
    _mm512_mask_storeu_epi16(out, _bzhi_u32(~0u, count),
                             _mm512_maskz_compress_epi16(starts, units));
    return count;
}

}  // namespace

ICV_AVX512 utf8_result read_utf8_avx512(const utf8_job& job) {
    utf8_cursor c(job);
    // Byte i + 1 and byte i + 2 at position i (past the block: any byte, never used).
    const __m512i positions = _mm512_set_epi64(
        0x3F3E3D3C3B3A3938, 0x3736353433323130, 0x2F2E2D2C2B2A2928, 0x2726252423222120,
        0x1F1E1D1C1B1A1918, 0x1716151413121110, 0x0F0E0D0C0B0A0908, 0x0706050403020100);
    const __m512i next_index = _mm512_add_epi8(positions, _mm512_set1_epi8(1));
    const __m512i after_next_index = _mm512_add_epi8(positions, _mm512_set1_epi8(2));
    for (;;) {
        while (c.in_end - c.in >= static_cast<ptrdiff_t>(block)) {
            const __m512i bytes = _mm512_loadu_si512(c.in);
            const uint64_t ascii = ~_mm512_movepi8_mask(bytes);
            if (ascii == ~uint64_t{0}) {
                _mm512_storeu_si512(c.out, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes)));
                _mm512_storeu_si512(c.out + 64,
                                    _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1)));
                c.in += block;
                c.out += 2 * block;
                continue;
            }
            // Signed, 0x80..0xBF are the bytes below -64.
            const uint64_t continuation = _mm512_cmplt_epi8_mask(bytes, _mm512_set1_epi8(-64));
            const uint64_t two_byte = _mm512_cmplt_epu8_mask(
                _mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(0xC2))),
                _mm512_set1_epi8(0xDF - 0xC2 + 1));
            const uint64_t three_byte = _mm512_cmplt_epu8_mask(
                _mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(0xE0))),
                _mm512_set1_epi8(0x10));
            if ((ascii | continuation | two_byte | three_byte) != ~uint64_t{0}) break;
            const uint64_t leads = two_byte | three_byte;
            if (continuation != ((leads << 1) | (three_byte << 2))) break;
            const uint64_t low_second =
                _mm512_cmplt_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xA0)));
            const uint64_t after_e0 =
                _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xE0))) << 1;
            const uint64_t after_ed =
                _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xED))) << 1;
            // Overlong forms after E0, surrogates after ED.
            if (((after_e0 & low_second) | (after_ed & ~low_second)) != 0) break;
            // A sequence begun in the last two bytes may go on past the block.
            const unsigned end = (three_byte >> 62) & 1 ? 62 : (leads >> 63) != 0 ? 63 : 64;
            const uint64_t starts = (ascii | leads) & _bzhi_u64(~uint64_t{0}, end);
            const __m512i next = _mm512_permutexvar_epi8(next_index, bytes);
            const __m512i after_next = _mm512_permutexvar_epi8(after_next_index, bytes);
            const __m512i low = units_begun(
                _mm512_castsi512_si256(bytes), _mm512_castsi512_si256(next),
                _mm512_castsi512_si256(after_next), static_cast<__mmask32>(two_byte),
                static_cast<__mmask32>(three_byte));
            const __m512i high = units_begun(
                _mm512_extracti64x4_epi64(bytes, 1), _mm512_extracti64x4_epi64(next, 1),
                _mm512_extracti64x4_epi64(after_next, 1), static_cast<__mmask32>(two_byte >> 32),
                static_cast<__mmask32>(three_byte >> 32));
            c.out += 2 * put_units(c.out, low, static_cast<__mmask32>(starts));
            c.out += 2 * put_units(c.out, high, static_cast<__mmask32>(starts >> 32));
            c.in += end;
        }
        // A block the vectors left, or the last bytes.
        if (!read_utf8_until(c, stretch_end(c.in, c.in_end, block)) || c.in == c.in_end) break;
    }
    return c.result(job);
}

#else
// Without SIMD the kernel never runs; its reader is the scalar steps.
utf8_result read_utf8_avx512(const utf8_job& job) { return read_utf8_scalar(job); }
#endif

}  // namespace icv::kernels

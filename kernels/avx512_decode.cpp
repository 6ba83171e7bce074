// SPDX-License-Identifier: LGPL-2.1-or-later
// The AVX-512 kernel from ISO-2022-KR to UCS-2 (in either byte order): blocks of 64 bytes at once,
// without a branch per character. The masks of a block's SO, SI and plain bytes give the characters
// (kernels/avx512_decode_blocks.h); their own bytes, compressed and widened, with the pairs' code
// points expanded into their places, are the output.
//
// A block with anything else in it (a byte that ends the run, repeated shifts, an ESC) goes to the
// scalar steps, which stop exactly where the run ends.
#include "kernels/avx512_decode_blocks.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

constexpr size_t lead_in_bytes = 16;  // as the encoder's lead-in of 8 units

// The code units of a regular block's characters: their own bytes compressed into order and
// widened, and the pairs' code points expanded into the pairs' places. The bytes written; 0
// when a pair has no character (nothing is written then).
template <unit_order Order>
ICV_AVX512_STEP size_t put_characters(const unsigned char* in, __m512i bytes,
                                             const block_shape& shape, unsigned char* out) {
    const __m512i code_points = pair_code_points(in, shape.firsts);
    const __m512i own = _mm512_maskz_compress_epi8(shape.characters, bytes);
    // Which of the characters, in order, are pairs.
    const uint64_t pair_slots = _pext_u64(shape.firsts, shape.characters);
    const auto pairs_low = static_cast<__mmask32>(pair_slots);
    const auto pairs_high = static_cast<__mmask32>(pair_slots >> 32);
    // The pairs of the upper 32 characters follow those of the lower ones.
    const __m512i after_low = _mm512_add_epi16(
        _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                         13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
        _mm512_set1_epi16(static_cast<short>(_mm_popcnt_u32(pairs_low))));
    const __m512i low = _mm512_mask_expand_epi16(
        _mm512_cvtepu8_epi16(_mm512_castsi512_si256(own)), pairs_low, code_points);
    const __m512i high = _mm512_mask_expand_epi16(
        _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(own, 1)), pairs_high,
        _mm512_permutexvar_epi16(after_low, code_points));
    if ((_mm512_mask_testn_epi16_mask(pairs_low, low, low) |
         _mm512_mask_testn_epi16_mask(pairs_high, high, high)) != 0)
        return 0;
    // No character's code unit is 0, and the places after the last character are: the stores'
    // masks come from the units, without a mask from a general register (as in the encoder).
    _mm512_mask_storeu_epi16(out, _mm512_test_epi16_mask(low, low), in_order<Order>(low));
    _mm512_mask_storeu_epi16(out + 64, _mm512_test_epi16_mask(high, high),
                             in_order<Order>(high));
    return 2 * bits_in(shape.characters);
}

// The UCS-2 of a block of plain ASCII shifted in: its bytes widened.
template <unit_order Order>
struct ucs2_output {
    static constexpr size_t plain_block_bytes = 2 * decode_block;

    ICV_AVX512_STEP static void put_plain(__m512i bytes, unsigned char* out) {
        _mm512_storeu_si512(
            out, in_order<Order>(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes))));
        _mm512_storeu_si512(
            out + 64, in_order<Order>(_mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1))));
    }
    ICV_AVX512_STEP static size_t put(const unsigned char* in, __m512i bytes,
                                      const block_shape& shape, unsigned char* out) {
        return put_characters<Order>(in, bytes, shape, out);
    }
    static bool steps(decode_cursor& c, const unsigned char* limit, const unsigned char* start) {
        return decode_scalar_until<Order>(c, limit, start);
    }
};

template <unit_order Order>
ICV_AVX512 decode_result decode_in(const decode_job& job) {
    if (job.len < decode_block_reach || job.room < decode_block_room)
        return scalar_kernel.decode(job);
    decode_cursor c(job);
    if (!decode_scalar_until<Order>(c, c.in + lead_in_bytes, job.in)) return c.result(job);
    decode_with_blocks<ucs2_output<Order>>(c, job.in);
    return c.result(job);
}

}  // namespace

decode_result avx512_decode(const decode_job& job) {
    return job.order == unit_order::big ? decode_in<unit_order::big>(job)
                                        : decode_in<unit_order::little>(job);
}

}  // namespace icv::kernels

#endif  // defined(__x86_64__) && !defined(ICV_NO_SIMD)

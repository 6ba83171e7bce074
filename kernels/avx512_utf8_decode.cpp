// SPDX-License-Identifier: LGPL-2.1-or-later
// The AVX-512 kernel from ISO-2022-KR to UTF-8 (kernels/utf8_directions.h), in one pass: the
// blocks of 64 bytes of the decode to UCS-2LE (kernels/avx512_decode_blocks.h), each written
// as UTF-8 straight from its registers. Every byte of a block has two bytes of output in a
// 16-bit lane: a plain byte its own, a pair's first byte the first two bytes of its
// character's UTF-8 and its second byte the third (none for a character below U+0800), a shift
// byte none. The lanes' non-zero bytes, compressed, are the output. A pair that the block's end
// cuts has its third byte written after the block's. Plain ASCII shifted in is its own UTF-8.
//
// A block with anything else in it (a byte that ends the run, repeated shifts, an ESC) goes to
// steps one character at a time, which stop where the run ends, or where fewer than three
// bytes of room are left: the module's loop writes the last characters into the exact room.
#include "kernels/avx512_decode_blocks.h"
#include "kernels/utf8_directions.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include "kernels/kernel.h"
#include "kernels/run_tables.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

// The most bytes one character's UTF-8 takes here.
constexpr size_t longest_character = 3;

// The UTF-8 of `cp` (not 0) at `out`, its length.
inline size_t put_utf8(unsigned char* out, uint32_t cp) {
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 3;
}

// Characters one by one while they start before `limit`, as decode_scalar_until takes them
// (kernels/scalar_steps.h), written as UTF-8 while three bytes of room are left. True when
// `limit` is reached.
bool decode_utf8_until(decode_cursor& cursor, const unsigned char* limit,
                       const unsigned char* start) {
    decode_cursor c = cursor;  // in registers
    bool reached = true;
    while (c.in < limit) {
        if (c.in == c.in_end || c.out_end - c.out < static_cast<ptrdiff_t>(longest_character)) {
            reached = false;
            break;
        }
        const unsigned b = *c.in;
        if (b == ISO2022KR_SO || b == ISO2022KR_SI) {
            c.mode = b == ISO2022KR_SO;
            ++c.in;
            continue;
        }
        uint32_t cp = b;
        size_t length = 1;
        if (c.mode) {
            cp = c.in_end - c.in < 2 ? 0 : iso2022kr_ucs2le_pair.code_point[pair_word(c.in)];
            length = 2;
        } else if (!is_plain_byte(b)) {
            cp = 0;
        }
        if (cp == 0) {  // no character, or not a pair: the reader decides
            reached = false;
            break;
        }
        c.out += put_utf8(c.out, cp);
        c.in += length;
        c.character_done(start);
    }
    cursor = c;
    return reached;
}

// The two bytes a 16-bit lane of code points begins its UTF-8 with: 1110abcd 10efghij for
// three bytes, 110abcde 10fghijk for two.
ICV_AVX512_STEP __m512i first_two_bytes(__m512i cp, __mmask32 three_bytes) {
    const __m512i low_six = _mm512_set1_epi16(0x3F);
    const __m512i of_three = _mm512_or_si512(
        _mm512_or_si512(_mm512_srli_epi16(cp, 12), _mm512_set1_epi16(0x80E0)),
        _mm512_slli_epi16(_mm512_and_si512(_mm512_srli_epi16(cp, 6), low_six), 8));
    const __m512i of_two =
        _mm512_or_si512(_mm512_or_si512(_mm512_srli_epi16(cp, 6), _mm512_set1_epi16(0x80C0)),
                        _mm512_slli_epi16(_mm512_and_si512(cp, low_six), 8));
    return _mm512_mask_mov_epi16(of_two, three_bytes, of_three);
}

// Writes the non-zero bytes of `lanes`, compressed; returns how many. The store's mask is taken
// from those bytes themselves, as in the encoder (kernels/avx512_encode_blocks.h).
ICV_AVX512_STEP size_t put_nonzero(__m512i lanes, unsigned char* out) {
    const __mmask64 nonzero = _mm512_test_epi8_mask(lanes, lanes);
    const __m512i packed = _mm512_maskz_compress_epi8(nonzero, lanes);
    _mm512_mask_storeu_epi8(out, _mm512_test_epi8_mask(packed, packed), packed);
    return bits_in(nonzero);
}

// The UTF-8 of a block, through decode_blocks (kernels/avx512_decode_blocks.h).
struct utf8_output {
    static constexpr size_t plain_block_bytes = decode_block;

    ICV_AVX512_STEP static void put_plain(__m512i bytes, unsigned char* out) {
        _mm512_storeu_si512(out, bytes);
    }
    static bool steps(decode_cursor& c, const unsigned char* limit, const unsigned char* start) {
        return decode_utf8_until(c, limit, start);
    }

    // The 32 lanes of one half of the block: `cp_first` holds the code points at the pairs'
    // first bytes (`firsts`), `cp_second` at their second bytes (`seconds`), `plain` the plain
    // bytes (widened).
    ICV_AVX512_STEP static __m512i half_lanes(__m512i widened, __mmask32 plain, __m512i cp_first,
                                             __mmask32 firsts, __m512i cp_second,
                                             __mmask32 seconds) {
        const __m512i first_of_three = _mm512_set1_epi16(0x800);
        const __mmask32 three_bytes = _mm512_mask_cmpge_epu16_mask(firsts, cp_first, first_of_three);
        const __mmask32 thirds = _mm512_mask_cmpge_epu16_mask(seconds, cp_second, first_of_three);
        const __m512i third_bytes =
            _mm512_or_si512(_mm512_and_si512(cp_second, _mm512_set1_epi16(0x3F)),
                            _mm512_set1_epi16(0x80));
        const __m512i lanes = _mm512_mask_mov_epi16(_mm512_maskz_mov_epi16(plain, widened), firsts,
                                                    first_two_bytes(cp_first, three_bytes));
        return _mm512_mask_mov_epi16(lanes, thirds, third_bytes);
    }

    ICV_AVX512_STEP static size_t put(const unsigned char* in, __m512i bytes,
                                      const block_shape& shape, unsigned char* out) {
        const __m512i code_points = pair_code_points(in, shape.firsts);
        const uint64_t firsts = shape.firsts;
        const uint64_t seconds = firsts << 1;  // one at byte 64 is the next block's first
        const uint64_t plain = shape.characters & ~firsts;
        // The code points of the upper half's pairs follow those of the lower half.
        const __m512i lanes_up = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20,
                                                  19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7,
                                                  6, 5, 4, 3, 2, 1, 0);
        const auto after = [&](uint64_t mask) ICV_AVX512 {
            const auto below = static_cast<short>(_mm_popcnt_u32(static_cast<uint32_t>(mask)));
            return _mm512_permutexvar_epi16(_mm512_add_epi16(lanes_up, _mm512_set1_epi16(below)),
                                            code_points);
        };
        const auto low = [](uint64_t mask) { return static_cast<__mmask32>(mask); };
        const auto high = [](uint64_t mask) { return static_cast<__mmask32>(mask >> 32); };
        const __m512i cp_first_low = _mm512_maskz_expand_epi16(low(firsts), code_points);
        const __m512i cp_first_high = _mm512_maskz_expand_epi16(high(firsts), after(firsts));
        if ((_mm512_mask_testn_epi16_mask(low(firsts), cp_first_low, cp_first_low) |
             _mm512_mask_testn_epi16_mask(high(firsts), cp_first_high, cp_first_high)) != 0)
            return 0;
        const __m512i cp_second_low = _mm512_maskz_expand_epi16(low(seconds), code_points);
        const __m512i cp_second_high = _mm512_maskz_expand_epi16(high(seconds), after(seconds));
        const size_t written_low = put_nonzero(
            half_lanes(_mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes)), low(plain),
                       cp_first_low, low(firsts), cp_second_low, low(seconds)),
            out);
        size_t written = written_low + put_nonzero(
            half_lanes(_mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1)), high(plain),
                       cp_first_high, high(firsts), cp_second_high, high(seconds)),
            out + written_low);
        // A pair the block's end cuts: its third byte, when it has one.
        const auto last_cp = static_cast<uint32_t>(
            _mm_extract_epi16(_mm512_extracti32x4_epi32(cp_first_high, 3), 7));
        const auto cut = static_cast<__mmask16>((firsts >> 63) & (last_cp >= 0x800 ? 1 : 0));
        _mm_mask_storeu_epi8(out + written, cut, _mm_cvtsi32_si128(static_cast<int>(0x80 | (last_cp & 0x3F))));
        return written + cut;
    }
};

}  // namespace

ICV_AVX512 decode_result avx512_utf8_decode(const decode_job& job) {
    decode_cursor c(job);
    decode_with_blocks<utf8_output>(c, job.in);
    return c.result(job);
}

}  // namespace icv::kernels

#endif  // defined(__x86_64__) && !defined(ICV_NO_SIMD)

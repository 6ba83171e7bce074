// SPDX-License-Identifier: LGPL-2.1-or-later
// The blocks of the AVX-512 kernel from UCS-2LE to ISO-2022-KR (kernels/avx512_encode.cpp):
// 64 code units at once, without a branch per character. A Hangul syllable's code follows from
// its rank among the syllables KS X 1001 has (they are in Unicode order), counted in a bitmap
// held in byte permutes (kernels/hangul_ranks.h); the few other units of a block are looked up
// in the direct index. Each unit becomes a lane [shift byte, first byte, second byte] in which
// the shift byte is there only where the kind of character changes and the second byte only
// for a double-byte character; the lanes' non-zero bytes, compressed, are the output. A block
// is read while the one before it is written, so that the two long chains of permutes overlap.
//
// The UTF-8 kernel (kernels/avx512_utf8_encode.cpp) writes the units it reads with the same
// blocks. Included by those two files only: everything here runs on a CPU with the kernel's
// instruction sets.
#ifndef ICV_KERNELS_AVX512_ENCODE_BLOCKS_H
#define ICV_KERNELS_AVX512_ENCODE_BLOCKS_H

#include "kernels/avx512_target.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include "kernels/hangul_ranks.h"
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

// A block is 64 units, looked up as 64 bytes of group numbers; a half block, the 32 units
// before a shorter rest or room, the same way.
constexpr size_t encode_block_units = 64;
constexpr size_t encode_block_room = 3 * encode_block_units;
constexpr size_t half_block_units = encode_block_units / 2;
constexpr size_t half_block_room = 3 * half_block_units;
// Units a block takes from the direct index without a loop (hangul_ranks.h leaves few).
constexpr unsigned looked_up_at_once = 4;

// Indexed by a unit's place in its group of 32 syllables (the low five bits of a byte, the
// permute takes six): which bits of byte j of the group's bitmap lie below it, and its own bit
// within its byte.
struct group_place_masks {
    uint8_t below[4][64];
    uint8_t own_bit[64];
};

constexpr group_place_masks make_group_place_masks() {
    group_place_masks m{};
    for (unsigned place = 0; place < HANGUL_GROUP; ++place) {
        for (unsigned j = 0; j < 4; ++j)
            m.below[j][place] = static_cast<uint8_t>(
                place >= 8 * (j + 1) ? 0xFF : place <= 8 * j ? 0 : (1u << (place - 8 * j)) - 1);
        m.own_bit[place] = static_cast<uint8_t>(1u << (place % 8));
    }
    return m;
}

inline constexpr group_place_masks group_places = make_group_place_masks();

// One byte of every unit's group from a table of 3 x 128 (hangul_rank_table): `group` holds
// the group numbers' low bytes, `second` and `third` the units of groups 128..255 and 256 on.
ICV_AVX512_STEP __m512i table_part(const uint8_t* part, __m512i group) {
    return _mm512_permutex2var_epi8(_mm512_loadu_si512(part), group,
                                    _mm512_loadu_si512(part + 64));
}

ICV_AVX512_STEP __m512i group_bytes(const uint8_t* table, __m512i group, __mmask64 second,
                                           __mmask64 third) {
    return _mm512_mask_mov_epi8(
        _mm512_mask_mov_epi8(table_part(table, group), second, table_part(table + 128, group)),
        third, table_part(table + 256, group));
}

// The run codes of 64 units in two vectors of 32 (units `low` and `high`, of which `ascii`
// are ASCII but NUL), zero where the direct index must say: a unit neither ASCII nor a
// syllable in the bitmap. Those are set in `looked_up`.
struct block_codes {
    __m512i low, high;
    __mmask64 looked_up;
};

ICV_AVX512_STEP block_codes codes_of(__m512i low, __m512i high, __mmask64 ascii) {
    const __m512i first = _mm512_set1_epi16(static_cast<short>(HANGUL_FIRST));
    const __m512i syllables = _mm512_set1_epi16(static_cast<short>(HANGUL_SYLLABLES));
    // Byte k of 0..63 from the low bytes of the 16-bit lanes of two vectors.
    const __m512i low_bytes = _mm512_set_epi64(
        0x7E7C7A7876747270, 0x6E6C6A6866646260, 0x5E5C5A5856545250, 0x4E4C4A4846444240,
        0x3E3C3A3836343230, 0x2E2C2A2826242220, 0x1E1C1A1816141210, 0x0E0C0A0806040200);

    const __m512i index_low = _mm512_sub_epi16(low, first);
    const __m512i index_high = _mm512_sub_epi16(high, first);
    const __mmask64 in_range = _mm512_kunpackd(_mm512_cmplt_epu16_mask(index_high, syllables),
                                                _mm512_cmplt_epu16_mask(index_low, syllables));
    __m512i codes_low = _mm512_maskz_mov_epi16(static_cast<__mmask32>(ascii),
                                               _mm512_slli_epi16(low, 8));
    __m512i codes_high = _mm512_maskz_mov_epi16(static_cast<__mmask32>(ascii >> 32),
                                                _mm512_slli_epi16(high, 8));
    if (in_range == 0) return {codes_low, codes_high, ~ascii};

    const __m512i group_low = _mm512_srli_epi16(index_low, 5);
    const __m512i group_high = _mm512_srli_epi16(index_high, 5);
    const __m512i group = _mm512_permutex2var_epi8(group_low, low_bytes, group_high);
    const __m512i place = _mm512_and_si512(
        _mm512_permutex2var_epi8(index_low, low_bytes, index_high), _mm512_set1_epi8(0x1F));
    const __mmask64 third = _mm512_kunpackd(
        _mm512_cmpge_epu16_mask(group_high, _mm512_set1_epi16(256)),
        _mm512_cmpge_epu16_mask(group_low, _mm512_set1_epi16(256)));
    const __mmask64 second = _mm512_test_epi8_mask(group, _mm512_set1_epi8(static_cast<char>(0x80)));

    __m512i bits[4];
    __m512i below = _mm512_setzero_si512();
    // Unrolled, so that the four bitmaps stay in registers.
#pragma GCC unroll 4
    for (unsigned j = 0; j < 4; ++j) {
        bits[j] = group_bytes(hangul_ranks.bits[j], group, second, third);
        const __m512i under = _mm512_permutexvar_epi8(place, _mm512_loadu_si512(group_places.below[j]));
        below = _mm512_add_epi8(below, _mm512_popcnt_epi8(_mm512_and_si512(bits[j], under)));
    }
    const __mmask64 upper_half = _mm512_test_epi8_mask(place, _mm512_set1_epi8(16));
    const __mmask64 odd_byte = _mm512_test_epi8_mask(place, _mm512_set1_epi8(8));
    const __m512i own_byte =
        _mm512_mask_mov_epi8(_mm512_mask_mov_epi8(bits[0], odd_byte, bits[1]), upper_half,
                             _mm512_mask_mov_epi8(bits[2], odd_byte, bits[3]));
    const __mmask64 syllable =
        in_range & _mm512_test_epi8_mask(own_byte, _mm512_permutexvar_epi8(
                                                       place, _mm512_loadu_si512(group_places.own_bit)));
    // The group's first code moved on by the syllables below: cells, then the row, which the
    // cells pass into at most once.
    const __m512i counted =
        _mm512_add_epi8(group_bytes(hangul_ranks.first_cell, group, second, third), below);
    const __mmask64 next_row = _mm512_cmpgt_epu8_mask(counted, _mm512_set1_epi8(KSX1001_LAST_CELL));
    const __m512i cells = _mm512_mask_sub_epi8(counted, next_row, counted,
                                               _mm512_set1_epi8(KSX1001_ROW_CELLS));
    const __m512i first_rows = group_bytes(hangul_ranks.first_row, group, second, third);
    const __m512i rows =
        _mm512_mask_add_epi8(first_rows, next_row, first_rows, _mm512_set1_epi8(1));
    // Codes of units 0..31 and 32..63: each unit's cell the low byte, its row the high one.
    const __m512i first_codes = _mm512_set_epi64(
        0x5F1F5E1E5D1D5C1C, 0x5B1B5A1A59195818, 0x5717561655155414, 0x5313521251115010,
        0x4F0F4E0E4D0D4C0C, 0x4B0B4A0A49094808, 0x4707460645054404, 0x4303420241014000);
    const __m512i next_codes = _mm512_add_epi8(first_codes, _mm512_set1_epi8(32));
    codes_low = _mm512_mask_mov_epi16(codes_low, static_cast<__mmask32>(syllable),
                                      _mm512_permutex2var_epi8(cells, first_codes, rows));
    codes_high = _mm512_mask_mov_epi16(codes_high, static_cast<__mmask32>(syllable >> 32),
                                       _mm512_permutex2var_epi8(cells, next_codes, rows));
    return {codes_low, codes_high, ~(ascii | syllable)};
}

// The first four of the `which` units, in the 16-bit fields of a word.
ICV_AVX512_STEP uint64_t first_four(__m512i units, __mmask32 which) {
    return static_cast<uint64_t>(
        _mm_cvtsi128_si64(_mm512_castsi512_si128(_mm512_maskz_compress_epi16(which, units))));
}

ICV_AVX512_STEP __m512i as_vector(uint64_t word) {
    return _mm512_castsi128_si512(_mm_cvtsi64_si128(static_cast<long long>(word)));
}

// Puts the direct index's codes of the `looked_up` units into `b`.
template <unit_order Order>
ICV_AVX512_STEP void look_up(block_codes& b, __m512i low, __m512i high,
                                    __mmask64 looked_up, const unsigned char* in) {
    const uint16_t* const table = ucs2le_iso2022kr_run_code.code;
    const unsigned in_low = static_cast<unsigned>(_mm_popcnt_u32(static_cast<uint32_t>(looked_up)));
    if (in_low + static_cast<unsigned>(_mm_popcnt_u32(static_cast<uint32_t>(looked_up >> 32))) >
        looked_up_at_once) {
        alignas(64) uint16_t codes[encode_block_units];
        _mm512_store_si512(codes, b.low);
        _mm512_store_si512(codes + 32, b.high);
        for (uint64_t m = looked_up; m != 0; m &= m - 1) {
            const unsigned i = static_cast<unsigned>(_tzcnt_u64(m));
            codes[i] = table[unit_at<Order>(in + 2 * i)];
        }
        b.low = _mm512_load_si512(codes);
        b.high = _mm512_load_si512(codes + 32);
        return;
    }
    // Up to four, in order, in the 16-bit fields of a word; those past the last are 0, whose
    // code is 0, and which no expand takes. No branch on whether or how many: prose would
    // keep mispredicting it.
    const unsigned low_bits = 16 * in_low;  // 0..64
    const uint64_t past_low = -uint64_t{low_bits < 64};
    const uint64_t units =
        first_four(low, static_cast<__mmask32>(looked_up)) |
        ((first_four(high, static_cast<__mmask32>(looked_up >> 32)) << (low_bits & 63)) & past_low);
    const uint64_t codes = uint64_t{table[units & 0xFFFF]} |
                           uint64_t{table[(units >> 16) & 0xFFFF]} << 16 |
                           uint64_t{table[(units >> 32) & 0xFFFF]} << 32 |
                           uint64_t{table[units >> 48]} << 48;
    b.low = _mm512_mask_expand_epi16(b.low, static_cast<__mmask32>(looked_up), as_vector(codes));
    b.high = _mm512_mask_expand_epi16(b.high, static_cast<__mmask32>(looked_up >> 32),
                                      as_vector((codes >> (low_bits & 63)) & past_low));
}

// Writes the non-zero bytes of `lanes`, compressed. The store's mask is taken from those bytes
// themselves (non-zero up to their count, zero after it), and the caller knows where each
// vector goes from the masks of the block: no mask has to go through a general register, which
// on the CPUs this kernel is for is slower than the vector work, and the stores' addresses are
// known early.
ICV_AVX512_STEP void put_lanes(__m512i lanes, unsigned char* out) {
    const __m512i packed = _mm512_maskz_compress_epi8(_mm512_test_epi8_mask(lanes, lanes), lanes);
    _mm512_mask_storeu_epi8(out, _mm512_test_epi8_mask(packed, packed), packed);
}

// The mask of units 0..u of a block.
constexpr uint64_t units_through(unsigned u) { return (uint64_t{2} << u) - 1; }

// Each unit of a block becomes a 3-byte lane [shift byte, first byte, second byte], in three
// vectors of 64 bytes: lanes 0..21, 21..42 and 42..63, a lane split where two vectors meet.
// Each vector's bytes come from the codes of 32 units (unit u's first byte at 2u + 1, its
// second at 2u; units 0..31, 16..47 and 32..63) and the block's 64 shift bytes (64..127).
struct lane_indexes {
    uint8_t index[3][64];
};

constexpr lane_indexes make_lane_indexes() {
    lane_indexes t{};
    constexpr unsigned codes_from[3] = {0, 16, 32};
    for (unsigned v = 0; v < 3; ++v)
        for (unsigned b = 0; b < 64; ++b) {
            const unsigned lane_byte = 64 * v + b;
            const unsigned unit = lane_byte / 3;
            const unsigned code_byte = 2 * (unit - codes_from[v]);
            const unsigned place = lane_byte % 3;
            t.index[v][b] = static_cast<uint8_t>(place == 0   ? 64 + unit
                                                 : place == 1 ? code_byte + 1
                                                              : code_byte);
        }
    return t;
}

inline constexpr lane_indexes three_byte_lanes = make_lane_indexes();

// Writes the run codes of a block's `units` (all 64, or the first 32 with the codes of the
// others 0) with their shifts: the lanes' non-zero bytes, compressed, are the output; a shift
// byte is there only where the kind of character changes and a second byte only for a
// double-byte character. Returns the bytes written.
ICV_AVX512_STEP size_t put_codes(const block_codes& b, __mmask64 double_byte,
                                        __mmask64 units, unsigned& shift,
                                        unsigned& shift_before_last, unsigned char* out) {
    const __mmask64 before = (double_byte << 1) | shift;
    const __mmask64 changes = (double_byte ^ before) & units;
    const __m512i shifts = _mm512_maskz_mov_epi8(
        changes, _mm512_mask_blend_epi8(double_byte, _mm512_set1_epi8(ISO2022KR_SI),
                                        _mm512_set1_epi8(ISO2022KR_SO)));
    const __m512i middle_units = _mm512_set_epi64(
        0x5F5E5D5C5B5A5958, 0x5756555453525150, 0x4F4E4D4C4B4A4948, 0x4746454443424140,
        0x3F3E3D3C3B3A3938, 0x3736353433323130, 0x2F2E2D2C2B2A2928, 0x2726252423222120);
    const __m512i middle = _mm512_permutex2var_epi8(b.low, middle_units, b.high);
    const auto lanes = [&](__m512i codes, unsigned v) ICV_AVX512 {
        return _mm512_permutex2var_epi8(codes, _mm512_loadu_si512(three_byte_lanes.index[v]),
                                        shifts);
    };
    // Where each vector's bytes go, from the masks: lane byte 3u is unit u's shift byte, 3u + 1
    // its first byte (every unit has one) and 3u + 2 its second, so the first vector ends after
    // unit 21's shift byte and the second after unit 42's first byte.
    const size_t first_vector = bits_in(changes & units_through(21)) +
                                bits_in(units & units_through(20)) +
                                bits_in(double_byte & units_through(20));
    const size_t first_two_vectors = bits_in(changes & units_through(42)) +
                                     bits_in(units & units_through(42)) +
                                     bits_in(double_byte & units_through(41));
    put_lanes(lanes(b.low, 0), out);
    put_lanes(lanes(middle, 1), out + first_vector);
    put_lanes(lanes(b.high, 2), out + first_two_vectors);
    const size_t written = bits_in(changes) + bits_in(units) + bits_in(double_byte);
    const unsigned last = static_cast<unsigned>(63 - _lzcnt_u64(units));
    shift_before_last = static_cast<unsigned>((before >> last) & 1);
    shift = static_cast<unsigned>((double_byte >> last) & 1);
    return written;
}

// A block read: its units' run codes, and which units are ASCII but NUL.
struct encode_block {
    block_codes codes;
    __mmask64 ascii;
};

// A whole block, or a half block (the first 32 units, the codes of the others 0).
template <unit_order Order>
ICV_AVX512_STEP encode_block read_block(const unsigned char* in, bool whole) {
    const __m512i one = _mm512_set1_epi16(1);
    const __m512i ascii_span = _mm512_set1_epi16(0x7F);
    const __m512i low = load_units<Order>(in);
    const __m512i high = whole ? load_units<Order>(in + 64) : _mm512_set1_epi16(' ');
    // 0x01..0x7F: units - 1 below 0x7F (NUL wraps around).
    const __mmask64 ascii = _mm512_kunpackd(
        _mm512_cmplt_epu16_mask(_mm512_sub_epi16(high, one), ascii_span),
        _mm512_cmplt_epu16_mask(_mm512_sub_epi16(low, one), ascii_span));
    encode_block b{codes_of(low, high, ascii), ascii};
    // The few the bitmap leaves (Hanja, symbols, what ends the run).
    if (ascii != ~uint64_t{0}) look_up<Order>(b.codes, low, high, b.codes.looked_up, in);
    if (!whole) b.codes.high = _mm512_setzero_si512();
    return b;
}

// The block loop's writing, on the cursor's fields in locals.
struct block_writer : encode_progress {
    using encode_progress::encode_progress;

    // Plain ASCII while shifted in, as long as the blocks are: the units' low bytes.
    template <unit_order Order>
    ICV_AVX512_STEP void put_ascii_blocks(const encode_cursor& c) {
        const __m512i one = _mm512_set1_epi16(1);
        const __m512i ascii_span = _mm512_set1_epi16(0x7F);
        do {
            const __m512i low = load_units<Order>(in);
            const __m512i high = load_units<Order>(in + 64);
            if ((_mm512_cmplt_epu16_mask(_mm512_sub_epi16(low, one), ascii_span) &
                 _mm512_cmplt_epu16_mask(_mm512_sub_epi16(high, one), ascii_span)) !=
                0xFFFFFFFF)
                break;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi16_epi8(low));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm512_cvtepi16_epi8(high));
            in += 2 * encode_block_units;
            out += encode_block_units;
        } while (static_cast<size_t>(c.in_end - in) >= 2 * encode_block_units &&
                 static_cast<size_t>(c.out_end - out) >= encode_block_units);
        shift_before_last = 0;
    }

    // Writes the block at `in` of `count` units; false, with nothing written, when it takes a
    // decision that the scalar steps make.
    ICV_AVX512_STEP bool put(encode_block b, size_t count, const encode_cursor& c) {
        const __m512i one = _mm512_set1_epi16(1);
        const __mmask64 units = _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(count));
        if (b.ascii == ~uint64_t{0} && shift == 0) {
            // ASCII only, shifted in: the codes' high bytes.
            const __m512i high_bytes = _mm512_set_epi64(
                0x7F7D7B7977757371, 0x6F6D6B6967656361, 0x5F5D5B5957555351, 0x4F4D4B4947454341,
                0x3F3D3B3937353331, 0x2F2D2B2927252321, 0x1F1D1B1917151311, 0x0F0D0B0907050301);
            const __m512i characters =
                _mm512_permutex2var_epi8(b.codes.low, high_bytes, b.codes.high);
            _mm512_mask_storeu_epi8(out, units, characters);
            in += 2 * count;
            out += count;
            shift_before_last = 0;
            return true;
        }
        // 0 (the unit ends the run) or RUN_UNMAPPABLE: code - 1 at or above RUN_UNMAPPABLE - 1.
        const __m512i first_special = _mm512_set1_epi16(static_cast<short>(RUN_UNMAPPABLE - 1));
        const __mmask64 special =
            _mm512_kunpackd(
                _mm512_cmpge_epu16_mask(_mm512_sub_epi16(b.codes.high, one), first_special),
                _mm512_cmpge_epu16_mask(_mm512_sub_epi16(b.codes.low, one), first_special)) &
            b.codes.looked_up;
        __mmask64 lacking = 0;
        if (special != 0) {
            const __m512i unmappable = _mm512_set1_epi16(static_cast<short>(RUN_UNMAPPABLE));
            lacking = _mm512_kunpackd(_mm512_cmpeq_epi16_mask(b.codes.high, unmappable),
                                      _mm512_cmpeq_epi16_mask(b.codes.low, unmappable)) &
                      b.codes.looked_up;
            if (!c.question_marks || lacking != special) return false;
            const __m512i question_mark = _mm512_set1_epi16(static_cast<short>(RUN_QUESTION_MARK));
            b.codes.low = _mm512_mask_mov_epi16(b.codes.low, static_cast<__mmask32>(lacking),
                                                question_mark);
            b.codes.high = _mm512_mask_mov_epi16(
                b.codes.high, static_cast<__mmask32>(lacking >> 32), question_mark);
        }
        // Every other unit the loop takes is a KS X 1001 character.
        const __mmask64 double_byte = units & ~(b.ascii | lacking);
        if (!c.designated && double_byte != 0) return false;
        replaced += bits_in(lacking);
        out += put_codes(b.codes, double_byte, units, shift, shift_before_last, out);
        in += 2 * count;
        return true;
    }
};

// Whole blocks (and, with `half_blocks`, a half block at the end) while they take no decision
// and the room holds their longest output. Each whole block is read while the one before it is
// written: reading is a long chain of permutes, and the two chains overlap.
template <unit_order Order>
ICV_AVX512_STEP void encode_blocks(encode_cursor& c, bool half_blocks = true) {
    block_writer w(c);
    const auto units_left = [&] { return static_cast<size_t>(c.in_end - w.in) / 2; };
    const auto room = [&] { return static_cast<size_t>(c.out_end - w.out); };
    if (units_left() >= 2 * encode_block_units) {
        encode_block current = read_block<Order>(w.in, true);
        while (units_left() >= 2 * encode_block_units && room() >= encode_block_room) {
            if (current.ascii == ~uint64_t{0} && w.shift == 0) {
                // This block and the plain ASCII blocks after it, in a loop of their own.
                w.put_ascii_blocks<Order>(c);
                if (units_left() < encode_block_units) break;
                current = read_block<Order>(w.in, true);
                continue;
            }
            const encode_block next = read_block<Order>(w.in + 2 * encode_block_units, true);
            if (!w.put(current, encode_block_units, c)) {
                w.leave(c);
                return;
            }
            current = next;
        }
    }
    // One at a time where that loop stops: the last whole block, then half blocks while the
    // rest or the room is too short for a whole one.
    for (;;) {
        const bool whole = units_left() >= encode_block_units && room() >= encode_block_room;
        if (!whole && (!half_blocks || units_left() < half_block_units ||
                       room() < half_block_room))
            break;
        const size_t count = whole ? encode_block_units : half_block_units;
        if (!w.put(read_block<Order>(w.in, whole), count, c)) break;
    }
    w.leave(c);
}

// Blocks, and the scalar steps where they stop, to the end of the units or of the run.
template <unit_order Order>
ICV_AVX512_STEP void encode_units(encode_cursor& c) {
    for (;;) {
        encode_blocks<Order>(c);
        // A block the vectors left, or the last units.
        const unsigned char* const stop =
            static_cast<size_t>(c.in_end - c.in) > 2 * encode_block_units
                ? c.in + 2 * encode_block_units
                : c.in_end;
        if (!encode_scalar_until<Order>(c, stop) || c.in == c.in_end) break;
    }
}

}  // namespace
}  // namespace icv::kernels

#endif  // defined(__x86_64__) && !defined(ICV_NO_SIMD)

#endif  // ICV_KERNELS_AVX512_ENCODE_BLOCKS_H

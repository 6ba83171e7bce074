// SPDX-License-Identifier: LGPL-2.1-or-later
// The AVX2 kernel from UCS-2LE to ISO-2022-KR: blocks of 16 code units, without a branch per
// character and without a gather (slow on most CPUs with AVX2, slower still since the microcode
// fix for Gather Data Sampling).
//
// A block's units are classified with compares: ASCII but NUL, or not. While shifted in, blocks
// of ASCII only are their units' low bytes. Otherwise each unit's code is loaded from the direct
// index (kernels/run_tables.h) into its lane by an ordinary load, one unit after the other; the
// Hangul syllables, most of a Korean text, lie in 22 KB of the index, which stay in the
// first-level cache. The block's layout does not wait for those loads: a unit that is not ASCII
// is taken for a double-byte character, and the loaded codes only confirm it. (Where one is a
// character the codec lacks, written as "?", the block's kinds are taken from the codes; a unit
// that ends the run sends the block to the scalar steps.) Each unit then becomes [shift byte,
// first byte, second byte] with the shift byte only where the kind of character changes and the
// second byte only for a double-byte character: four units at a time, one byte shuffle looked
// up by their changes and kinds (8 bits) picks those bytes from the four codes and their shift
// bytes. A block of double-byte characters only, shifted out already, is its codes' bytes.
#include "kernels/avx2_target.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)

#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

constexpr size_t block_units = 16;
// The longest output of a block, and the 16 bytes its last store may write past its output.
constexpr size_t block_room = 3 * block_units + 16;

// For four units: the shuffle that picks their output bytes from a vector that holds their
// four codes (unit k's second byte at 2k, its first at 2k + 1) and their shift bytes (unit
// k's at 8 + k), indexed by which of them change the kind of character (bits 0..3) and which
// are double-byte (bits 4..7).
struct group_shuffle_table {
    alignas(16) uint8_t shuffle[256][16];
};

constexpr group_shuffle_table make_group_shuffle_table() {
    group_shuffle_table t{};
    for (unsigned index = 0; index < 256; ++index) {
        unsigned n = 0;
        for (unsigned k = 0; k < 4; ++k) {
            if ((index >> k) & 1) t.shuffle[index][n++] = static_cast<uint8_t>(8 + k);
            t.shuffle[index][n++] = static_cast<uint8_t>(2 * k + 1);
            if ((index >> (4 + k)) & 1) t.shuffle[index][n++] = static_cast<uint8_t>(2 * k);
        }
        while (n < 16) t.shuffle[index][n++] = 0x80;
    }
    return t;
}

inline constexpr group_shuffle_table group_shuffles = make_group_shuffle_table();

// The 16 bits of a mask of 16-bit lanes, lane k at bit k.
ICV_AVX2_STEP unsigned lane_bits(__m256i lanes) {
    // A pack keeps each half's lanes in its half, twice: bytes 0..7 and 16..23 are the lanes.
    const auto bytes =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(lanes, lanes)));
    return (bytes & 0xFF) | ((bytes >> 8) & 0xFF00);
}

// What a block loop advances, in locals.
struct block_writer : encode_progress {
    using encode_progress::encode_progress;
    tail_keeper tail;

    // Plain ASCII while shifted in, as long as the blocks are: the units' low bytes. The first
    // block is known to be one; then two at a time.
    template <unit_order Order>
    ICV_AVX2_STEP void put_ascii_blocks(const encode_cursor& c, __m256i units) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_packus_epi16(_mm256_castsi256_si128(units),
                                          _mm256_extracti128_si256(units, 1)));
        in += 2 * block_units;
        out += block_units;
        const __m256i not_ascii = _mm256_set1_epi16(static_cast<short>(0xFF80));
        while (static_cast<size_t>(c.in_end - in) >= 4 * block_units &&
               static_cast<size_t>(c.out_end - out) >= 2 * block_units) {
            const __m256i first = load_units<Order>(in);
            const __m256i second = load_units<Order>(in + 32);
            // 0x01..0x7F: no bit above the low seven, and not 0.
            const __m256i nul = _mm256_cmpeq_epi16(_mm256_min_epu16(first, second),
                                                   _mm256_setzero_si256());
            if (!_mm256_testz_si256(_mm256_or_si256(first, second), not_ascii) ||
                !_mm256_testz_si256(nul, nul))
                break;
            // The pack takes the halves in turn: the 64-bit quarters put back in order.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                                _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8));
            in += 4 * block_units;
            out += 2 * block_units;
        }
        shift_before_last = 0;
        tail.exact_block();
    }

    // Writes the 16 `codes` with their shifts; `double_byte` has the double-byte ones, in bits
    // and in lanes.
    ICV_AVX2_STEP void put_codes(__m256i codes, unsigned double_byte, __m256i double_byte_lanes) {
        const unsigned before = ((double_byte << 1) | shift) & 0xFFFF;
        const unsigned changes = double_byte ^ before;
        const size_t written = block_units + static_cast<size_t>(_mm_popcnt_u32(changes)) +
                               static_cast<size_t>(_mm_popcnt_u32(double_byte));
        tail.before_block(out, written);
        // SO for a double-byte character, SI (SO + 1) for the others; packed to bytes, each
        // half has its eight twice.
        const __m256i shift_lanes =
            _mm256_add_epi16(_mm256_set1_epi16(ISO2022KR_SI), double_byte_lanes);
        const __m256i shift_bytes = _mm256_packs_epi16(shift_lanes, shift_lanes);
        // Per half: units 0..3 (of the half's eight) with their shift bytes, and units 4..7
        // with theirs, each group's shift bytes at 8..11.
        const __m256i first_groups = _mm256_unpacklo_epi64(codes, shift_bytes);
        const __m256i second_groups =
            _mm256_unpackhi_epi64(codes, _mm256_srli_epi64(shift_bytes, 32));
        // The table index of group g, 0..3: its changes, and its kinds above them.
        const unsigned even_groups = (changes & 0x0F0F) | ((double_byte & 0x0F0F) << 4);
        const unsigned odd_groups = ((changes >> 4) & 0x0F0F) | (double_byte & 0xF0F0);
        const unsigned g0 = even_groups & 0xFF, g2 = even_groups >> 8;
        const unsigned g1 = odd_groups & 0xFF, g3 = odd_groups >> 8;
        const __m256i first_bytes = _mm256_shuffle_epi8(
            first_groups, rows(group_shuffles.shuffle[g0], group_shuffles.shuffle[g2]));
        const __m256i second_bytes = _mm256_shuffle_epi8(
            second_groups, rows(group_shuffles.shuffle[g1], group_shuffles.shuffle[g3]));
        // A group of four units writes four bytes and one more per change and per double-byte
        // character: the bits of its index.
        const size_t at1 = 4 + static_cast<size_t>(_mm_popcnt_u32(g0));
        const size_t at2 = at1 + 4 + static_cast<size_t>(_mm_popcnt_u32(g1));
        const size_t at3 = at2 + 4 + static_cast<size_t>(_mm_popcnt_u32(g2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(first_bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at1),
                         _mm256_castsi256_si128(second_bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at2),
                         _mm256_extracti128_si256(first_bytes, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at3),
                         _mm256_extracti128_si256(second_bytes, 1));
        out += written;
        in += 2 * block_units;
        shift_before_last = before >> 15;
        shift = double_byte >> 15;
    }

    // The block at `in`, of which `ascii` (in lanes and in bits) are ASCII but NUL; false, with
    // nothing written, when it takes a decision that the scalar steps make.
    template <unit_order Order>
    ICV_AVX2_STEP bool put(const encode_cursor& c, __m256i ascii_lanes, unsigned ascii) {
        __m256i codes = sixteen_entries<Order>(ucs2le_iso2022kr_run_code.code, in);
        // 0 (the unit ends the run) and RUN_UNMAPPABLE are the only codes whose kind the unit
        // does not tell.
        const __m256i ends = _mm256_cmpeq_epi16(codes, _mm256_setzero_si256());
        const __m256i lacking =
            _mm256_cmpeq_epi16(codes, _mm256_set1_epi16(static_cast<short>(RUN_UNMAPPABLE)));
        __m256i double_byte_lanes = _mm256_xor_si256(ascii_lanes, _mm256_set1_epi16(-1));
        unsigned double_byte = ~ascii & 0xFFFF;
        unsigned lacking_bits = 0;
        if (!_mm256_testz_si256(_mm256_or_si256(ends, lacking), _mm256_or_si256(ends, lacking))) {
            if (!c.question_marks || !_mm256_testz_si256(ends, ends)) return false;
            // "?" for each character the codec lacks: an ASCII one.
            codes = _mm256_blendv_epi8(
                codes, _mm256_set1_epi16(static_cast<short>(RUN_QUESTION_MARK)), lacking);
            double_byte_lanes = _mm256_andnot_si256(lacking, double_byte_lanes);
            lacking_bits = lane_bits(lacking);
            double_byte &= ~lacking_bits;
        }
        if (double_byte != 0 && !c.designated) return false;
        replaced += static_cast<size_t>(_mm_popcnt_u32(lacking_bits));
        if (double_byte == 0xFFFF && shift == 1) {
            put_double_bytes(codes);
            return true;
        }
        put_codes(codes, double_byte, double_byte_lanes);
        return true;
    }

    // A block of double-byte characters only, shifted out already: each code's two bytes, the
    // first one first.
    ICV_AVX2_STEP void put_double_bytes(__m256i codes) {
        const __m256i first_byte_first = _mm256_setr_epi8(
            1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,
            1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_shuffle_epi8(codes, first_byte_first));
        in += 2 * block_units;
        out += 2 * block_units;
        shift_before_last = 1;
        tail.exact_block();
    }
};

// Blocks while they take no decision and the room holds their longest output.
template <unit_order Order>
ICV_AVX2_STEP void encode_blocks(encode_cursor& c) {
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i last_ascii = _mm256_set1_epi16(0x7E);
    block_writer w(c);
    while (static_cast<size_t>(c.in_end - w.in) >= 2 * block_units &&
           static_cast<size_t>(c.out_end - w.out) >= block_room) {
        const __m256i units = load_units<Order>(w.in);
        // 0x01..0x7F: units - 1 at most 0x7E (NUL wraps around).
        const __m256i low = _mm256_sub_epi16(units, one);
        const __m256i ascii_lanes = _mm256_cmpeq_epi16(_mm256_min_epu16(low, last_ascii), low);
        const unsigned ascii = lane_bits(ascii_lanes);
        if (ascii == 0xFFFF && w.shift == 0) {
            w.put_ascii_blocks<Order>(c, units);
            continue;
        }
        if (!w.put<Order>(c, ascii_lanes, ascii)) break;
    }
    w.tail.restore(w.out);
    w.leave(c);
}

template <unit_order Order>
ICV_AVX2 encode_result encode_in(const encode_job& job) {
    // Too short for one block: no vector state to set up.
    if (job.units < block_units || job.room < block_room) return encode_scalar(job);
    encode_cursor c(job);
    for (;;) {
        encode_blocks<Order>(c);
        // A block the vectors left, or the last units.
        if (!encode_scalar_until<Order>(c, stretch_end(c.in, c.in_end, 2 * block_units)) ||
            c.in == c.in_end)
            break;
    }
    return c.result(job);
}

}  // namespace

encode_result avx2_encode(const encode_job& job) {
    return job.order == unit_order::big ? encode_in<unit_order::big>(job)
                                        : encode_in<unit_order::little>(job);
}

}  // namespace icv::kernels

#endif  // defined(__x86_64__) && !defined(ICV_NO_SIMD)

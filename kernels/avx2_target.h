// SPDX-License-Identifier: LGPL-2.1-or-later
// What the parts of the AVX2 kernel share (kernels/avx2_encode.cpp, kernels/avx2_decode.cpp and
// the UTF-8 reader kernels/avx2_utf8.cpp): the instruction sets their functions are compiled for,
// the lookups of a direct index into vector lanes without a gather, and the way they write a
// vector's chosen 16-bit lanes packed together without a compress instruction. Included by
// those files only: everything here runs on a CPU with AVX2.
#ifndef ICV_KERNELS_AVX2_TARGET_H
#define ICV_KERNELS_AVX2_TARGET_H

#include "kernels/kernel.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// AVX2, with the bit instructions that every CPU with AVX2 has (the kernel's runs_on, in
// kernels/avx2.cpp, asks for them too): TZCNT and POPCNT on the masks, and BMI2's shifts,
// which leave the flags alone.
#define ICV_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
// The steps pass blocks in vector registers, which a call would put through memory: they are
// inlined whatever the optimisation level (packagers build with -O2).
#define ICV_AVX2_STEP ICV_AVX2 __attribute__((always_inline)) inline

namespace icv::kernels {

// For each mask of eight 16-bit lanes, the byte shuffle that moves the lanes it has to the
// front, in order. A compress of sixteen lanes is two shuffles of eight and two stores, the
// second where the first one's lanes end; each store writes 16 bytes, so lanes past the ones
// kept are written over by the next store, or by the next block.
struct lane_compress_table {
    alignas(16) uint8_t shuffle[256][16];
};

constexpr lane_compress_table make_lane_compress_table() {
    lane_compress_table t{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned n = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if (((mask >> lane) & 1) == 0) continue;
            t.shuffle[mask][n++] = static_cast<uint8_t>(2 * lane);
            t.shuffle[mask][n++] = static_cast<uint8_t>(2 * lane + 1);
        }
        while (n < 16) t.shuffle[mask][n++] = 0x80;
    }
    return t;
}

inline constexpr lane_compress_table lane_compress = make_lane_compress_table();

// Two table rows in the two halves of a vector: `low` for the lower 128 bits.
ICV_AVX2_STEP __m256i rows(const uint8_t* low, const uint8_t* high) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// The 16-bit lanes of `units` with their two bytes in `Order`, or back: code units loaded from a
// job's buffer become numbers, numbers become what a store writes into it.
template <unit_order Order>
ICV_AVX2_STEP __m256i in_order(__m256i units) {
    if constexpr (Order == unit_order::big)
        return _mm256_shuffle_epi8(units, _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10,
                                                           13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7,
                                                           6, 9, 8, 11, 10, 13, 12, 15, 14));
    return units;
}

// The 32 bytes from `in` as 16 code units in `Order`.
template <unit_order Order>
ICV_AVX2_STEP __m256i load_units(const unsigned char* in) {
    return in_order<Order>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)));
}

// The entries of a direct index (kernels/run_tables.h) for the eight 16-bit words at `in`, their
// bytes in `Order`, each loaded straight into its lane by an insert with a memory operand: no
// general register holds it. The first load takes the entry after the word's too, which the
// table's padding keeps inside and the next insert replaces.
template <unit_order Order>
ICV_AVX2_STEP __m128i eight_entries(const uint16_t* table, const unsigned char* in) {
    const auto word = [in](unsigned k) {
        return Order == unit_order::little ? in[2 * k] | (unsigned{in[2 * k + 1]} << 8)
                                           : (unsigned{in[2 * k]} << 8) | in[2 * k + 1];
    };
    __m128i entries = _mm_loadu_si32(table + word(0));
    entries = _mm_insert_epi16(entries, table[word(1)], 1);
    entries = _mm_insert_epi16(entries, table[word(2)], 2);
    entries = _mm_insert_epi16(entries, table[word(3)], 3);
    entries = _mm_insert_epi16(entries, table[word(4)], 4);
    entries = _mm_insert_epi16(entries, table[word(5)], 5);
    entries = _mm_insert_epi16(entries, table[word(6)], 6);
    return _mm_insert_epi16(entries, table[word(7)], 7);
}

// The same for the 16 words at `in`, in the 16-bit lanes of a vector.
template <unit_order Order>
ICV_AVX2_STEP __m256i sixteen_entries(const uint16_t* table, const unsigned char* in) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(eight_entries<Order>(table, in)),
                                   eight_entries<Order>(table, in + 16), 1);
}

// Writes the 16-bit lanes of `lanes` that `keep` has, packed, from `out`: lanes 0..7 of each
// half by the mask's low byte (`keep_low`) and lanes 8..15 by `keep_high`, where `lanes` holds
// lanes 0..7 in its lower half and 8..15 in its upper one. Returns the lanes written. Up to 16
// bytes past them may be written as well.
ICV_AVX2_STEP size_t put_kept_lanes(__m256i lanes, unsigned keep_low, unsigned keep_high,
                                    unsigned char* out) {
    const __m256i packed = _mm256_shuffle_epi8(
        lanes, rows(lane_compress.shuffle[keep_low], lane_compress.shuffle[keep_high]));
    const auto first = static_cast<size_t>(_mm_popcnt_u32(keep_low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * first),
                     _mm256_extracti128_si256(packed, 1));
    return first + static_cast<size_t>(_mm_popcnt_u32(keep_high));
}

// A block loop's stores reach up to 16 bytes past what it has written; the block that follows
// writes over them. Where the loop stops, the 16 bytes there must be what they were: each block
// reads them before it stores (they are past anything written yet, since a block writes 16 bytes
// at least), and the loop puts them back when it stops after such a block.
struct tail_keeper {
    __m128i bytes;
    bool kept = false;

    // Before a block that will have written `written` bytes (16 or more) from `out`.
    ICV_AVX2_STEP void before_block(const unsigned char* out, size_t written) {
        bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + written));
        kept = true;
    }
    // After a block whose stores end exactly where it ends.
    ICV_AVX2_STEP void exact_block() { kept = false; }
    // Where the loop stops.
    ICV_AVX2_STEP void restore(unsigned char* out) const {
        if (kept) _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    }
};

// The two directions, for avx2_kernel (kernels/avx2.cpp).
encode_result avx2_encode(const encode_job& job);
decode_result avx2_decode(const decode_job& job);

}  // namespace icv::kernels

#endif  // defined(__x86_64__) && !defined(ICV_NO_SIMD)

#endif  // ICV_KERNELS_AVX2_TARGET_H

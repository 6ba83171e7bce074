// SPDX-License-Identifier: LGPL-2.1-or-later
// The KS X 1001 Hangul syllables, 2,350 of the 11,172 in U+AC00..U+D7A3, have their codes in
// Unicode order, 94 to a row from 0x3021 on: a syllable's code follows from its rank among them.
// Per group of 32 syllables these tables hold the code the group's syllables count on from and
// the group's bitmap; 350 groups of six bytes fit in a few vector registers, where the direct
// index (run_tables.h) takes a gather per character. Derived from the direct index at compile
// time: a syllable whose code breaks the order would be left out of the bitmap, for the direct
// index to take.
#ifndef ICV_KERNELS_HANGUL_RANKS_H
#define ICV_KERNELS_HANGUL_RANKS_H

#include <cstddef>
#include <cstdint>

#include "kernels/run_tables.h"

namespace icv::kernels {

inline constexpr uint32_t HANGUL_FIRST = 0xAC00;
inline constexpr uint32_t HANGUL_SYLLABLES = 11172;
inline constexpr uint32_t HANGUL_GROUP = 32;
inline constexpr uint32_t KSX1001_HANGUL_FIRST_CODE = 0x3021;
inline constexpr uint32_t KSX1001_ROW_CELLS = 94;

// The code of the syllable of `rank`.
constexpr uint32_t ksx1001_hangul_code(uint32_t rank) {
    return KSX1001_HANGUL_FIRST_CODE + (rank / KSX1001_ROW_CELLS) * 256 +
           rank % KSX1001_ROW_CELLS;
}

struct hangul_rank_table {
    // Three byte tables of 128 groups each, as a two-register byte permute takes them.
    static constexpr size_t groups = 3 * 128;
    uint8_t bits[4][groups];  // bits[j][g]: syllables 8j..8j+7 of group g, the lowest first
    // The two bytes of the code of the first syllable in the bitmap at or after group g's
    // start: a syllable's code is that one's, moved on by the syllables below it in the group.
    uint8_t first_row[groups];
    uint8_t first_cell[groups];
    uint32_t syllables;  // in the bitmap
};

constexpr hangul_rank_table make_hangul_rank_table() {
    const ucs2le_iso2022kr_run_codes run_codes = make_ucs2le_iso2022kr_run_codes();
    hangul_rank_table t{};
    uint32_t rank = 0;
    for (uint32_t i = 0; i < HANGUL_SYLLABLES; ++i) {
        const uint32_t g = i / HANGUL_GROUP;
        if (i % HANGUL_GROUP == 0) {
            t.first_row[g] = static_cast<uint8_t>(ksx1001_hangul_code(rank) >> 8);
            t.first_cell[g] = static_cast<uint8_t>(ksx1001_hangul_code(rank) & 0xFF);
        }
        if (run_codes.code[HANGUL_FIRST + i] != ksx1001_hangul_code(rank)) continue;
        const uint32_t bit = i % HANGUL_GROUP;
        t.bits[bit / 8][g] = static_cast<uint8_t>(t.bits[bit / 8][g] | (1u << (bit % 8)));
        ++rank;
    }
    t.syllables = rank;
    return t;
}

inline constexpr hangul_rank_table hangul_ranks = make_hangul_rank_table();
static_assert(hangul_ranks.syllables == 2350, "every KS X 1001 syllable in Unicode order");

// Cells run from 0x21 to 0x7E: moved on by fewer than 32 syllables, a code passes into the next
// row at most once.
inline constexpr uint32_t KSX1001_LAST_CELL = 0x7E;
static_assert(HANGUL_GROUP < KSX1001_ROW_CELLS);

}  // namespace icv::kernels

#endif  // ICV_KERNELS_HANGUL_RANKS_H

// The KS X 1001 Hangul syllables, 2,350 of the 11,172 in U+AC00..U+D7A3, have their codes in
// Unicode order, 94 to a row from 0x3021 on: a syllable's code follows from its rank among them.
// The rank is a count before each group of 32 syllables plus the bits below the syllable's in
// the group's bitmap; these tables, 350 groups of five bytes, fit in a few vector registers,
// where the direct index (run_tables.h) takes a gather per character. Derived from the direct
// index at compile time: a syllable whose code breaks the order would be left out of the
// bitmap, for the direct index to take.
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

// The count before group g is about 6.75 g; what the table holds is the difference, offset to
// be no less than 0, in one byte.
inline constexpr uint32_t HANGUL_GROUP_SLOPE_QUARTERS = 27;  // 6.75 = 27 / 4

constexpr uint32_t hangul_estimate_before(uint32_t group) {
    return group * HANGUL_GROUP_SLOPE_QUARTERS / 4;
}

struct hangul_rank_table {
    // Three byte tables of 128 groups each, as a two-register byte permute takes them.
    static constexpr size_t groups = 3 * 128;
    uint8_t bits[4][groups];  // bits[j][g]: syllables 8j..8j+7 of group g, the lowest first
    // The syllables of the groups below g: hangul_estimate_before(g) + before[g] - offset.
    uint8_t before[groups];
    uint32_t offset;
    uint32_t syllables;       // in the bitmap
    bool before_fits;         // every difference fits in its byte, with up to 31 added
};

constexpr hangul_rank_table make_hangul_rank_table() {
    hangul_rank_table t{};
    uint32_t before[hangul_rank_table::groups] = {};
    uint32_t rank = 0;
    for (uint32_t i = 0; i < HANGUL_SYLLABLES; ++i) {
        const uint32_t g = i / HANGUL_GROUP;
        if (i % HANGUL_GROUP == 0) before[g] = rank;
        if (ucs2le_iso2022kr_run_code.code[HANGUL_FIRST + i] != ksx1001_hangul_code(rank)) continue;
        const uint32_t bit = i % HANGUL_GROUP;
        t.bits[bit / 8][g] = static_cast<uint8_t>(t.bits[bit / 8][g] | (1u << (bit % 8)));
        ++rank;
    }
    t.syllables = rank;
    const uint32_t groups = (HANGUL_SYLLABLES + HANGUL_GROUP - 1) / HANGUL_GROUP;
    int lowest = 0, highest = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        const int difference = static_cast<int>(before[g]) - static_cast<int>(hangul_estimate_before(g));
        lowest = difference < lowest ? difference : lowest;
        highest = difference > highest ? difference : highest;
    }
    t.offset = static_cast<uint32_t>(-lowest);
    // With the syllables before a unit in its group added in the same byte.
    t.before_fits = highest - lowest + static_cast<int>(HANGUL_GROUP) - 1 <= 255;
    for (uint32_t g = 0; g < groups; ++g)
        t.before[g] = static_cast<uint8_t>(before[g] + t.offset - hangul_estimate_before(g));
    return t;
}

inline constexpr hangul_rank_table hangul_ranks = make_hangul_rank_table();
static_assert(hangul_ranks.syllables == 2350, "every KS X 1001 syllable in Unicode order");
static_assert(hangul_ranks.before_fits);

// rank / 94 for every rank as (rank * HANGUL_ROW_FACTOR) >> (16 + HANGUL_ROW_SHIFT), the high
// half of a 16-bit product shifted.
inline constexpr uint32_t HANGUL_ROW_FACTOR = 11156;
inline constexpr uint32_t HANGUL_ROW_SHIFT = 4;

constexpr bool row_division_holds() {
    for (uint32_t rank = 0; rank < 2350; ++rank)
        if (((rank * HANGUL_ROW_FACTOR) >> (16 + HANGUL_ROW_SHIFT)) != rank / KSX1001_ROW_CELLS)
            return false;
    return true;
}
static_assert(row_division_holds());

}  // namespace icv::kernels

#endif  // ICV_KERNELS_HANGUL_RANKS_H

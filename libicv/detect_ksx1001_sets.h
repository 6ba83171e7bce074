// SPDX-License-Identifier: LGPL-2.1-or-later
// The two facts of KS X 1001 that detection needs, as sets of bits derived at compile time from
// the codecs' table (encodings/ksx1001_tables.h): which cells hold a character, and which of
// the 11,172 modern Hangul syllables are among its 2,350. Only the sets (2.5 KB) reach the
// library; the table itself is read by the compiler alone.
#ifndef ICV_LIBICV_DETECT_KSX1001_SETS_H
#define ICV_LIBICV_DETECT_KSX1001_SETS_H

#include <cstddef>
#include <cstdint>

#include "encodings/ksx1001_tables.h"

namespace codeset_detection {

template <std::size_t Size>
struct bit_set {
    std::uint64_t words[(Size + 63) / 64];

    constexpr bool has(std::uint32_t n) const {
        return n < Size && ((words[n / 64] >> (n % 64)) & 1) != 0;
    }
    constexpr void add(std::uint32_t n) { words[n / 64] |= std::uint64_t{1} << (n % 64); }
    constexpr std::size_t count() const {
        std::size_t members = 0;
        for (std::uint32_t n = 0; n < Size; ++n) members += has(n) ? 1 : 0;
        return members;
    }
};

// Rows and cells in their 7-bit form, 0x21..0x7E.
inline constexpr std::uint32_t ksx1001_first_byte = 0x21, ksx1001_last_byte = 0x7E;
inline constexpr std::uint32_t ksx1001_cells_per_row = 94;

constexpr bool is_ksx1001_byte(std::uint32_t b) {
    return b >= ksx1001_first_byte && b <= ksx1001_last_byte;
}

constexpr std::uint32_t ksx1001_cell_index(std::uint32_t row, std::uint32_t cell) {
    return (row - ksx1001_first_byte) * ksx1001_cells_per_row + (cell - ksx1001_first_byte);
}

// The rows of the 2,350 syllables, in their order, and the user-defined rows, whose every cell
// the codecs read (as private use, and five cells of row 0x49 as the extra syllables).
inline constexpr std::uint32_t ksx1001_syllable_rows_first = 0x30,
                               ksx1001_syllable_rows_last = 0x48;
inline constexpr std::uint32_t ksx1001_user_rows[2] = {0x49, 0x7E};

inline constexpr std::uint32_t syllables_first = 0xAC00;
inline constexpr std::uint32_t syllables_count = 11172;

constexpr bit_set<ksx1001_cells_per_row * ksx1001_cells_per_row> make_ksx1001_characters() {
    bit_set<ksx1001_cells_per_row * ksx1001_cells_per_row> cells{};
    for (const code_pair& pair : euc2uni_tbl)
        cells.add(ksx1001_cell_index((pair.key >> 8) & 0x7F, pair.key & 0x7F));
    for (const std::uint32_t row : ksx1001_user_rows)
        for (std::uint32_t cell = ksx1001_first_byte; cell <= ksx1001_last_byte; ++cell)
            cells.add(ksx1001_cell_index(row, cell));
    return cells;
}

constexpr bit_set<syllables_count> make_ksx1001_syllables() {
    bit_set<syllables_count> syllables{};
    for (const code_pair& pair : euc2uni_tbl) {
        const std::uint32_t row = (pair.key >> 8) & 0x7F;
        if (row >= ksx1001_syllable_rows_first && row <= ksx1001_syllable_rows_last)
            syllables.add(pair.value - syllables_first);
    }
    return syllables;
}

// The cells that are characters of the codecs' KS X 1001, by ksx1001_cell_index.
inline constexpr auto ksx1001_characters = make_ksx1001_characters();
// The syllables of KS X 1001, by their distance from U+AC00.
inline constexpr auto ksx1001_syllables = make_ksx1001_syllables();

static_assert(ksx1001_syllables.count() == 2350, "KS X 1001 has 2,350 Hangul syllables");

constexpr bool is_ksx1001_character(std::uint32_t row, std::uint32_t cell) {
    return is_ksx1001_byte(row) && is_ksx1001_byte(cell) &&
           ksx1001_characters.has(ksx1001_cell_index(row, cell));
}

}  // namespace codeset_detection

#endif  // ICV_LIBICV_DETECT_KSX1001_SETS_H

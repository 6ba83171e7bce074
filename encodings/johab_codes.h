// SPDX-License-Identifier: LGPL-2.1-or-later
// JOHAB's codes as arithmetic, with no table but the field values of encodings/johab_tables.h:
// the Hangul codes from their three 5-bit fields, and the KS X 1001 rows two to a lead byte,
// both ways. The codec (encodings/JOHAB.h, where the code is described) builds on them, and so
// does the framework's detection of the codeset, which reads no codec.
#ifndef ICV_ENCODINGS_JOHAB_CODES_H
#define ICV_ENCODINGS_JOHAB_CODES_H

#include <cstdint>
#include <iterator>

#include "encodings/johab_tables.h"

inline constexpr uint32_t JOHAB_SYLLABLES_FIRST = 0xAC00;
inline constexpr uint32_t JOHAB_INITIALS = std::size(johab_initial_bits);
inline constexpr uint32_t JOHAB_MEDIALS = std::size(johab_medial_bits);
inline constexpr uint32_t JOHAB_FINALS = std::size(johab_final_bits);  // "no final" included
inline constexpr uint32_t JOHAB_SYLLABLES_COUNT = JOHAB_INITIALS * JOHAB_MEDIALS * JOHAB_FINALS;
inline constexpr uint32_t JOHAB_JAMO_FIRST = 0x3131;
inline constexpr uint32_t JOHAB_JAMO_COUNT = std::size(johab_jamo_codes);
static_assert(JOHAB_SYLLABLES_COUNT == 11172, "every modern syllable has a code");

constexpr bool is_johab_hangul_lead(uint32_t b) { return b >= 0x84 && b <= 0xD3; }

constexpr bool is_johab_lead(uint32_t b) {
    return is_johab_hangul_lead(b) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
}

// ---- Hangul codes

constexpr uint32_t johab_field(uint32_t code, unsigned shift) { return (code >> shift) & 0x1F; }

constexpr uint32_t johab_hangul_code(uint32_t initial, uint32_t medial, uint32_t final) {
    return 0x8000 | initial << 10 | medial << 5 | final;
}

// The fields read back, derived from the table at compile time: for each 5-bit value, the
// index of the jamo it stands for plus one (0: none), and the compatibility jamo that a code
// is when the two other fields hold their fills (0: none).
struct johab_field_index {
    uint8_t initial_index[32], medial_index[32], final_index[32];
    uint16_t jamo_by_initial[32], jamo_by_medial[32], jamo_by_final[32];
};

constexpr johab_field_index make_johab_field_index() {
    johab_field_index index{};
    for (uint32_t i = 0; i < JOHAB_INITIALS; ++i)
        index.initial_index[johab_initial_bits[i]] = static_cast<uint8_t>(i + 1);
    for (uint32_t i = 0; i < JOHAB_MEDIALS; ++i)
        index.medial_index[johab_medial_bits[i]] = static_cast<uint8_t>(i + 1);
    for (uint32_t i = 0; i < JOHAB_FINALS; ++i)
        index.final_index[johab_final_bits[i]] = static_cast<uint8_t>(i + 1);
    for (uint32_t n = 0; n < JOHAB_JAMO_COUNT; ++n) {
        const uint32_t code = johab_jamo_codes[n];
        const uint32_t i = johab_field(code, 10), m = johab_field(code, 5);
        const auto cp = static_cast<uint16_t>(JOHAB_JAMO_FIRST + n);
        if (i != JOHAB_INITIAL_FILL) {
            index.jamo_by_initial[i] = cp;
        } else if (m != JOHAB_MEDIAL_FILL) {
            index.jamo_by_medial[m] = cp;
        } else {
            index.jamo_by_final[johab_field(code, 0)] = cp;
        }
    }
    return index;
}

inline constexpr johab_field_index johab_fields = make_johab_field_index();

// The code point of a code on a Hangul lead byte, 0 when it is no character.
constexpr uint32_t johab_hangul_code_point(uint32_t code) {
    const uint32_t i = johab_field(code, 10), m = johab_field(code, 5), f = johab_field(code, 0);
    const uint32_t initial = johab_fields.initial_index[i];
    const uint32_t medial = johab_fields.medial_index[m];
    const uint32_t final_consonant = johab_fields.final_index[f];
    if (initial != 0 && medial != 0 && final_consonant != 0)
        return JOHAB_SYLLABLES_FIRST +
               ((initial - 1) * JOHAB_MEDIALS + (medial - 1)) * JOHAB_FINALS +
               (final_consonant - 1);
    if (m == JOHAB_MEDIAL_FILL && f == JOHAB_FINAL_FILL) return johab_fields.jamo_by_initial[i];
    if (i == JOHAB_INITIAL_FILL && f == JOHAB_FINAL_FILL) return johab_fields.jamo_by_medial[m];
    if (i == JOHAB_INITIAL_FILL && m == JOHAB_MEDIAL_FILL) return johab_fields.jamo_by_final[f];
    return 0;
}

constexpr uint32_t johab_syllable_code(uint32_t cp) {
    const uint32_t s = cp - JOHAB_SYLLABLES_FIRST;
    return johab_hangul_code(johab_initial_bits[s / (JOHAB_MEDIALS * JOHAB_FINALS)],
                             johab_medial_bits[s / JOHAB_FINALS % JOHAB_MEDIALS],
                             johab_final_bits[s % JOHAB_FINALS]);
}

// ---- KS X 1001 rows

// Where each area of rows begins in both codes: KS X 1001 row (7-bit form), JOHAB lead byte.
inline constexpr uint32_t JOHAB_SYMBOL_ROWS_FIRST = 0x21, JOHAB_SYMBOL_ROWS_LAST = 0x2C;
inline constexpr uint32_t JOHAB_SYMBOL_LEAD_FIRST = 0xD9;
inline constexpr uint32_t JOHAB_SYMBOL_LEADS =
    (JOHAB_SYMBOL_ROWS_LAST - JOHAB_SYMBOL_ROWS_FIRST + 1) / 2;
inline constexpr uint32_t JOHAB_HANJA_ROWS_FIRST = 0x4A, JOHAB_HANJA_ROWS_LAST = 0x7D;
inline constexpr uint32_t JOHAB_HANJA_LEAD_FIRST = 0xE0;
inline constexpr uint32_t JOHAB_HANJA_LEADS =
    (JOHAB_HANJA_ROWS_LAST - JOHAB_HANJA_ROWS_FIRST + 1) / 2;
// The user-defined rows 0x49 and 0x7E are the first and second row of lead 0xD8.
inline constexpr uint32_t JOHAB_USER_LEAD = 0xD8;
inline constexpr uint32_t JOHAB_USER_FIRST_ROW = 0x49, JOHAB_USER_SECOND_ROW = 0x7E;
// Row 0x24's cells 0x21..0x53 are the compatibility jamo, which take their Hangul codes.
inline constexpr uint32_t JOHAB_JAMO_ROW_CELLS_FIRST = 0x2421, JOHAB_JAMO_ROW_CELLS_LAST = 0x2453;

// A cell 0x21..0x7E on a trail byte: the second row of a pair keeps the 8-bit cell byte; the
// first takes 0x31..0x7E, then 0x91..0xA0 for its last 16 cells.
constexpr uint32_t johab_trail(uint32_t cell, bool second_row) {
    if (second_row) return cell | 0x80;
    return cell <= 0x6E ? cell + 0x10 : cell + 0x22;
}

// The JOHAB code of a KS X 1001 code (7-bit form) outside the Hangul rows, 0 for a row
// JOHAB does not hold.
constexpr uint32_t johab_code_of_ksx1001(uint32_t inc) {
    const uint32_t row = inc >> 8, cell = inc & 0xFF;
    uint32_t lead = 0;
    bool second_row = false;
    if (row >= JOHAB_SYMBOL_ROWS_FIRST && row <= JOHAB_SYMBOL_ROWS_LAST) {
        lead = JOHAB_SYMBOL_LEAD_FIRST + (row - JOHAB_SYMBOL_ROWS_FIRST) / 2;
        second_row = (row - JOHAB_SYMBOL_ROWS_FIRST) % 2 != 0;
    } else if (row >= JOHAB_HANJA_ROWS_FIRST && row <= JOHAB_HANJA_ROWS_LAST) {
        lead = JOHAB_HANJA_LEAD_FIRST + (row - JOHAB_HANJA_ROWS_FIRST) / 2;
        second_row = (row - JOHAB_HANJA_ROWS_FIRST) % 2 != 0;
    } else if (row == JOHAB_USER_FIRST_ROW || row == JOHAB_USER_SECOND_ROW) {
        lead = JOHAB_USER_LEAD;
        second_row = row == JOHAB_USER_SECOND_ROW;
    } else {
        return 0;
    }
    return lead << 8 | johab_trail(cell, second_row);
}

// The KS X 1001 code (7-bit form) of a code on a lead byte 0xD8..0xF9, 0 when it has none.
constexpr uint32_t ksx1001_code_of_johab(uint32_t code) {
    const uint32_t lead = code >> 8, trail = code & 0xFF;
    uint32_t cell = 0;
    bool second_row = false;
    if (trail >= 0x31 && trail <= 0x7E) {
        cell = trail - 0x10;
    } else if (trail >= 0x91 && trail <= 0xA0) {
        cell = trail - 0x22;
    } else if (trail >= 0xA1 && trail <= 0xFE) {
        cell = trail & 0x7F;
        second_row = true;
    } else {
        return 0;
    }
    uint32_t row = 0;
    if (lead == JOHAB_USER_LEAD) {
        row = second_row ? JOHAB_USER_SECOND_ROW : JOHAB_USER_FIRST_ROW;
    } else if (lead - JOHAB_SYMBOL_LEAD_FIRST < JOHAB_SYMBOL_LEADS) {
        row = JOHAB_SYMBOL_ROWS_FIRST + (lead - JOHAB_SYMBOL_LEAD_FIRST) * 2 + second_row;
    } else if (lead - JOHAB_HANJA_LEAD_FIRST < JOHAB_HANJA_LEADS) {
        row = JOHAB_HANJA_ROWS_FIRST + (lead - JOHAB_HANJA_LEAD_FIRST) * 2 + second_row;
    } else {
        return 0;
    }
    const uint32_t inc = row << 8 | cell;
    if (inc >= JOHAB_JAMO_ROW_CELLS_FIRST && inc <= JOHAB_JAMO_ROW_CELLS_LAST) return 0;
    return inc;
}

#endif  // ICV_ENCODINGS_JOHAB_CODES_H

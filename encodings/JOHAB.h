// JOHAB, the combinational code of KS X 1001 (its annex 3): ASCII as single bytes, and two-byte
// codes of two kinds.
// - Hangul, lead bytes 0x84..0xD3: the 16 bits 1 iiiii mmmmm fffff hold the initial consonant,
//   the vowel and the final consonant, each as a 5-bit value (encodings/johab_tables.h). All
//   11,172 modern syllables have a code; a compatibility jamo (U+3131..U+3163) fills one field
//   and leaves the fill values in the other two.
// - Symbols and hanja: the KS X 1001 rows of the other codecs (encodings/ksx1001.h), two rows
//   to a lead byte: rows 0x21..0x2C on leads 0xD9..0xDE, rows 0x4A..0x7D on leads 0xE0..0xF9.
//   The first row of a pair takes trail bytes 0x31..0x7E and 0x91..0xA0, the second
//   0xA1..0xFE. Row 0x24's jamo cells are not used: the jamo have their Hangul codes (its
//   filler, 0xDAD4, and its old jamo are).
//
// The internal code is the bytes: 0x00..0x7F, or lead byte * 256 + trail byte.
//
// Decisions:
// - 0x5C is the backslash, as in the other Korean codecs here and in Python's johab. (The C
//   library's JOHAB reads it as U+20A9 WON SIGN and has no code for the backslash; U+20A9
//   has none here.)
// - The repertoire is EUC-KR's, moved: KS X 1001:1998 (0xD9E8, U+327E, is a later addition),
//   the user-defined rows 0xC9 and 0xFE as the two rows of lead 0xD8 (U+F700..U+F7BB, its
//   cells 0xD89C..0xD8A0 the five extra syllables, as EUC-KR's 0xC9FA..0xC9FE), and on writing
//   the Hangul of Unicode 1.1 as the modern syllables.
// - Every syllable writes as its Hangul code, the five extra ones too; the five user-defined
//   cells still read as the syllables.
// - A Hangul code is a character when its three fields make a syllable or a jamo: the other
//   combinations (a vowel with a final and no initial, three fills, ...) are illegal.
// - As in EUC-KR: a byte that is no lead (0x80..0x83, 0xD4..0xD7, 0xDF, 0xFA..0xFF) is illegal
//   on its own; a lead byte and a byte after it that make no character are illegal together,
//   unless the second is ASCII, which is read again (trail bytes 0x31..0x7E are ASCII); a lead
//   byte at the end of the input is incomplete.
//
// Where Python's johab and the C library's JOHAB differ (tools/compare_johab.py lists each):
// - 0x5C (above). The user-defined lead 0xD8, which both lack.
// - 0xD9E8 (U+327E) is a character for the C library, not for Python nor here.
// - Python reads a consonant that can begin a syllable in the final field too (fill, fill,
//   final: 0x8442 as U+3131, as 0x8841), and three fills as U+3000; here, as in the C
//   library, those codes are illegal and every jamo has one code.
// - The Unicode 1.1 Hangul (U+3400..U+3D2D) have no code in either.
// - Illegal input: Python takes an illegal lead byte alone and reads the byte after it again,
//   and calls any byte 0x80..0xFF at the end incomplete; the C library takes a lead and a
//   byte of its trail ranges as one illegal sequence, ASCII or not.
#ifndef ICV_ENCODINGS_JOHAB_H
#define ICV_ENCODINGS_JOHAB_H

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "encodings/EUC-KR.h"
#include "encodings/encoding_common.h"
#include "encodings/johab_tables.h"
#include "encodings/ksx1001.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/icv_export.h"

extern "C" {
ICV_EXPORT extern const encoding_desc johab_desc;
}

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

// ---- the codec

// The code point of a two-byte code, 0 when the code is no character of the repertoire.
inline uint32_t johab_code_point(uint32_t code) {
    if (is_johab_hangul_lead(code >> 8)) return johab_hangul_code_point(code);
    const uint32_t inc = ksx1001_code_of_johab(code);
    if (inc == 0) return 0;
    return ksx1001_decode.code_point[ksx1001_decode_index::slot(inc)];
}

inline int read_johab_char(iconv_state* st, const char* inbuf, size_t inbytesleft,
                           uint32_t* inc_out) {
    return read_double_byte_char<is_johab_lead, johab_code_point>(st, inbuf, inbytesleft,
                                                                  inc_out);
}

inline int johab_inc_to_ucs4(uint32_t* ucs4_out, size_t* ucs4_len_out, uint32_t inc) {
    return double_byte_inc_to_ucs4<johab_code_point>(ucs4_out, ucs4_len_out, inc);
}

// Syllables and jamo by their Hangul codes; the rest by the KS X 1001 code moved, where the
// Unicode 1.1 Hangul (the KS X 1001 Hangul rows) become the modern syllables they stand for.
inline int ucs4_to_johab_inc(uint32_t* inc_out, const uint32_t* ucs4, size_t ucs4_len) {
    const uint32_t cp = *ucs4;
    if (cp - JOHAB_SYLLABLES_FIRST < JOHAB_SYLLABLES_COUNT) {
        *inc_out = johab_syllable_code(cp);
        return sizeof(uint32_t);
    }
    if (cp - JOHAB_JAMO_FIRST < JOHAB_JAMO_COUNT) {
        *inc_out = johab_jamo_codes[cp - JOHAB_JAMO_FIRST];
        return sizeof(uint32_t);
    }
    uint32_t inc = 0;
    if (ucs4_to_iso2022kr_inc(&inc, ucs4, ucs4_len) <= 0) return 0;
    if (inc < 0x80) {
        *inc_out = inc;
        return sizeof(uint32_t);
    }
    const uint32_t code = johab_code_of_ksx1001(inc);
    if (code != 0) {
        *inc_out = code;
        return sizeof(uint32_t);
    }
    const uint32_t modern = ksx1001_decode.code_point[ksx1001_decode_index::slot(inc)];
    if (modern - JOHAB_SYLLABLES_FIRST >= JOHAB_SYLLABLES_COUNT) return 0;
    *inc_out = johab_syllable_code(modern);
    return sizeof(uint32_t);
}

// The descriptor's contents, visible at compile time so that a module's own conversion loop
// calls the operations directly; johab_desc, the exported descriptor, holds the same. JOHAB,
// like EUC-KR, has no state; it writes with EUC-KR's writer.
inline constexpr encoding_desc johab_descriptor = make_encoding_desc({
    .init_udata = nullptr,
    .save_udata = nullptr,
    .restore_udata = nullptr,
    .read_char = read_johab_char,
    .output_char = output_euckr_char,
    .reset_shift_state = nullptr,
    .inc_to_ucs4 = johab_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_johab_inc,
});

#endif  // ICV_ENCODINGS_JOHAB_H

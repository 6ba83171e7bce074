// SPDX-License-Identifier: LGPL-2.1-or-later
// What detection makes of a character once a codeset has decoded it: its kind, and what a
// reading is charged for it. The charge is about -log2 of the share such a character has in
// text, Korean or Latin, in whole bits: a reading that decodes the bytes to common characters
// costs less than one that decodes them to rare ones, and the codeset of the text is the one
// whose reading costs least. The kinds are the same whichever codeset decoded the character,
// so that readings in different codesets compare.
#ifndef ICV_LIBICV_DETECT_CHARACTER_KINDS_H
#define ICV_LIBICV_DETECT_CHARACTER_KINDS_H

#include <cstdint>

#include "libicv/detect_ksx1001_sets.h"

namespace codeset_detection {

enum class character_kind : std::uint8_t {
    space,
    line_end,
    ascii_letter,
    ascii_other,  // digits, punctuation
    tab_or_return,
    rare_control,     // backspace, VT, FF, SUB, ESC, DEL: in some text, seldom
    common_syllable,  // the 2,350 Hangul syllables of KS X 1001
    rare_syllable,    // the other 8,822 modern syllables
    jamo,             // compatibility and halfwidth jamo
    hanja,
    symbol,        // punctuation and symbols beyond ASCII
    fullwidth,     // fullwidth ASCII
    latin_letter,  // letters of Latin-1 and Latin Extended
    other_letter,  // Greek, Cyrillic, kana
    private_use,
    c1_control,
    other,     // the rest of Unicode
    not_text,  // NUL, the other C0 controls, noncharacters: counted against the codeset
};

constexpr unsigned cost_in_bits(character_kind kind) {
    switch (kind) {
    case character_kind::space: return 3;
    case character_kind::line_end: return 5;
    case character_kind::ascii_letter: return 6;
    case character_kind::ascii_other: return 8;
    case character_kind::tab_or_return: return 7;
    case character_kind::rare_control: return 20;
    case character_kind::common_syllable: return 11;
    case character_kind::rare_syllable: return 19;
    case character_kind::jamo: return 14;
    case character_kind::hanja: return 14;
    case character_kind::symbol: return 13;
    case character_kind::fullwidth: return 14;
    case character_kind::latin_letter: return 10;
    case character_kind::other_letter: return 15;
    case character_kind::private_use: return 22;
    case character_kind::c1_control: return 20;
    case character_kind::other: return 18;
    case character_kind::not_text: return 24;
    }
    return 24;
}

// Bytes that are no character of the codeset cost as much as the worst character; bytes cut off
// by the end of the input, which may be a prefix of a longer text, as much as random bytes.
inline constexpr unsigned illegal_sequence_bits = 24;
inline constexpr unsigned unknown_byte_bits = 8;

constexpr character_kind kind_of_ascii(std::uint32_t b) {
    if (b == 0x20) return character_kind::space;
    if (b == 0x0A) return character_kind::line_end;
    if (b == 0x09 || b == 0x0D) return character_kind::tab_or_return;
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return character_kind::ascii_letter;
    if (b > 0x20 && b < 0x7F) return character_kind::ascii_other;
    if (b == 0x08 || b == 0x0B || b == 0x0C || b == 0x1A || b == 0x1B || b == 0x7F)
        return character_kind::rare_control;
    return character_kind::not_text;
}

constexpr character_kind kind_of_syllable(std::uint32_t cp) {
    return ksx1001_syllables.has(cp - syllables_first) ? character_kind::common_syllable
                                                       : character_kind::rare_syllable;
}

// A Unicode scalar value; surrogates never reach it (the decoders pair or refuse them).
constexpr character_kind kind_of_code_point(std::uint32_t cp) {
    if (cp < 0x80) return kind_of_ascii(cp);
    if (cp < 0xA0) return character_kind::c1_control;
    if (cp < 0x100)
        return cp >= 0xC0 && cp != 0xD7 && cp != 0xF7 ? character_kind::latin_letter
                                                      : character_kind::symbol;
    if (cp < 0x250) return character_kind::latin_letter;
    if (cp < 0x300) return character_kind::other_letter;  // IPA, modifier letters
    if (cp < 0x370) return character_kind::other;         // combining marks
    if (cp < 0x500) return character_kind::other_letter;  // Greek, Cyrillic
    if (cp >= 0x1E00 && cp < 0x1F00) return character_kind::latin_letter;
    if (cp >= 0x1F00 && cp < 0x2000) return character_kind::other_letter;
    if (cp >= 0x2000 && cp < 0x2C00) return character_kind::symbol;
    if (cp >= 0x3000 && cp < 0x3040) return character_kind::symbol;
    if (cp >= 0x3040 && cp < 0x3100) return character_kind::other_letter;  // kana
    if (cp >= 0x3130 && cp < 0x3190) return character_kind::jamo;
    if (cp >= 0x3200 && cp < 0x3400) return character_kind::symbol;  // enclosed, CJK units
    if (cp >= 0x4E00 && cp < 0xA000) return character_kind::hanja;
    if (cp >= syllables_first && cp < syllables_first + syllables_count)
        return kind_of_syllable(cp);
    if (cp >= 0xE000 && cp < 0xF900) return character_kind::private_use;
    if (cp >= 0xF900 && cp < 0xFB00) return character_kind::hanja;  // compatibility ideographs
    if (cp >= 0xFDD0 && cp < 0xFDF0) return character_kind::not_text;
    if (cp >= 0xFE30 && cp < 0xFE50) return character_kind::symbol;  // CJK compatibility forms
    if (cp >= 0xFF01 && cp < 0xFF5F) return character_kind::fullwidth;
    if (cp >= 0xFFA0 && cp < 0xFFE0) return character_kind::jamo;  // halfwidth jamo
    if ((cp & 0xFFFE) == 0xFFFE) return character_kind::not_text;  // U+FFFE, U+FFFF, ...
    if (cp >= 0xF0000) return character_kind::private_use;
    return character_kind::other;
}

// A character of KS X 1001 (7-bit row and cell) by its row.
constexpr character_kind kind_of_ksx1001(std::uint32_t row, std::uint32_t cell) {
    if (row >= ksx1001_syllable_rows_first && row <= ksx1001_syllable_rows_last)
        return character_kind::common_syllable;
    if (row > ksx1001_user_rows[0] && row < ksx1001_user_rows[1]) return character_kind::hanja;
    if (row == ksx1001_user_rows[0] && cell >= 0x7A) return character_kind::rare_syllable;
    if (row == ksx1001_user_rows[0] || row == ksx1001_user_rows[1])
        return character_kind::private_use;
    switch (row) {
    case 0x23: return character_kind::fullwidth;
    case 0x24: return character_kind::jamo;
    case 0x25: return cell < 0x41 ? character_kind::symbol : character_kind::other_letter;
    case 0x28:
    case 0x29: return cell <= 0x30 ? character_kind::latin_letter : character_kind::symbol;
    case 0x2A:
    case 0x2B:
    case 0x2C: return character_kind::other_letter;  // hiragana, katakana, Cyrillic
    default: return character_kind::symbol;
    }
}

}  // namespace codeset_detection

#endif  // ICV_LIBICV_DETECT_CHARACTER_KINDS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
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

#include "encodings/EUC-KR.h"
#include "encodings/encoding_common.h"
#include "encodings/johab_codes.h"
#include "encodings/ksx1001.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/icv_export.h"

extern "C" {
ICV_EXPORT extern const encoding_desc johab_desc;
}

// Its block functions (encodings/double_byte_blocks.h), in encodings/JOHAB.cpp.
extern const codec_blocks johab_blocks;
// Its direct tables, which the fast paths from UTF-8 write from too.
struct double_byte_tables;
extern const double_byte_tables johab_tables;

// ---- the codec

// The code point of a two-byte code, 0 when the code is no character of the repertoire.
constexpr uint32_t johab_code_point_with(const ksx1001_indexes& t, uint32_t code) {
    if (is_johab_hangul_lead(code >> 8)) return johab_hangul_code_point(code);
    const uint32_t inc = ksx1001_code_of_johab(code);
    if (inc == 0) return 0;
    return t.decode.code_point[ksx1001_decode_index::slot(inc)];
}

inline uint32_t johab_code_point(uint32_t code) {
    return johab_code_point_with(ksx1001_tables, code);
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
// Unicode 1.1 Hangul (the KS X 1001 Hangul rows) become the modern syllables they stand for
// (0: none).
constexpr uint32_t johab_code_of(const ksx1001_indexes& t, uint32_t cp) {
    if (cp - JOHAB_SYLLABLES_FIRST < JOHAB_SYLLABLES_COUNT) return johab_syllable_code(cp);
    if (cp - JOHAB_JAMO_FIRST < JOHAB_JAMO_COUNT) return johab_jamo_codes[cp - JOHAB_JAMO_FIRST];
    const uint32_t inc = iso2022kr_code_of(t, cp);
    if (inc < 0x80) return inc;
    const uint32_t code = johab_code_of_ksx1001(inc);
    if (code != 0) return code;
    const uint32_t modern = t.decode.code_point[ksx1001_decode_index::slot(inc)];
    if (modern - JOHAB_SYLLABLES_FIRST >= JOHAB_SYLLABLES_COUNT) return 0;
    return johab_syllable_code(modern);
}

inline int ucs4_to_johab_inc(uint32_t* inc_out, const uint32_t* ucs4, size_t /*ucs4_len*/) {
    const uint32_t inc = johab_code_of(ksx1001_tables, *ucs4);
    if (inc == 0 && *ucs4 != 0) return 0;
    *inc_out = inc;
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
    .blocks = &johab_blocks,
});

#endif  // ICV_ENCODINGS_JOHAB_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// CP949 (Unified Hangul Code): EUC-KR (encodings/EUC-KR.h) and the 8,822 modern Hangul
// syllables KS X 1001 lacks, as two bytes with lead 0x81..0xC6 and a trail byte outside the
// KS X 1001 range (encodings/cp949_tables.h). With them every one of the 11,172 syllables has
// a code.
//
// The internal code is the bytes, as in EUC-KR: 0x00..0x7F, or lead byte * 256 + trail byte.
//
// Decisions:
// - The repertoire is EUC-KR's with the extension, the user-defined rows 0xC9 and 0xFE and
//   the Unicode 1.1 aliases included.
// - The five extra syllables that EUC-KR places at 0xC9FA..0xC9FE are written as their
//   extension codes, the ones other CP949 software reads; those five cells still read as
//   the syllables.
// - 0x80 and 0xFF are no lead byte and are illegal on their own. A lead byte and a byte after
//   it that make no character are illegal together, unless the second is ASCII, which is
//   read again (as in EUC-KR; trail bytes 0x41..0x5A and 0x61..0x7A are letters). A lead byte
//   at the end of the input is incomplete.
#ifndef ICV_ENCODINGS_CP949_H
#define ICV_ENCODINGS_CP949_H

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "encodings/EUC-KR.h"
#include "encodings/code_pair.h"
#include "encodings/cp949_tables.h"
#include "encodings/encoding_common.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/icv_assert.h"
#include "generic_iconv/icv_export.h"

extern "C" {
ICV_EXPORT extern const encoding_desc cp949_desc;
}

// Its block functions (encodings/double_byte_blocks.h), in encodings/CP949.cpp.
extern const codec_blocks cp949_blocks;
// Its direct tables, which the fast paths from UTF-8 write from too.
struct double_byte_tables;
extern const double_byte_tables cp949_tables_of_blocks;

inline constexpr uint32_t CP949_SYLLABLES_FIRST = 0xAC00;
inline constexpr uint32_t CP949_SYLLABLES_COUNT = 11172;

// Direct indexes derived from the table at compile time, so that a conversion is one probe:
// extension code -> code point over lead bytes 0x81..0xC6 and trail bytes 0x41..0xFE (0: no
// extension code), and syllable -> extension code (0: the syllable is KS X 1001's).
struct cp949_extension_index {
    static constexpr uint32_t lead_first = 0x81, lead_last = 0xC6;
    static constexpr uint32_t trail_first = 0x41, trail_last = 0xFE;
    static constexpr uint32_t trails = trail_last - trail_first + 1;
    uint16_t code_point[(lead_last - lead_first + 1) * trails];
    uint16_t code[CP949_SYLLABLES_COUNT];

    static constexpr bool covers(uint32_t code) {
        const uint32_t lead = code >> 8;
        const uint32_t trail = code & 0xFF;
        return lead >= lead_first && lead <= lead_last && trail >= trail_first &&
               trail <= trail_last;
    }
    static constexpr uint32_t slot(uint32_t code) {
        return ((code >> 8) - lead_first) * trails + ((code & 0xFF) - trail_first);
    }
};

constexpr cp949_extension_index make_cp949_extension_index() {
    cp949_extension_index index{};
    for (const code_pair& pair : cp949_extension_tbl) {
        index.code_point[cp949_extension_index::slot(pair.key)] = static_cast<uint16_t>(pair.value);
        index.code[pair.value - CP949_SYLLABLES_FIRST] = static_cast<uint16_t>(pair.key);
    }
    return index;
}

// Made once, in encodings/CP949.cpp.
extern const cp949_extension_index cp949_extension;

// The indexes CP949's lookups read (as ksx1001_indexes, encodings/ksx1001.h).
struct cp949_indexes {
    ksx1001_indexes ksx1001;
    const cp949_extension_index& extension;
};

inline constexpr cp949_indexes cp949_tables = {ksx1001_tables, cp949_extension};

// The code point of a two-byte code, 0 when the code is no character of the repertoire.
constexpr uint32_t cp949_code_point_with(const cp949_indexes& t, uint32_t code) {
    if (cp949_extension_index::covers(code)) {
        const uint32_t cp = t.extension.code_point[cp949_extension_index::slot(code)];
        if (cp != 0) return cp;
    }
    return euckr_code_point_with(t.ksx1001, code);
}

inline uint32_t cp949_code_point(uint32_t code) {
    return cp949_code_point_with(cp949_tables, code);
}

// Every byte from 0x81 to 0xFE begins a two-byte code.
constexpr bool is_cp949_lead(uint32_t b) { return b >= 0x81 && b <= 0xFE; }

inline int read_cp949_char(iconv_state* st, const char* inbuf, size_t inbytesleft,
                           uint32_t* inc_out) {
    return read_double_byte_char<is_cp949_lead, cp949_code_point>(st, inbuf, inbytesleft,
                                                                  inc_out);
}

inline int cp949_inc_to_ucs4(uint32_t* ucs4_out, size_t* ucs4_len_out, uint32_t inc) {
    return double_byte_inc_to_ucs4<cp949_code_point>(ucs4_out, ucs4_len_out, inc);
}

// The extension code of a syllable KS X 1001 lacks, else the EUC-KR code (0: none).
constexpr uint32_t cp949_code_of(const cp949_indexes& t, uint32_t cp) {
    const uint32_t syllable = cp - CP949_SYLLABLES_FIRST;
    if (syllable < CP949_SYLLABLES_COUNT && t.extension.code[syllable] != 0)
        return t.extension.code[syllable];
    return euckr_code_of(t.ksx1001, cp);
}

inline int ucs4_to_cp949_inc(uint32_t* inc_out, const uint32_t* ucs4, size_t /*ucs4_len*/) {
    const uint32_t inc = cp949_code_of(cp949_tables, *ucs4);
    if (inc == 0 && *ucs4 != 0) return 0;
    *inc_out = inc;
    return sizeof(uint32_t);
}

// The descriptor's contents, visible at compile time so that a module's own conversion loop
// calls the operations directly; cp949_desc, the exported descriptor, holds the same. CP949,
// like EUC-KR, has no state; it writes with EUC-KR's writer.
inline constexpr encoding_desc cp949_descriptor = make_encoding_desc({
    .init_udata = nullptr,
    .save_udata = nullptr,
    .restore_udata = nullptr,
    .read_char = read_cp949_char,
    .output_char = output_euckr_char,
    .reset_shift_state = nullptr,
    .inc_to_ucs4 = cp949_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_cp949_inc,
    .blocks = &cp949_blocks,
});

#endif  // ICV_ENCODINGS_CP949_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// EUC-KR: ASCII as single bytes and KS X 1001 in GR, each character two bytes 0xA1..0xFE (its
// 7-bit code with the high bit set in both bytes). The repertoire is that of the ISO-2022-KR
// codec (encodings/ksx1001.h): KS X 1001:1998, the user-defined rows 0xC9 and 0xFE, the five
// extra syllables of row 0xC9, and on writing the Hangul of Unicode 1.1 as aliases of the
// modern syllables (read back as the modern ones).
//
// The internal code is the bytes: 0x00..0x7F, or lead byte * 256 + trail byte.
//
// Decisions on reading:
// - 0x80..0xA0 and 0xFF are no lead byte and are illegal on their own (the C1 controls
//   among them too: ISO-2022-KR has none of them).
// - A lead byte and a byte after it that make no character of the repertoire are illegal
//   together, unless the second is ASCII: then the lead alone is illegal and the ASCII byte is
//   read again, so that a lost lead byte before a line end costs only itself.
// - A lead byte at the end of the input is incomplete.
#ifndef ICV_ENCODINGS_EUC_KR_H
#define ICV_ENCODINGS_EUC_KR_H

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "encodings/encoding_common.h"
#include "encodings/ksx1001.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/icv_assert.h"
#include "generic_iconv/icv_export.h"

extern "C" {
ICV_EXPORT extern const encoding_desc euckr_desc;
}

// Its block functions (encodings/double_byte_blocks.h), in encodings/EUC-KR.cpp.
extern const codec_blocks euckr_blocks;
// Its direct tables, which the fast paths from UTF-8 write from too.
struct double_byte_tables;
extern const double_byte_tables euckr_tables;

constexpr bool is_euckr_byte(uint32_t b) { return b >= 0xA1 && b <= 0xFE; }

// The code point of a two-byte code, 0 when the code is no character of the repertoire.
constexpr uint32_t euckr_code_point_with(const ksx1001_indexes& t, uint32_t code) {
    if (!is_euckr_byte(code >> 8) || !is_euckr_byte(code & 0xFF)) return 0;
    return t.decode.code_point[ksx1001_decode_index::slot(code & KSX1001_7BIT_MASK)];
}

inline uint32_t euckr_code_point(uint32_t code) {
    return euckr_code_point_with(ksx1001_tables, code);
}

// A lead byte and the byte after it make no character: both are illegal, or the lead alone
// when the second byte is ASCII, which is then read again.
inline int reject_double_byte(iconv_state* st, unsigned char second) {
    st->_errno = EILSEQ;
    return second < 0x80 ? 1 : 2;
}

// Reads one character of a double-byte code whose single bytes are ASCII: `is_lead` tells
// the bytes that begin a two-byte code, `code_point` which two-byte codes are characters.
template <bool (*IsLead)(uint32_t), uint32_t (*CodePoint)(uint32_t)>
int read_double_byte_char(iconv_state* st, const char* inbuf, size_t inbytesleft,
                          uint32_t* inc_out) {
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0 && st->_errno == 0);
    const auto* in = reinterpret_cast<const unsigned char*>(inbuf);
    if (in[0] < 0x80) {
        *inc_out = in[0];
        return 1;
    }
    if (!IsLead(in[0])) {
        st->_errno = EILSEQ;
        return 1;
    }
    if (inbytesleft < 2) {
        st->_errno = EINVAL;
        return 0;
    }
    const uint32_t code = mb_to_inc(in, 2);
    if (CodePoint(code) == 0) return reject_double_byte(st, in[1]);
    *inc_out = code;
    return 2;
}

template <uint32_t (*CodePoint)(uint32_t)>
int double_byte_inc_to_ucs4(uint32_t* ucs4_out, size_t* ucs4_len_out, uint32_t inc) {
    const uint32_t cp = inc < 0x80 ? inc : CodePoint(inc);
    if (inc >= 0x80 && cp == 0) return 0;
    *ucs4_out = cp;
    *ucs4_len_out = sizeof(uint32_t);
    return sizeof(uint32_t);
}

inline int read_euckr_char(iconv_state* st, const char* inbuf, size_t inbytesleft,
                           uint32_t* inc_out) {
    return read_double_byte_char<is_euckr_byte, euckr_code_point>(st, inbuf, inbytesleft,
                                                                  inc_out);
}

inline int euckr_inc_to_ucs4(uint32_t* ucs4_out, size_t* ucs4_len_out, uint32_t inc) {
    return double_byte_inc_to_ucs4<euckr_code_point>(ucs4_out, ucs4_len_out, inc);
}

// The ISO-2022-KR codec's code in 8-bit form (0: none).
constexpr uint32_t euckr_code_of(const ksx1001_indexes& t, uint32_t cp) {
    const uint32_t inc = iso2022kr_code_of(t, cp);
    return inc < 0x80 ? inc : inc | KSX1001_8BIT_BITS;
}

inline int ucs4_to_euckr_inc(uint32_t* inc_out, const uint32_t* ucs4, size_t /*ucs4_len*/) {
    const uint32_t inc = euckr_code_of(ksx1001_tables, *ucs4);
    if (inc == 0 && *ucs4 != 0) return 0;
    *inc_out = inc;
    return sizeof(uint32_t);
}

// Writes a single byte below 0x80 or the two bytes of a double-byte code; the codecs that
// build on EUC-KR write with it too.
inline int output_euckr_char(iconv_state* st, uint32_t inc, char* outbuf, size_t outbytesleft) {
    const size_t len = inc < 0x80 ? 1 : 2;
    if (len > outbytesleft) {
        st->_errno = E2BIG;
        return 0;
    }
    if (len == 1) {
        outbuf[0] = static_cast<char>(inc);
    } else {
        outbuf[0] = static_cast<char>((inc >> 8) & 0xFF);
        outbuf[1] = static_cast<char>(inc & 0xFF);
    }
    return static_cast<int>(len);
}

// The descriptor's contents, visible at compile time so that a module's own conversion loop
// calls the operations directly; euckr_desc, the exported descriptor, holds the same. EUC-KR
// has no state at all: every character stands on its own.
inline constexpr encoding_desc euckr_descriptor = make_encoding_desc({
    .init_udata = nullptr,
    .save_udata = nullptr,
    .restore_udata = nullptr,
    .read_char = read_euckr_char,
    .output_char = output_euckr_char,
    .reset_shift_state = nullptr,
    .inc_to_ucs4 = euckr_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_euckr_inc,
    .blocks = &euckr_blocks,
});

#endif  // ICV_ENCODINGS_EUC_KR_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// UTF-8 (RFC 3629, the Unicode Standard's Table 3-7 of well-formed byte sequences). The
// internal code is the code point.
//
// Decisions on reading:
// - A byte-order mark (EF BB BF) at the start of a stream stands for no character and is
//   dropped; anywhere else it is U+FEFF, a character like any other.
// - Ill-formed input is illegal, one maximal subpart at a time: the longest start of a
//   well-formed sequence, or else its first byte alone. So a stray continuation byte, C0, C1
//   and F5..FF are illegal on their own (1 byte); an overlong form (E0 80..9F, F0 80..8F), a
//   surrogate (ED A0..BF, so each half of a CESU-8 pair too) and a value above U+10FFFF
//   (F4 90..BF) are illegal from their lead byte alone, and the bytes after it are read again,
//   each illegal in turn; a lead byte with some of its continuation bytes, then a byte that
//   does not continue it, is illegal over the bytes before that byte (E3 81 41: E3 81, then
//   "A").
// - A well-formed start cut off by the end of the input is incomplete: the caller presents it
//   again with more input.
// - Noncharacters (U+FFFE, U+FFFF, ...) are well-formed and read as themselves.
//
// On writing every Unicode scalar value has its shortest form; surrogates and values above
// U+10FFFF have none. No byte-order mark is ever written.
#ifndef ICV_ENCODINGS_UTF_8_H
#define ICV_ENCODINGS_UTF_8_H

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "encodings/encoding_common.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/icv_assert.h"
#include "generic_iconv/icv_export.h"

extern "C" {
ICV_EXPORT extern const encoding_desc utf8_desc;
}

// Its block functions (generic_iconv/block_codec.h), in encodings/UTF-8.cpp.
extern const codec_blocks utf8_blocks;

// The UTF-8 of every UCS-2 code unit as the UTF-8 writer writes it: the bytes in memory order in
// the low three bytes, their count in the top one (surrogates too, which the writer refuses
// before it looks). Only the rows in use take room in the cache. In encodings/UTF-8.cpp.
struct ucs2_utf8_table {
    uint32_t bytes[0x10000];
};
extern const ucs2_utf8_table ucs2_utf8;

// What may follow a lead byte: how many continuation bytes, and the range of the first of
// them (the later ones are always 0x80..0xBF). The narrow ranges exclude overlong forms,
// surrogates and values above U+10FFFF.
struct utf8_lead {
    unsigned continuation_bytes;  // 0: the byte cannot begin a multi-byte sequence
    unsigned char second_low;
    unsigned char second_high;
};

constexpr utf8_lead utf8_lead_of(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
    if (b == 0xE0) return {2, 0xA0, 0xBF};
    if (b == 0xED) return {2, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
    if (b == 0xF0) return {3, 0x90, 0xBF};
    if (b == 0xF4) return {3, 0x80, 0x8F};
    if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
    return {0, 0, 0};
}

// The bits a lead byte contributes, by the number of continuation bytes after it.
inline constexpr unsigned char UTF8_LEAD_PAYLOAD_MASK[4] = {0x7F, 0x1F, 0x0F, 0x07};

inline int read_utf8_char(iconv_state* st, const char* inbuf, size_t inbytesleft,
                          uint32_t* inc_out) {
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0 && st->_errno == 0);
    const auto* in = reinterpret_cast<const unsigned char*>(inbuf);
    unicode_udata* word = unicode_stream_word(st->from_enc_udata);

    uint32_t cp = in[0];
    size_t len = 1;
    if (cp >= 0x80) {
        const utf8_lead lead = utf8_lead_of(in[0]);
        if (lead.continuation_bytes == 0) {
            word->setup = 1;
            st->_errno = EILSEQ;
            return 1;
        }
        cp &= UTF8_LEAD_PAYLOAD_MASK[lead.continuation_bytes];
        for (; len <= lead.continuation_bytes; ++len) {
            if (len == inbytesleft) {
                st->_errno = EINVAL;
                return 0;
            }
            const unsigned char low = len == 1 ? lead.second_low : 0x80;
            const unsigned char high = len == 1 ? lead.second_high : 0xBF;
            if (in[len] < low || in[len] > high) {
                word->setup = 1;
                st->_errno = EILSEQ;
                return static_cast<int>(len);  // the maximal subpart, before this byte
            }
            cp = (cp << 6) | (in[len] & 0x3F);
        }
    }
    const bool stream_start = word->setup == 0;
    word->setup = 1;
    *inc_out = stream_start && cp == UCS_BYTE_ORDER_MARK ? INC_NO_CHARACTER : cp;
    return static_cast<int>(len);
}

inline int output_utf8_char(iconv_state* st, uint32_t inc, char* outbuf, size_t outbytesleft) {
    ICV_ASSERT(inc <= UNICODE_LAST_CODE_POINT);
    const size_t len = inc < 0x80 ? 1 : inc < 0x800 ? 2 : inc < 0x10000 ? 3 : 4;
    if (len > outbytesleft) {
        st->_errno = E2BIG;
        return 0;
    }
    if (len == 1) {
        outbuf[0] = static_cast<char>(inc);
        return 1;
    }
    static constexpr unsigned char lead_marker[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (size_t i = len - 1; i > 0; --i) {
        outbuf[i] = static_cast<char>(0x80 | (inc & 0x3F));
        inc >>= 6;
    }
    outbuf[0] = static_cast<char>(lead_marker[len] | inc);
    return static_cast<int>(len);
}

// The descriptor's contents, visible at compile time so that a module's own conversion loop
// calls the operations directly; utf8_desc, the exported descriptor, holds the same. The
// snapshot slots let the engine give back a character read at the start of a stream, so that
// a mark read again is still dropped.
inline constexpr encoding_desc utf8_descriptor = make_encoding_desc({
    .init_udata = init_unicode_stream_udata,
    .save_udata = save_unicode_stream_udata,
    .restore_udata = restore_unicode_stream_udata,
    .read_char = read_utf8_char,
    .output_char = output_utf8_char,
    .reset_shift_state = nullptr,  // UTF-8 has no shift state
    .inc_to_ucs4 = unicode_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_unicode_inc,
    .blocks = &utf8_blocks,
});

#endif  // ICV_ENCODINGS_UTF_8_H

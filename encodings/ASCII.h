// SPDX-License-Identifier: LGPL-2.1-or-later
// ASCII (ANSI X3.4-1968, US-ASCII): each character one byte 0x00..0x7F. The internal code is
// the byte, which is also the code point.
//
// Decisions: a byte 0x80..0xFF is illegal on its own; a code point above U+007F has no form
// (the target lacks it). ASCII has no state.
#ifndef ICV_ENCODINGS_ASCII_H
#define ICV_ENCODINGS_ASCII_H

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "encodings/encoding_common.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/icv_assert.h"
#include "generic_iconv/icv_export.h"

extern "C" {
ICV_EXPORT extern const encoding_desc ascii_desc;
}

// Its block functions (generic_iconv/block_codec.h), in encodings/ASCII.cpp.
extern const codec_blocks ascii_blocks;

inline constexpr uint32_t ASCII_LAST = 0x7F;

inline int read_ascii_char(iconv_state* st, const char* inbuf, size_t inbytesleft,
                           uint32_t* inc_out) {
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0 && st->_errno == 0);
    const auto byte = static_cast<unsigned char>(inbuf[0]);
    if (byte > ASCII_LAST) {
        st->_errno = EILSEQ;
        return 1;
    }
    *inc_out = byte;
    return 1;
}

inline int ascii_inc_to_ucs4(uint32_t* ucs4_out, size_t* ucs4_len_out, uint32_t inc) {
    if (inc > ASCII_LAST) return 0;
    *ucs4_out = inc;
    *ucs4_len_out = sizeof(uint32_t);
    return sizeof(uint32_t);
}

inline int ucs4_to_ascii_inc(uint32_t* inc_out, const uint32_t* ucs4, size_t /*ucs4_len*/) {
    if (*ucs4 > ASCII_LAST) return 0;
    *inc_out = *ucs4;
    return sizeof(uint32_t);
}

inline int output_ascii_char(iconv_state* st, uint32_t inc, char* outbuf, size_t outbytesleft) {
    if (outbytesleft == 0) {
        st->_errno = E2BIG;
        return 0;
    }
    outbuf[0] = static_cast<char>(inc);
    return 1;
}

// The descriptor's contents, visible at compile time so that a module's own conversion loop
// calls the operations directly; ascii_desc, the exported descriptor, holds the same.
inline constexpr encoding_desc ascii_descriptor = make_encoding_desc({
    .init_udata = nullptr,
    .save_udata = nullptr,
    .restore_udata = nullptr,
    .read_char = read_ascii_char,
    .output_char = output_ascii_char,
    .reset_shift_state = nullptr,
    .inc_to_ucs4 = ascii_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_ascii_inc,
    .blocks = &ascii_blocks,
});

#endif  // ICV_ENCODINGS_ASCII_H

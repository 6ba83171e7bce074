// SPDX-License-Identifier: LGPL-2.1-or-later
// UCS-2 little-endian (UCS-2LE) and big-endian (UCS-2BE): each character one 16-bit code unit
// of the Basic Multilingual Plane, low byte first or high byte first. The internal code is the
// code unit, which is also the code point.
//
// Decisions, the same for both byte orders: U+FEFF is a byte-order mark wherever it stands and
// is consumed without output; surrogates, U+FFFE and U+FFFF are illegal; the byte order is the
// codec's, never taken from the input (FE FF in UCS-2LE reads as U+FFFE, illegal); no mark is
// ever written; code points beyond the BMP and surrogates have no UCS-2 form.
#ifndef ICV_ENCODINGS_UCS_2_H
#define ICV_ENCODINGS_UCS_2_H

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "encodings/encoding_common.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/icv_assert.h"
#include "generic_iconv/icv_export.h"

extern "C" {
ICV_EXPORT extern const encoding_desc ucs2le_desc;
ICV_EXPORT extern const encoding_desc ucs2be_desc;
}

// Their block functions (generic_iconv/block_codec.h), in encodings/UCS-2.cpp.
extern const codec_blocks ucs2le_blocks;
extern const codec_blocks ucs2be_blocks;

inline constexpr uint32_t UCS2_BYTE_ORDER_MARK = UCS_BYTE_ORDER_MARK;

constexpr bool is_ucs2_noncharacter_or_surrogate(uint32_t c) {
    return c >= 0xFFFE || (c >= 0xD800 && c <= 0xDFFF);
}

// One code unit in the codec's byte order, fixed by the first read. Its callers assert the
// engine's precondition, so that a report names the codec's own reader.
template <unsigned ByteOrder>
int read_ucs2_in_order(iconv_state* st, const char* inbuf, size_t inbytesleft,
                       uint32_t* inc_out) {
    if (inbytesleft < 2) {
        st->_errno = EINVAL;
        return 0;
    }
    auto* word = static_cast<unicode_udata*>(st->from_enc_udata);
    if (word->setup == 0) {
        if constexpr (ByteOrder == UCS_LITTLE_ENDIAN) {
            set_endianness(word, inbuf);
        } else {
            assign_byte_order(word, ByteOrder, false);
        }
    }

    const auto* bytes = reinterpret_cast<const unsigned char*>(inbuf);
    const uint32_t c = load_unit16(bytes, ByteOrder);
    if (c == UCS2_BYTE_ORDER_MARK) {
        *inc_out = INC_NO_CHARACTER;
        return 2;
    }
    if (is_ucs2_noncharacter_or_surrogate(c)) {
        st->_errno = EILSEQ;
        return 2;
    }
    if (st->_errno == 0) *inc_out = c;
    return 2;
}

inline int read_ucs2_char(iconv_state* st, const char* inbuf, size_t inbytesleft,
                          uint32_t* inc_out) {
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    return read_ucs2_in_order<UCS_LITTLE_ENDIAN>(st, inbuf, inbytesleft, inc_out);
}

inline int read_ucs2be_char(iconv_state* st, const char* inbuf, size_t inbytesleft,
                            uint32_t* inc_out) {
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0);
    return read_ucs2_in_order<UCS_BIG_ENDIAN>(st, inbuf, inbytesleft, inc_out);
}

inline int ucs2_inc_to_ucs4(uint32_t* ucs4_out, size_t* ucs4_len_out, uint32_t inc) {
    return unicode_inc_to_ucs4(ucs4_out, ucs4_len_out, inc);
}

// The byte order is fixed by the first write, even one that does not fit.
template <unsigned ByteOrder>
int output_ucs2_in_order(iconv_state* st, uint32_t inc, char* outbuf, size_t outbytesleft) {
    auto* word = static_cast<unicode_udata*>(st->to_enc_udata);
    if (word->setup == 0) {
        if constexpr (ByteOrder == UCS_LITTLE_ENDIAN) {
            assign_endianness(word);
        } else {
            assign_byte_order(word, ByteOrder, false);
        }
    }
    if (outbytesleft < 2) {
        st->_errno = E2BIG;
        return 0;
    }
    store_unit16(outbuf, inc, ByteOrder);
    return 2;
}

inline int output_ucs2_char(iconv_state* st, uint32_t inc, char* outbuf, size_t outbytesleft) {
    return output_ucs2_in_order<UCS_LITTLE_ENDIAN>(st, inc, outbuf, outbytesleft);
}

inline int output_ucs2be_char(iconv_state* st, uint32_t inc, char* outbuf, size_t outbytesleft) {
    return output_ucs2_in_order<UCS_BIG_ENDIAN>(st, inc, outbuf, outbytesleft);
}

inline int ucs4_to_ucs2_inc(uint32_t* inc_out, const uint32_t* ucs4, size_t ucs4_len) {
    ICV_ASSERT(ucs4_len == sizeof(unsigned));
    if (is_ucs2_noncharacter_or_surrogate(*ucs4)) return 0;
    *inc_out = *ucs4;
    return sizeof(uint32_t);
}

// The descriptor's contents, visible at compile time so that a module's own conversion loop
// calls the operations directly; ucs2le_desc, the exported descriptor, holds the same.
inline constexpr encoding_desc ucs2le_descriptor = make_encoding_desc({
    .init_udata = init_unicode_udata,
    .save_udata = nullptr,
    .restore_udata = nullptr,
    .read_char = read_ucs2_char,
    .output_char = output_ucs2_char,
    .reset_shift_state = nullptr,  // UCS-2 has no shift state
    .inc_to_ucs4 = ucs2_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_ucs2_inc,
    .blocks = &ucs2le_blocks,
});

// UCS-2BE: the same codec, high byte first.
inline constexpr encoding_desc ucs2be_descriptor = make_encoding_desc({
    .init_udata = init_unicode_udata,
    .save_udata = nullptr,
    .restore_udata = nullptr,
    .read_char = read_ucs2be_char,
    .output_char = output_ucs2be_char,
    .reset_shift_state = nullptr,
    .inc_to_ucs4 = ucs2_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_ucs2_inc,
    .blocks = &ucs2be_blocks,
});

#endif  // ICV_ENCODINGS_UCS_2_H

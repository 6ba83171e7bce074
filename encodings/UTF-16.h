// SPDX-License-Identifier: LGPL-2.1-or-later
// UTF-16 (RFC 2781) in three forms: UTF-16LE and UTF-16BE, of a fixed byte order, and UTF-16,
// whose reader takes the byte order from a mark; and UCS-2, which reads and writes as UTF-16
// does within the Basic Multilingual Plane. The internal code is the code point.
//
// Decisions on reading:
// - UTF-16: FE FF or FF FE at the start of a stream picks the byte order and stands for no
//   character; without a mark the stream is big-endian.
// - UTF-16LE and UTF-16BE: their own mark at the start of a stream is dropped as well (files
//   called "Unicode" begin with one); the reversed mark reads as U+FFFE.
// - Anywhere after the start U+FEFF is a character like any other.
// - A high surrogate followed by a low surrogate is one character, above U+FFFF. A lone
//   surrogate, high or low, is illegal on its own 2 bytes; the unit after a lone high
//   surrogate is read again. A unit cut off by the end of the input, or a high surrogate with
//   its partner cut off, is incomplete.
// - Noncharacters (U+FFFE, U+FFFF, ...) read as themselves.
//
// On writing every Unicode scalar value has a form, one unit or a surrogate pair; UTF-16
// writes FF FE and little-endian units, the order that programs reading "Unicode" text
// expect, with the first character of a stream. UTF-16LE and UTF-16BE write no mark.
//
// UCS-2 takes its byte order from a mark as UTF-16 does, big-endian without one, and writes
// FF FE and little-endian units as UTF-16 does (as ICU's UCS-2 reads and writes; the C
// library's UCS-2 reads and writes its machine's order and takes no mark). It has no
// surrogate pairs: a surrogate is illegal on its own 2 bytes, and a code point above U+FFFF has
// no form.
#ifndef ICV_ENCODINGS_UTF_16_H
#define ICV_ENCODINGS_UTF_16_H

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "encodings/encoding_common.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/icv_assert.h"
#include "generic_iconv/icv_export.h"

extern "C" {
ICV_EXPORT extern const encoding_desc utf16_desc;
ICV_EXPORT extern const encoding_desc utf16le_desc;
ICV_EXPORT extern const encoding_desc utf16be_desc;
ICV_EXPORT extern const encoding_desc ucs2_desc;
}

// Their block functions (generic_iconv/block_codec.h), in encodings/UTF-16.cpp.
extern const codec_blocks utf16_blocks;
extern const codec_blocks utf16le_blocks;
extern const codec_blocks utf16be_blocks;
extern const codec_blocks ucs2_blocks;

inline constexpr uint32_t UTF16_HIGH_SURROGATE_FIRST = 0xD800;
inline constexpr uint32_t UTF16_LOW_SURROGATE_FIRST = 0xDC00;
inline constexpr uint32_t UTF16_LOW_SURROGATE_LAST = 0xDFFF;
inline constexpr uint32_t UTF16_FIRST_PAIRED = 0x10000;

// The byte order of a stream without a mark, and the one "UTF-16" writes.
inline constexpr unsigned UTF16_UNMARKED_BYTE_ORDER = UCS_BIG_ENDIAN;
inline constexpr unsigned UTF16_WRITTEN_BYTE_ORDER = UCS_LITTLE_ENDIAN;

// Reads one character in `default_order`, or, at the start of a stream and when
// `order_from_mark`, in the order a leading mark gives. The stream is recorded as begun, with
// its byte order, by every read that consumes bytes. Without `surrogate_pairs` (UCS-2, which
// reads as UTF-16 does but for them) every surrogate is illegal on its own 2 bytes.
inline int read_utf16_stream(iconv_state* st, const char* inbuf, size_t inbytesleft,
                             uint32_t* inc_out, unsigned default_order, bool order_from_mark,
                             bool surrogate_pairs = true) {
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0 && st->_errno == 0);
    if (inbytesleft < 2) {
        st->_errno = EINVAL;
        return 0;
    }
    unicode_udata* word = unicode_stream_word(st->from_enc_udata);
    const auto* in = reinterpret_cast<const unsigned char*>(inbuf);
    const bool stream_start = word->setup == 0;
    unsigned order = stream_start ? default_order : word->byte_order;
    if (stream_start && order_from_mark && load_unit16(in, UCS_LITTLE_ENDIAN) == UCS_BYTE_ORDER_MARK)
        order = UCS_LITTLE_ENDIAN;

    const uint32_t unit = load_unit16(in, order);
    if (stream_start && unit == UCS_BYTE_ORDER_MARK) {
        assign_byte_order(word, order, false);
        *inc_out = INC_NO_CHARACTER;
        return 2;
    }
    if (!is_surrogate(unit)) {
        assign_byte_order(word, order, false);
        *inc_out = unit;
        return 2;
    }
    if (surrogate_pairs && unit < UTF16_LOW_SURROGATE_FIRST) {
        if (inbytesleft < 4) {
            st->_errno = EINVAL;
            return 0;
        }
        const uint32_t low = load_unit16(in + 2, order);
        if (low >= UTF16_LOW_SURROGATE_FIRST && low <= UTF16_LOW_SURROGATE_LAST) {
            assign_byte_order(word, order, false);
            *inc_out = UTF16_FIRST_PAIRED + ((unit - UTF16_HIGH_SURROGATE_FIRST) << 10) +
                       (low - UTF16_LOW_SURROGATE_FIRST);
            return 4;
        }
    }
    assign_byte_order(word, order, false);
    st->_errno = EILSEQ;
    return 2;
}

inline int read_utf16_char(iconv_state* st, const char* inbuf, size_t inbytesleft,
                           uint32_t* inc_out) {
    return read_utf16_stream(st, inbuf, inbytesleft, inc_out, UTF16_UNMARKED_BYTE_ORDER, true);
}

inline int read_utf16le_char(iconv_state* st, const char* inbuf, size_t inbytesleft,
                             uint32_t* inc_out) {
    return read_utf16_stream(st, inbuf, inbytesleft, inc_out, UCS_LITTLE_ENDIAN, false);
}

inline int read_utf16be_char(iconv_state* st, const char* inbuf, size_t inbytesleft,
                             uint32_t* inc_out) {
    return read_utf16_stream(st, inbuf, inbytesleft, inc_out, UCS_BIG_ENDIAN, false);
}

inline int read_ucs2_marked_char(iconv_state* st, const char* inbuf, size_t inbytesleft,
                                 uint32_t* inc_out) {
    return read_utf16_stream(st, inbuf, inbytesleft, inc_out, UTF16_UNMARKED_BYTE_ORDER, true,
                             false);
}

// Writes one code point in `order`, after a mark when `mark_first` and the stream has just
// begun. Nothing, not even the mark, is written or recorded unless all of it fits.
inline int write_utf16_stream(iconv_state* st, uint32_t inc, char* outbuf, size_t outbytesleft,
                              unsigned order, bool mark_first) {
    ICV_ASSERT(inc <= UNICODE_LAST_CODE_POINT);
    unicode_udata* word = unicode_stream_word(st->to_enc_udata);
    const bool write_mark = mark_first && word->setup == 0;
    const size_t char_len = inc >= UTF16_FIRST_PAIRED ? 4 : 2;
    const size_t len = (write_mark ? 2 : 0) + char_len;
    if (len > outbytesleft) {
        st->_errno = E2BIG;
        return 0;
    }
    char* out = outbuf;
    if (write_mark) {
        store_unit16(out, UCS_BYTE_ORDER_MARK, order);
        out += 2;
    }
    if (inc >= UTF16_FIRST_PAIRED) {
        const uint32_t v = inc - UTF16_FIRST_PAIRED;
        store_unit16(out, UTF16_HIGH_SURROGATE_FIRST + (v >> 10), order);
        store_unit16(out + 2, UTF16_LOW_SURROGATE_FIRST + (v & 0x3FF), order);
    } else {
        store_unit16(out, inc, order);
    }
    assign_byte_order(word, order, false);  // any mark is written now
    return static_cast<int>(len);
}

inline int output_utf16_char(iconv_state* st, uint32_t inc, char* outbuf, size_t outbytesleft) {
    return write_utf16_stream(st, inc, outbuf, outbytesleft, UTF16_WRITTEN_BYTE_ORDER, true);
}

inline int output_utf16le_char(iconv_state* st, uint32_t inc, char* outbuf,
                               size_t outbytesleft) {
    return write_utf16_stream(st, inc, outbuf, outbytesleft, UCS_LITTLE_ENDIAN, false);
}

inline int output_utf16be_char(iconv_state* st, uint32_t inc, char* outbuf,
                               size_t outbytesleft) {
    return write_utf16_stream(st, inc, outbuf, outbytesleft, UCS_BIG_ENDIAN, false);
}

// UCS-2's repertoire: every scalar value of the Basic Multilingual Plane.
inline int ucs4_to_ucs2_marked_inc(uint32_t* inc_out, const uint32_t* ucs4, size_t /*ucs4_len*/) {
    const uint32_t cp = *ucs4;
    if (cp >= UTF16_FIRST_PAIRED || is_surrogate(cp)) return 0;
    *inc_out = cp;
    return sizeof(uint32_t);
}

// The descriptors' contents, visible at compile time so that a module's own conversion loop
// calls the operations directly; utf16_desc, utf16le_desc, utf16be_desc and ucs2_desc hold the
// same. The
// snapshot slots let the engine give back a character read or written at the start of a
// stream, so that the mark is dropped or written again with it.
constexpr encoding_desc make_utf16_descriptor(decltype(encoding_desc::read_char) read,
                                              decltype(encoding_desc::output_char) output,
                                              const codec_blocks* blocks,
                                              decltype(encoding_desc::ucs4_to_inc) to_inc =
                                                  ucs4_to_unicode_inc) {
    return make_encoding_desc({
        .init_udata = init_unicode_stream_udata,
        .save_udata = save_unicode_stream_udata,
        .restore_udata = restore_unicode_stream_udata,
        .read_char = read,
        .output_char = output,
        .reset_shift_state = nullptr,  // UTF-16 has no shift state
        .inc_to_ucs4 = unicode_inc_to_ucs4,
        .ucs4_to_inc = to_inc,
        .blocks = blocks,
    });
}

inline constexpr encoding_desc utf16_descriptor =
    make_utf16_descriptor(read_utf16_char, output_utf16_char, &utf16_blocks);
inline constexpr encoding_desc utf16le_descriptor =
    make_utf16_descriptor(read_utf16le_char, output_utf16le_char, &utf16le_blocks);
inline constexpr encoding_desc utf16be_descriptor =
    make_utf16_descriptor(read_utf16be_char, output_utf16be_char, &utf16be_blocks);
inline constexpr encoding_desc ucs2_descriptor = make_utf16_descriptor(
    read_ucs2_marked_char, output_utf16_char, &ucs2_blocks, ucs4_to_ucs2_marked_inc);

#endif  // ICV_ENCODINGS_UTF_16_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// Pieces of the block functions (generic_iconv/block_codec.h) that the Unicode codecs share:
// when their private data lets a block begin and what a block leaves in it, and text in 16-bit
// units, read and written in a byte order.
#ifndef ICV_ENCODINGS_UNICODE_BLOCKS_H
#define ICV_ENCODINGS_UNICODE_BLOCKS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "encodings/ucs_common.h"
#include "generic_iconv/block_codec.h"

// The codecs whose mark stands only at the start of a stream (unicode_stream_udata): a block
// may begin once the stream has begun, and its characters change nothing of the state but the
// snapshot, which the loop takes before each of them.
inline bool unicode_stream_block_ready(const void* udata) { return unicode_stream_begun(udata); }
inline void after_unicode_stream_read(void* udata, const uint32_t*, size_t) {
    unicode_stream_after_characters(udata);
}

// The byte order of a stream that has begun.
inline unsigned unicode_stream_byte_order(const void* udata) {
    return static_cast<const unicode_stream_udata*>(udata)->current.byte_order;
}

// Units in `order`, NUL and the surrogates excepted, each one character; with `Pairs`, a high
// surrogate and a low one after it are one character too.
template <bool Pairs>
size_t read_utf16_block_in(unsigned order, const unsigned char* in, size_t len,
                           uint32_t* code_points, size_t most, size_t* consumed) {
    size_t at = 0;
    size_t n = 0;
    while (n < most && len - at >= 2) {
        const uint32_t unit = load_unit16(in + at, order);
        if (unit == 0) break;
        if (!is_surrogate(unit)) {
            code_points[n++] = unit;
            at += 2;
            continue;
        }
        if (!Pairs || unit >= 0xDC00 || len - at < 4) break;
        const uint32_t low = load_unit16(in + at + 2, order);
        if (low < 0xDC00 || low > 0xDFFF) break;
        code_points[n++] = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        at += 4;
    }
    *consumed = at;
    return n;
}

// A character's bytes in UTF-16: a unit, or a pair above U+FFFF.
inline size_t utf16_bytes_of(const void*, const unsigned char*, size_t,
                             const uint32_t* code_points, size_t count) {
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) bytes += code_points[i] >= 0x10000 ? 4 : 2;
    return bytes;
}

// Each code point the codec has (its `to_inc`) as one unit in `Order`, or above U+FFFF as a
// surrogate pair; the state, once the stream has begun, is the state (the snapshot follows).
template <int (*ToInc)(uint32_t*, const uint32_t*, size_t), unsigned Order>
size_t write_utf16_block(void* udata, const uint32_t* code_points, size_t count,
                         unsigned char* out, size_t room, size_t* written) {
    size_t at = 0;
    size_t n = 0;
    for (; n < count; ++n) {
        uint32_t cp = 0;
        if (ToInc(&cp, &code_points[n], sizeof(uint32_t)) <= 0) break;
        if (cp < 0x10000) {
            if (room - at < 2) break;
            store_unit16(reinterpret_cast<char*>(out + at), cp, Order);
            at += 2;
        } else {
            if (room - at < 4) break;
            const uint32_t v = cp - 0x10000;
            store_unit16(reinterpret_cast<char*>(out + at), 0xD800 + (v >> 10), Order);
            store_unit16(reinterpret_cast<char*>(out + at + 2), 0xDC00 + (v & 0x3FF), Order);
            at += 4;
        }
    }
    if (n != 0) unicode_stream_after_characters(udata);
    *written = at;
    return n;
}

#endif  // ICV_ENCODINGS_UNICODE_BLOCKS_H

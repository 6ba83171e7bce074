// The block functions (generic_iconv/block_codec.h) of the double-byte codecs whose single
// bytes are ASCII, EUC-KR, CP949 and JOHAB, over the same two functions as their readers
// (read_double_byte_char, encodings/EUC-KR.h) and the same code as their writers: they have no
// private state, so a block may begin anywhere.
#ifndef ICV_ENCODINGS_DOUBLE_BYTE_BLOCKS_H
#define ICV_ENCODINGS_DOUBLE_BYTE_BLOCKS_H

#include <cstddef>
#include <cstdint>

#include "generic_iconv/block_codec.h"

inline bool double_byte_block_ready(const void*) { return true; }
inline void after_double_byte_block(void*, const uint32_t*, size_t) {}

// ASCII but NUL, and the two-byte codes that are characters: `is_lead` tells the bytes that
// begin one, `code_point` which codes are characters (0: none).
template <bool (*IsLead)(uint32_t), uint32_t (*CodePoint)(uint32_t)>
size_t read_double_byte_block(const void*, const unsigned char* in, size_t len,
                              uint32_t* code_points, uint16_t* ends, size_t most) {
    size_t at = 0;
    size_t n = 0;
    while (n < most && at < len) {
        const uint32_t b = in[at];
        if (b < 0x80) {
            if (b == 0) break;
            code_points[n] = b;
            at += 1;
        } else {
            if (!IsLead(b) || len - at < 2) break;
            const uint32_t cp = CodePoint(b << 8 | in[at + 1]);
            if (cp == 0) break;
            code_points[n] = cp;
            at += 2;
        }
        ends[n++] = static_cast<uint16_t>(at);
    }
    return n;
}

// Each code point through the codec's own `to_inc`, then its byte or its two bytes, as
// output_euckr_char writes them.
template <int (*ToInc)(uint32_t*, const uint32_t*, size_t)>
size_t write_double_byte_block(void*, const uint32_t* code_points, size_t count,
                               unsigned char* out, size_t room, size_t* written) {
    size_t at = 0;
    size_t n = 0;
    for (; n < count; ++n) {
        uint32_t inc = 0;
        if (ToInc(&inc, &code_points[n], sizeof(uint32_t)) <= 0) break;
        if (inc < 0x80) {
            if (at == room) break;
            out[at++] = static_cast<unsigned char>(inc);
        } else {
            if (room - at < 2) break;
            out[at] = static_cast<unsigned char>(inc >> 8);
            out[at + 1] = static_cast<unsigned char>(inc);
            at += 2;
        }
    }
    *written = at;
    return n;
}

template <bool (*IsLead)(uint32_t), uint32_t (*CodePoint)(uint32_t),
          int (*ToInc)(uint32_t*, const uint32_t*, size_t)>
constexpr codec_blocks double_byte_blocks() {
    return {double_byte_block_ready, read_double_byte_block<IsLead, CodePoint>,
            after_double_byte_block, double_byte_block_ready, write_double_byte_block<ToInc>};
}

#endif  // ICV_ENCODINGS_DOUBLE_BYTE_BLOCKS_H

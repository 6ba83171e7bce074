// SPDX-License-Identifier: LGPL-2.1-or-later
#include "encodings/UTF-8.h"

#include <bit>
#include <cstring>

#include "encodings/unicode_blocks.h"

namespace {

// Well-formed sequences (those read_utf8_char reads as one character), NUL excepted; a mark
// after the start of the stream is U+FEFF, a character.
size_t read_utf8_block(const void*, const unsigned char* in, size_t len, uint32_t* code_points,
                       size_t most, size_t* consumed) {
    size_t at = 0;
    size_t n = 0;
    while (n < most && at < len) {
        uint32_t cp = in[at];
        if (cp < 0x80) {
            if (cp == 0) break;
            ++at;
        } else if ((cp & 0xF0) == 0xE0 && len - at >= 3) {
            // Three bytes, Hangul's length, checked at once: continuation bytes, neither an
            // overlong form nor a surrogate (the ranges of utf8_lead_of).
            const uint32_t second = in[at + 1];
            const uint32_t third = in[at + 2];
            const uint32_t value = (cp & 0x0F) << 12 | (second & 0x3F) << 6 | (third & 0x3F);
            const bool continued = ((second | third << 8) & 0xC0C0) == 0x8080;
            if (!continued || value < 0x800 || is_surrogate(value)) break;
            cp = value;
            at += 3;
        } else {
            const utf8_lead lead = utf8_lead_of(in[at]);
            const size_t length = 1 + lead.continuation_bytes;
            if (lead.continuation_bytes == 0 || len - at < length) break;
            if (in[at + 1] < lead.second_low || in[at + 1] > lead.second_high) break;
            cp = (cp & UTF8_LEAD_PAYLOAD_MASK[lead.continuation_bytes]) << 6 | (in[at + 1] & 0x3F);
            size_t k = 2;
            for (; k < length && (in[at + k] & 0xC0) == 0x80; ++k) cp = cp << 6 | (in[at + k] & 0x3F);
            if (k != length) break;
            at += length;
        }
        code_points[n++] = cp;
    }
    *consumed = at;
    return n;
}

// A character's bytes in UTF-8, its shortest form.
size_t utf8_bytes_of(const void*, const unsigned char*, size_t, const uint32_t* code_points,
                     size_t count) {
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t cp = code_points[i];
        bytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    return bytes;
}

// The shortest form of every scalar value, as output_utf8_char writes it, staged four bytes a
// character so that no byte past those written is touched. The writer has no state but its
// snapshot, which the loop would take before each character.
size_t write_utf8_block(void* udata, const uint32_t* code_points, size_t count,
                        unsigned char* out, size_t room, size_t* written) {
    static_assert(std::endian::native == std::endian::little, "the four bytes stored in order");
    unsigned char staged[4 * BLOCK_CHARACTERS];
    size_t at = 0;
    size_t n = 0;
    for (; n < count; ++n) {
        const uint32_t cp = code_points[n];
        uint32_t bytes;
        if (cp < 0x10000) {
            if (is_surrogate(cp)) break;
            bytes = ucs2_utf8.bytes[cp];
        } else {
            if (cp > UNICODE_LAST_CODE_POINT) break;
            bytes = (0xF0 | cp >> 18) | (0x80 | (cp >> 12 & 0x3F)) << 8 |
                    (0x80 | (cp >> 6 & 0x3F)) << 16 | (0x80 | (cp & 0x3F)) << 24;
        }
        const size_t length = cp < 0x10000 ? bytes >> 24 : 4;
        if (room - at < length) break;
        std::memcpy(staged + at, &bytes, 4);
        at += length;
    }
    std::memcpy(out, staged, at);
    if (n != 0) unicode_stream_after_characters(udata);
    *written = at;
    return n;
}

bool utf8_writes_any_time(const void*) { return true; }

constexpr ucs2_utf8_table make_ucs2_utf8_table() {
    ucs2_utf8_table table{};
    for (uint32_t cp = 0; cp < 0x10000; ++cp)
        table.bytes[cp] = cp < 0x80 ? (1u << 24) | cp
                          : cp < 0x800
                              ? (2u << 24) | ((0x80 | (cp & 0x3F)) << 8) | (0xC0 | (cp >> 6))
                              : (3u << 24) | ((0x80 | (cp & 0x3F)) << 16) |
                                    ((0x80 | ((cp >> 6) & 0x3F)) << 8) | (0xE0 | (cp >> 12));
    return table;
}

}  // namespace

constinit const ucs2_utf8_table ucs2_utf8 = make_ucs2_utf8_table();

constinit const codec_blocks utf8_blocks = {unicode_stream_block_ready, read_utf8_block,
                                            utf8_bytes_of,              after_unicode_stream_read,
                                            utf8_writes_any_time,       write_utf8_block};

extern "C" {

const encoding_desc utf8_desc = utf8_descriptor;

}  // extern "C"

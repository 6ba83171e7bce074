#include "encodings/UTF-8.h"

#include "encodings/unicode_blocks.h"

namespace {

// Well-formed sequences (those read_utf8_char reads as one character), NUL excepted; a mark
// after the start of the stream is U+FEFF, a character.
size_t read_utf8_block(const void*, const unsigned char* in, size_t len, uint32_t* code_points,
                       uint16_t* ends, size_t most) {
    size_t at = 0;
    size_t n = 0;
    while (n < most && at < len) {
        uint32_t cp = in[at];
        if (cp < 0x80) {
            if (cp == 0) break;
            ++at;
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
        code_points[n] = cp;
        ends[n++] = static_cast<uint16_t>(at);
    }
    return n;
}

// The shortest form of every scalar value, as output_utf8_char writes it. The writer has no
// state but its snapshot, which the loop would take before each character.
size_t write_utf8_block(void* udata, const uint32_t* code_points, size_t count,
                        unsigned char* out, size_t room, size_t* written) {
    size_t at = 0;
    size_t n = 0;
    for (; n < count; ++n) {
        uint32_t cp = 0;
        if (ucs4_to_unicode_inc(&cp, &code_points[n], sizeof(uint32_t)) <= 0) break;
        if (cp < 0x80) {
            if (at == room) break;
            out[at++] = static_cast<unsigned char>(cp);
        } else if (cp < 0x800) {
            if (room - at < 2) break;
            out[at] = static_cast<unsigned char>(0xC0 | cp >> 6);
            out[at + 1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            at += 2;
        } else if (cp < 0x10000) {
            if (room - at < 3) break;
            out[at] = static_cast<unsigned char>(0xE0 | cp >> 12);
            out[at + 1] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
            out[at + 2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            at += 3;
        } else {
            if (room - at < 4) break;
            out[at] = static_cast<unsigned char>(0xF0 | cp >> 18);
            out[at + 1] = static_cast<unsigned char>(0x80 | (cp >> 12 & 0x3F));
            out[at + 2] = static_cast<unsigned char>(0x80 | (cp >> 6 & 0x3F));
            out[at + 3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            at += 4;
        }
    }
    if (n != 0) unicode_stream_after_characters(udata);
    *written = at;
    return n;
}

bool utf8_writes_any_time(const void*) { return true; }

}  // namespace

constinit const codec_blocks utf8_blocks = {unicode_stream_block_ready, read_utf8_block,
                                            after_unicode_stream_read, utf8_writes_any_time,
                                            write_utf8_block};

extern "C" {

const encoding_desc utf8_desc = utf8_descriptor;

}  // extern "C"

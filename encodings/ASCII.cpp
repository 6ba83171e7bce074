// SPDX-License-Identifier: LGPL-2.1-or-later
#include "encodings/ASCII.h"

#include <algorithm>

#include "generic_iconv/block_codec.h"

namespace {

bool ascii_block_ready(const void*) { return true; }
void after_ascii_read(void*, const uint32_t*, size_t) {}

// Bytes 0x01..0x7F, each a character.
size_t read_ascii_block(const void*, const unsigned char* in, size_t len, uint32_t* code_points,
                        size_t most, size_t* consumed) {
    const size_t bytes = std::min(len, most);
    size_t n = 0;
    for (; n < bytes && in[n] - 1u < ASCII_LAST; ++n) code_points[n] = in[n];
    *consumed = n;
    return n;
}

size_t ascii_bytes_of(const void*, const unsigned char*, size_t, const uint32_t*, size_t count) {
    return count;
}

size_t write_ascii_block(void*, const uint32_t* code_points, size_t count, unsigned char* out,
                         size_t room, size_t* written) {
    const size_t fit = std::min(count, room);
    size_t n = 0;
    for (; n < fit && code_points[n] <= ASCII_LAST; ++n)
        out[n] = static_cast<unsigned char>(code_points[n]);
    *written = n;
    return n;
}

}  // namespace

constinit const codec_blocks ascii_blocks = {ascii_block_ready, read_ascii_block,
                                             ascii_bytes_of,    after_ascii_read,
                                             ascii_block_ready, write_ascii_block};

extern "C" {

const encoding_desc ascii_desc = ascii_descriptor;

}  // extern "C"

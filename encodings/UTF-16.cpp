// SPDX-License-Identifier: LGPL-2.1-or-later
#include "encodings/UTF-16.h"

#include "encodings/unicode_blocks.h"

namespace {

template <bool Pairs>
size_t read_utf16_block(const void* udata, const unsigned char* in, size_t len,
                        uint32_t* code_points, size_t most, size_t* consumed) {
    return read_utf16_block_in<Pairs>(unicode_stream_byte_order(udata), in, len, code_points,
                                      most, consumed);
}

// The writer of UTF-16 writes its mark with the first character: a block begins after it.
template <unsigned Order>
constexpr codec_blocks utf16_blocks_in() {
    return {unicode_stream_block_ready, read_utf16_block<true>,
            utf16_bytes_of,             after_unicode_stream_read,
            unicode_stream_block_ready, write_utf16_block<ucs4_to_unicode_inc, Order>};
}

}  // namespace

constinit const codec_blocks utf16_blocks = utf16_blocks_in<UTF16_WRITTEN_BYTE_ORDER>();
constinit const codec_blocks utf16le_blocks = utf16_blocks_in<UCS_LITTLE_ENDIAN>();
constinit const codec_blocks utf16be_blocks = utf16_blocks_in<UCS_BIG_ENDIAN>();
constinit const codec_blocks ucs2_blocks = {
    unicode_stream_block_ready, read_utf16_block<false>,
    utf16_bytes_of,             after_unicode_stream_read,
    unicode_stream_block_ready, write_utf16_block<ucs4_to_ucs2_marked_inc, UTF16_WRITTEN_BYTE_ORDER>};

extern "C" {

const encoding_desc utf16_desc = utf16_descriptor;
const encoding_desc utf16le_desc = utf16le_descriptor;
const encoding_desc utf16be_desc = utf16be_descriptor;
const encoding_desc ucs2_desc = ucs2_descriptor;

}  // extern "C"

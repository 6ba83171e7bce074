// SPDX-License-Identifier: LGPL-2.1-or-later
// Helpers shared by the codecs.
#ifndef ICV_ENCODINGS_ENCODING_COMMON_H
#define ICV_ENCODINGS_ENCODING_COMMON_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "generic_iconv/generic_iconv.h"

// The value of a hexadecimal digit given as a code point or single-byte internal code: 0..9 for
// "0".."9", 10..15 for "A".."F" and "a".."f", -1 for anything else. The whole value is compared,
// so nothing above 0xFF is a digit.
inline int ascii_hex_to_int(int c) {
    if (c >= 0x30 && c <= 0x39) return c - 0x30;
    if (c >= 0x41 && c <= 0x46) return c - 0x41 + 10;
    if (c >= 0x61 && c <= 0x66) return c - 0x61 + 10;
    return -1;
}

// A codec's private data on first use: allocates `size` bytes when *udata_ptr is still null.
// False, with errno ENOMEM, when there is no memory; an existing block is kept.
inline bool allocate_udata_once(void** udata_ptr, size_t size) {
    if (*udata_ptr != nullptr) return true;
    void* block = std::malloc(size);
    if (block == nullptr) {
        errno = ENOMEM;
        return false;
    }
    *udata_ptr = block;
    return true;
}

// Packs up to four bytes of a multi-byte character into an internal code, most significant
// first: one byte gives 0x00..0xFF, two give lead * 256 + trail.
inline uint32_t mb_to_inc(const unsigned char* bytes, size_t len) {
    uint32_t inc = 0;
    for (size_t i = 0; i < len; ++i) inc = (inc << 8) | bytes[i];
    return inc;
}

// The operations of a codec, the slots of its descriptor that differ from codec to codec.
struct codec_operations {
    decltype(encoding_desc::init_udata) init_udata;
    decltype(encoding_desc::save_udata) save_udata;
    decltype(encoding_desc::restore_udata) restore_udata;
    decltype(encoding_desc::read_char) read_char;
    decltype(encoding_desc::output_char) output_char;
    decltype(encoding_desc::reset_shift_state) reset_shift_state;
    decltype(encoding_desc::inc_to_ucs4) inc_to_ucs4;
    decltype(encoding_desc::ucs4_to_inc) ucs4_to_inc;
    decltype(encoding_desc::character_bytes) character_bytes = nullptr;
    const codec_blocks* blocks = nullptr;
};

// A descriptor with the constants every codec shares: "?" for a character the target lacks,
// the "NI--" and "IL--" prefixes and the ASCII hexadecimal digits, each the internal codes of
// an encoding whose codes below 0x80 are ASCII; and no wide-character operations.
constexpr encoding_desc make_encoding_desc(const codec_operations& ops) {
    return {
        .non_id_chars = GENERIC_UCS4_NON_ID_CHARS,
        .non_id_chars_len = sizeof(GENERIC_UCS4_NON_ID_CHARS),
        .non_id_replace_prefix = GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
        .non_id_replace_prefix_len = sizeof(GENERIC_NON_ID_UCS4_REPLACE_PREFIX),
        .illegal_replace_prefix = GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
        .illegal_replace_prefix_len = sizeof(GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX),
        .ascii_hex_to_int = ascii_hex_to_int,
        .init_udata = ops.init_udata,
        .save_udata = ops.save_udata,
        .restore_udata = ops.restore_udata,
        .read_char = ops.read_char,
        .read_wchar = nullptr,
        .output_char = ops.output_char,
        .output_wchar = nullptr,
        .reset_shift_state = ops.reset_shift_state,
        .inc_to_ucs4 = ops.inc_to_ucs4,
        .ucs4_to_inc = ops.ucs4_to_inc,
        .character_bytes = ops.character_bytes,
        .blocks = ops.blocks,
    };
}

#endif  // ICV_ENCODINGS_ENCODING_COMMON_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The block functions (generic_iconv/block_codec.h) of the double-byte codecs whose single
// bytes are ASCII, EUC-KR, CP949 and JOHAB. Each reads and writes through two direct tables
// derived at compile time from the same lookups as its read_char and ucs4_to_inc (their
// `_with` forms, over indexes made in place), so that a character is one probe and one store
// and no branch tells ASCII from the rest. They have no private state: a block may begin
// anywhere.
#ifndef ICV_ENCODINGS_DOUBLE_BYTE_BLOCKS_H
#define ICV_ENCODINGS_DOUBLE_BYTE_BLOCKS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "generic_iconv/block_codec.h"
#include "generic_iconv/icv_assert.h"

struct double_byte_tables {
    // Indexed by a byte and the one after it, first * 256 + second: the code point of a code
    // that is a character; for an ASCII first byte (but NUL), that byte, whatever follows it;
    // 0 for anything else.
    uint16_t code_point[0x10000];
    // Indexed by a code point of the BMP: its code, a byte below 0x80 or lead * 256 + trail;
    // 0 for none (and for NUL).
    uint16_t code[0x10000];
};

// The tables of a codec whose reader takes a two-byte code when `is_lead` begins it and
// `code_point` gives it a code point (0: none), and whose writer writes `code` of a code point
// (0: none): read_double_byte_char's rules (encodings/EUC-KR.h) and the codec's ucs4_to_inc.
template <class IsLead, class CodePoint, class Code>
constexpr void fill_double_byte_tables(double_byte_tables& t, IsLead is_lead,
                                       CodePoint code_point, Code code) {
    for (uint32_t first = 0; first < 0x100; ++first) {
        for (uint32_t second = 0; second < 0x100; ++second) {
            const uint32_t cp = first < 0x80 ? first
                                : is_lead(first) ? code_point(first << 8 | second)
                                                 : 0;
            t.code_point[first << 8 | second] = static_cast<uint16_t>(cp);
        }
    }
    for (uint32_t cp = 1; cp < 0x10000; ++cp) t.code[cp] = static_cast<uint16_t>(code(cp));
}

inline bool double_byte_block_ready(const void*) { return true; }
inline void after_double_byte_block(void*, const uint32_t*, size_t) {}

// A character's bytes: one below U+0080, two above it.
inline size_t double_byte_bytes_of(const void*, const unsigned char*, size_t,
                                   const uint32_t* code_points, size_t count) {
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i) bytes += 1 + (code_points[i] >= 0x80);
    return bytes;
}

// Where the first four characters of eight bytes begin, by the bytes' high bits (bit i set:
// byte i is 0x80 or above, which begins a two-byte code where a character begins): the offsets
// of the second, third and fourth, three bits each, then the bytes the four take.
struct four_character_starts {
    uint16_t of[256];
};

constexpr four_character_starts make_four_character_starts() {
    four_character_starts t{};
    for (uint32_t high = 0; high < 256; ++high) {
        uint32_t at = 0;
        uint32_t packed = 0;
        for (uint32_t c = 0; c < 4; ++c) {
            if (c > 0) packed |= at << (3 * (c - 1));
            at += 1 + (high >> at & 1);
        }
        t.of[high] = static_cast<uint16_t>(packed | at << 9);
    }
    return t;
}

inline constexpr four_character_starts four_starts = make_four_character_starts();

// The high bits of eight bytes in memory order, bit i that of byte i.
inline uint32_t high_bits_of_eight(const unsigned char* at) {
    static_assert(std::endian::native == std::endian::little, "byte i is bits 8i..8i+7");
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return static_cast<uint32_t>(((word & 0x8080808080808080u) * 0x0002040810204081u) >> 56);
}

template <const double_byte_tables& Tables>
size_t read_double_byte_block(const void*, const unsigned char* in, size_t len,
                              uint32_t* code_points, size_t most, size_t* consumed) {
    size_t at = 0;
    size_t n = 0;
    // Four characters a step: where they begin comes from one load of eight bytes and one
    // probe of four_starts, not from each character's first byte in turn. At the first that
    // is not a character, the loop below reads them one by one.
    while (most - n >= 4 && len - at >= 8) {
        const uint32_t starts = four_starts.of[high_bits_of_eight(in + at)];
        const unsigned char* const c1 = in + at + (starts & 7);
        const unsigned char* const c2 = in + at + (starts >> 3 & 7);
        const unsigned char* const c3 = in + at + (starts >> 6 & 7);
        const uint32_t cp0 = Tables.code_point[in[at] << 8 | in[at + 1]];
        const uint32_t cp1 = Tables.code_point[c1[0] << 8 | c1[1]];
        const uint32_t cp2 = Tables.code_point[c2[0] << 8 | c2[1]];
        const uint32_t cp3 = Tables.code_point[c3[0] << 8 | c3[1]];
        if ((cp0 == 0) | (cp1 == 0) | (cp2 == 0) | (cp3 == 0)) break;
        code_points[n] = cp0;
        code_points[n + 1] = cp1;
        code_points[n + 2] = cp2;
        code_points[n + 3] = cp3;
        n += 4;
        at += starts >> 9;
    }
    while (n < most && len - at >= 2) {
        const uint32_t first = in[at];
        const uint32_t cp = Tables.code_point[first << 8 | in[at + 1]];
        if (cp == 0) break;
        code_points[n++] = cp;
        at += 1 + (first >> 7);
    }
    // A last byte alone is a character only when it is ASCII.
    if (n < most && len - at == 1 && in[at] - 1u < 0x7Fu) {
        code_points[n++] = in[at];
        ++at;
    }
    *consumed = at;
    return n;
}

// Two bytes stored for every character into a block of its own, the second of an ASCII one
// overwritten by the next, and the block copied out: no byte past the characters is touched.
template <const double_byte_tables& Tables>
size_t write_double_byte_block(void*, const uint32_t* code_points, size_t count,
                               unsigned char* out, size_t room, size_t* written) {
    ICV_ASSERT(count <= BLOCK_CHARACTERS);
    unsigned char staged[2 * BLOCK_CHARACTERS];
    size_t at = 0;
    size_t n = 0;
    for (; n < count; ++n) {
        const uint32_t cp = code_points[n];
        const uint32_t code = cp < 0x10000 ? Tables.code[cp] : 0;
        if (code == 0) break;
        const size_t two = code > 0xFF ? 1 : 0;
        if (room - at < 1 + two) break;
        const unsigned char bytes[2] = {static_cast<unsigned char>(two ? code >> 8 : code),
                                        static_cast<unsigned char>(code)};
        std::memcpy(staged + at, bytes, 2);
        at += 1 + two;
    }
    std::memcpy(out, staged, at);
    *written = at;
    return n;
}

template <const double_byte_tables& Tables>
constexpr codec_blocks double_byte_blocks() {
    return {double_byte_block_ready, read_double_byte_block<Tables>,
            double_byte_bytes_of,    after_double_byte_block,
            double_byte_block_ready, write_double_byte_block<Tables>};
}

#endif  // ICV_ENCODINGS_DOUBLE_BYTE_BLOCKS_H

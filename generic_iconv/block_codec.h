// SPDX-License-Identifier: LGPL-2.1-or-later
// A codec's block functions: how the block path (generic_iconv/block_path.h) reads a stretch of
// the codec's text into code points, and writes code points as the codec's text, many at a
// time, with exactly the bytes, the counts and the private state that the codec's read_char and
// output_char leave one character at a time. A codec brings them in its descriptor (the slot
// `blocks`); either half may be missing (null), and a pair then converts character by
// character.
//
// Both halves take only what needs no decision of the per-character loop: no illegal or cut-off
// input, no NUL (which a one-shot conversion treats otherwise), no bytes that stand for no
// character (a mark, a designator), no code point the target lacks, no character that does not
// fit the room. They stop before the first thing they do not take; the loop takes it. They
// reach the codec's private data only, never the engine's state.
#ifndef ICV_GENERIC_ICONV_BLOCK_CODEC_H
#define ICV_GENERIC_ICONV_BLOCK_CODEC_H

#include <cstddef>
#include <cstdint>

// The most characters one read takes.
inline constexpr size_t BLOCK_CHARACTERS = 256;

struct codec_blocks {
    // --- the source side

    // Whether the reader may read blocks from the state its private data is in: the stream has
    // begun (a mark at its start is the reader's), the shift state stands at a boundary.
    bool (*source_ready)(const void* udata);
    // Reads up to `most` characters (1 <= most <= BLOCK_CHARACTERS) of the `len` bytes at `in`
    // into their code points, and the bytes they take into *consumed. Returns how many; the
    // private data is not changed (after_read does that).
    size_t (*read)(const void* udata, const unsigned char* in, size_t len, uint32_t* code_points,
                   size_t most, size_t* consumed);
    // The bytes the first `count` characters of the last read at `in` took, `code_points`
    // theirs, the private data still as it was before that read.
    size_t (*bytes_of)(const void* udata, const unsigned char* in, size_t len,
                       const uint32_t* code_points, size_t count);
    // Leaves the private data as the reader leaves it after the first `count` (>= 1) of the
    // characters the last read returned, `code_points` theirs: its state after the last of them,
    // and its snapshot, the state in which the last one's read began.
    void (*after_read)(void* udata, const uint32_t* code_points, size_t count);

    // --- the target side

    // Whether the writer may write blocks from the state its private data is in (the first
    // character of a stream, which may bring a mark, is the writer's).
    bool (*target_ready)(const void* udata);
    // Writes code points from the first (count <= BLOCK_CHARACTERS) while the codec has each and
    // its bytes, with the shift it needs, fit the `room` bytes at `out`. Returns how many, their
    // bytes in *written, and writes no byte past those; the private data and its snapshot are
    // left as the writer leaves them after those characters.
    size_t (*write)(void* udata, const uint32_t* code_points, size_t count, unsigned char* out,
                    size_t room, size_t* written);
};

#endif  // ICV_GENERIC_ICONV_BLOCK_CODEC_H

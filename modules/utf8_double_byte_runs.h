// SPDX-License-Identifier: LGPL-2.1-or-later
// UTF-8 to a double-byte codec whose single bytes are ASCII (EUC-KR, CP949, JOHAB), converted a
// run at a time: the one- to three-byte sequences of the characters the codec has, each written
// from the codec's direct table of codes (encodings/double_byte_blocks.h), the one its block
// writer writes from, so that the run and the block path cannot differ on a character. The run
// stops before anything that takes a decision of the per-character loop: the start of the
// stream (where a mark is dropped), NUL, a character the codec lacks (U+FEFF, noncharacters
// and everything past the BMP among them), ill-formed or cut-off input, or a character whose
// bytes do not fit. The target has no state; the reader's is left as the loop leaves it.
//
// Where the kernel in use has a UTF-8 reader (kernels/utf8_reader.h), blocks of the input are
// read into UCS-2 code units with it and written from the table (by the kernel's writer,
// kernels/code_table_writer.h, where it has one), and the units taken are counted back into
// the bytes they were read from. Where it stops, and with the kernels that
// have no reader, the loop below reads and writes one character at a time.
#ifndef ICV_MODULES_UTF8_DOUBLE_BYTE_RUNS_H
#define ICV_MODULES_UTF8_DOUBLE_BYTE_RUNS_H

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encodings/UTF-8.h"
#include "encodings/double_byte_blocks.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/generic_iconv.h"
#include "kernels/code_table_writer.h"
#include "kernels/kernel.h"
#include "kernels/utf8_reader.h"
#include "modules/utf8_short_sequences.h"

template <const double_byte_tables& Tables>
struct utf8_double_byte_runs {
    static constexpr bool available = true;

    // Bytes per block: the first of a call is short, and each block taken whole doubles the
    // next, so that a run that ends early reads little ahead of it. Below least_for_blocks of
    // input a call goes one character at a time.
    static constexpr size_t first_block_bytes = 64;
    static constexpr size_t block_bytes = 4096;
    static constexpr size_t least_for_blocks = 64;

    // Writes the first of `count` UCS-2LE units at `units` while the codec has each and its
    // bytes fit the `room` at `out`; returns how many, their bytes in *written. Each character
    // is stored as two bytes (in memory order, little-endian): the second of a single byte is
    // overwritten by the next character, and after the last one the byte it covered is put
    // back, so that no byte past those written is changed.
    static size_t write_units(const unsigned char* units, size_t count, unsigned char* out,
                              size_t room, size_t* written) {
        static_assert(std::endian::native == std::endian::little, "the lead byte stored first");
        size_t at = 0;
        size_t n = 0;
        unsigned char covered = 0;  // the byte after the last character, before its store
        bool single = false;        // whether the last character was one byte
        for (; n < count && room - at >= 2; ++n) {
            const uint32_t unit = units[2 * n] | (uint32_t{units[2 * n + 1]} << 8);
            const uint32_t code = Tables.code[unit];
            if (code == 0) break;
            // A code of two bytes is 0x100 or above; its lead byte is stored first. The two
            // cases differ by a shift, not a branch, which text of Hangul between spaces would
            // mistake often.
            const uint32_t two = (code + 0xFF00) >> 16;
            const auto bytes = static_cast<uint16_t>((code * 0x10001u) >> (8 * two));
            covered = out[at + 1];
            std::memcpy(out + at, &bytes, 2);
            single = two == 0;
            at += 1 + two;
        }
        if (single) out[at] = covered;
        // In the last byte of the room only a single byte fits.
        if (n < count && room - at == 1) {
            const uint32_t unit = units[2 * n] | (uint32_t{units[2 * n + 1]} << 8);
            const uint32_t code = Tables.code[unit];
            if (code - 1 < 0x7F) {
                out[at++] = static_cast<unsigned char>(code);
                ++n;
            }
        }
        *written = at;
        return n;
    }

    // Blocks while the reader and the writer take them whole; at the first unit either leaves,
    // the characters before it are done and `in` and `out` stand on it.
    static void convert_blocks(icv::kernels::utf8_reader read,
                               icv::kernels::code_table_writer write_codes,
                               const unsigned char*& in, const unsigned char* in_end,
                               unsigned char*& out, const unsigned char* out_end) {
        unsigned char units[2 * block_bytes];
        size_t block_len = first_block_bytes;
        while (in != in_end && out != out_end) {
            const size_t len = std::min(static_cast<size_t>(in_end - in), block_len);
            block_len = std::min(2 * block_len, block_bytes);
            const icv::kernels::utf8_result block = read({in, len, units});
            if (block.units == 0) return;
            // The kernel's writer takes groups of units while they fit, the loop the rest. (The
            // codes follow the table of code points, which are the two bytes it may read first.)
            icv::kernels::code_table_result vector = {0, 0};
            if (write_codes != nullptr)
                vector = write_codes({units, block.units, Tables.code, out,
                                      static_cast<size_t>(out_end - out)});
            out += vector.written;
            size_t written = 0;
            const size_t taken =
                vector.units + write_units(units + 2 * vector.units, block.units - vector.units,
                                           out, static_cast<size_t>(out_end - out), &written);
            out += written;
            if (taken != block.units) {
                in += icv::kernels::utf8_bytes_of_units(in, taken);
                return;
            }
            // The block's end may cut off a sequence of up to three bytes: it begins the next
            // block. The reader stopped on anything else, or at the end of the input.
            const bool input_end = len == static_cast<size_t>(in_end - in);
            in += block.consumed;
            if (input_end || len - block.consumed >= 3) return;
        }
    }

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        // At the start of the stream a mark is dropped: leave the first character to the reader.
        if (!unicode_stream_begun(st->from_enc_udata)) return false;

        const auto* const in_start = reinterpret_cast<const unsigned char*>(*inbuf);
        const unsigned char* const in_end = in_start + *inbytesleft;
        auto* const out_start = reinterpret_cast<unsigned char*>(*outbuf);
        unsigned char* const out_end = out_start + *outbytesleft;
        const unsigned char* in = in_start;
        unsigned char* out = out_start;
        if (*inbytesleft >= least_for_blocks) {
            const icv::kernels::kernel& kernel = icv::kernels::active(*inbytesleft);
            if (const icv::kernels::utf8_reader read = icv::kernels::utf8_reader_of(kernel))
                convert_blocks(read, icv::kernels::code_table_writer_of(kernel), in, in_end, out,
                               out_end);
        }

        while (in != in_end) {
            size_t len = 0;
            const uint32_t cp = read_utf8_up_to_three_bytes(in, in_end, &len);
            if (len == 0) break;
            const uint32_t code = Tables.code[cp];  // 0 for NUL and what the codec lacks
            if (code == 0) break;
            const size_t two = code > 0xFF ? 1 : 0;
            if (static_cast<size_t>(out_end - out) < 1 + two) break;
            if (two) *out++ = static_cast<unsigned char>(code >> 8);
            *out++ = static_cast<unsigned char>(code);
            in += len;
        }

        const size_t consumed = static_cast<size_t>(in - in_start);
        if (consumed == 0) return false;
        unicode_stream_after_characters(st->from_enc_udata);
        st->raw_len = 0;  // as the loop leaves it after each character
        const size_t written = static_cast<size_t>(out - out_start);
        *inbuf += consumed;
        *inbytesleft -= consumed;
        *outbuf += written;
        *outbytesleft -= written;
        return *inbytesleft == 0 || *outbytesleft == 0;
    }
};

#endif  // ICV_MODULES_UTF8_DOUBLE_BYTE_RUNS_H

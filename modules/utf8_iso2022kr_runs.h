// SPDX-License-Identifier: LGPL-2.1-or-later
// The common case of UTF-8 to ISO-2022-KR, converted a run at a time: ASCII and the two- and
// three-byte sequences of KS X 1001 characters, with the shift bytes they need, and under the
// default policy the "?" for a character the codec lacks, exactly as the per-character loop
// would write them. Each code point is looked up in the table of the UCS-2LE pair
// (kernels/run_tables.h), so the two pairs cannot differ on a character. The run
// stops before anything else that takes a decision of that loop: the start of the stream
// (where a mark is dropped), the first Korean character before the designator, NUL, U+FEFF,
// noncharacters and surrogates, a four-byte sequence, ill-formed or cut-off input, a
// character the codec lacks under another policy, or a character whose bytes might not fit.
// The reader's and the writer's states and their snapshots are left as the loop leaves them.
//
// In bulk, a kernel with the UTF-8 directions (kernels/utf8_directions.h) converts the run in
// one call. Where the kernel in use (kernels/kernel.h) has a UTF-8 reader instead
// (kernels/utf8_reader.h), it does the work in blocks: its reader turns a block into UCS-2 code
// units, its encode writes them as the UCS-2LE pair does, and the units it took are counted
// back into the bytes they were read from. Where either stops, and with the other kernels
// throughout, the loop below converts one character at a time.
#ifndef ICV_MODULES_UTF8_ISO2022KR_RUNS_H
#define ICV_MODULES_UTF8_ISO2022KR_RUNS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "encodings/ISO2022-KR.h"
#include "encodings/UTF-8.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/generic_iconv.h"
#include "kernels/kernel.h"
#include "kernels/run_tables.h"
#include "kernels/utf8_directions.h"
#include "kernels/utf8_reader.h"
#include "modules/utf8_short_sequences.h"

struct utf8_iso2022kr_runs {
    static constexpr bool available = true;

    // Where the block conversion leaves off, for the loop to go on from.
    struct cursor {
        const unsigned char* in;
        unsigned char* out;
        unsigned shift;
        unsigned shift_before_last;
        size_t unmappable;  // input bytes written as "?"
    };

    // Bytes per block: the first of a call is short, and each block taken whole doubles the
    // next, so that a run that ends early (text where the loop decides often) reads little
    // ahead of it. Below least_for_blocks of input a call goes one character at a time.
    static constexpr size_t first_block_bytes = 64;
    static constexpr size_t block_bytes = 512;
    static constexpr size_t least_for_blocks = 64;

    // The input bytes of the characters written as "?" among the first `units` of a block.
    static size_t unmappable_bytes(const unsigned char* units, size_t count) {
        size_t bytes = 0;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t unit = units[2 * i] | (uint32_t{units[2 * i + 1]} << 8);
            if (icv::kernels::ucs2le_iso2022kr_run_code.code[unit] == icv::kernels::RUN_UNMAPPABLE)
                bytes += unit < 0x800 ? 2 : 3;
        }
        return bytes;
    }

    // Blocks while the reader and the encoder take them whole; at the first unit either leaves,
    // the characters before it are done and the cursor stands on it.
    static void convert_blocks(cursor& c, const unsigned char* in_end, const unsigned char* out_end,
                               unsigned designated, bool question_marks) {
        const icv::kernels::kernel& kernel =
            icv::kernels::active(static_cast<size_t>(in_end - c.in));
        if (const icv::kernels::utf8_encoder encode =
                icv::kernels::utf8_directions_of(kernel).encode) {
            const icv::kernels::utf8_encode_result run =
                encode({c.in, static_cast<size_t>(in_end - c.in), c.out,
                        static_cast<size_t>(out_end - c.out), c.shift, designated, question_marks});
            if (run.consumed == 0) return;
            c.in += run.consumed;
            c.out += run.written;
            c.shift = run.shifted_out;
            c.shift_before_last = run.shifted_out_before;
            c.unmappable += run.replaced_bytes;
            return;
        }
        const icv::kernels::utf8_reader read = icv::kernels::utf8_reader_of(kernel);
        if (read == nullptr) return;
        unsigned char units[2 * block_bytes];
        size_t block_len = first_block_bytes;
        while (c.in != in_end && c.out != out_end) {
            const size_t len = std::min(static_cast<size_t>(in_end - c.in), block_len);
            block_len = std::min(2 * block_len, block_bytes);
            const icv::kernels::utf8_result block = read({c.in, len, units});
            if (block.units == 0) return;
            const icv::kernels::encode_job job = {units,
                                                  block.units,
                                                  c.out,
                                                  static_cast<size_t>(out_end - c.out),
                                                  c.shift,
                                                  designated,
                                                  question_marks};
            const icv::kernels::encode_result run = kernel.encode(job);
            if (run.units != 0) {
                c.shift_before_last = run.shifted_out_before;
                c.shift = run.shifted_out;
                c.out += run.written;
                if (run.replaced != 0) c.unmappable += unmappable_bytes(units, run.units);
            }
            if (run.units != block.units) {
                c.in += icv::kernels::utf8_bytes_of_units(c.in, run.units);
                return;
            }
            // The block's end may cut off a sequence of up to three bytes: it begins the next
            // block. The reader stopped on anything else, or at the end of the input.
            const bool input_end = len == static_cast<size_t>(in_end - c.in);
            c.in += block.consumed;
            if (input_end || len - block.consumed >= 3) return;
        }
    }

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        // At the start of the stream a mark is dropped: leave the first character to the reader.
        if (!unicode_stream_begun(st->from_enc_udata)) return false;
        const bool designated = iso2022kr_writer_designated(st->to_enc_udata);
        const bool question_marks = non_id_becomes_replacement(st);

        const auto* const in_start = reinterpret_cast<const unsigned char*>(*inbuf);
        const unsigned char* const in_end = in_start + *inbytesleft;
        auto* const out_start = reinterpret_cast<unsigned char*>(*outbuf);
        unsigned char* const out_end = out_start + *outbytesleft;
        const unsigned initial_shift = iso2022kr_writer_shift(st->to_enc_udata);
        cursor blocks = {in_start, out_start, initial_shift, initial_shift, 0};
        if (*inbytesleft >= least_for_blocks)
            convert_blocks(blocks, in_end, out_end, designated ? 1 : 0, question_marks);
        const unsigned char* in = blocks.in;
        unsigned char* out = blocks.out;
        unsigned shift = blocks.shift;
        unsigned shift_before_last = blocks.shift_before_last;
        size_t unmappable = blocks.unmappable;

        while (in != in_end) {
            // While three more bytes surely fit: one, two and three-byte sequences of
            // characters the codec has (the Hangul syllables among them), shift bytes written
            // as the character needs them; no room check per character.
            while (in_end - in >= 3 && out_end - out >= 3) {
                const uint32_t b0 = in[0];
                uint32_t cp;
                size_t len;
                if (b0 < 0x80) {
                    cp = b0;
                    len = 1;
                } else if ((b0 & 0xF0) == 0xE0 && (in[1] & 0xC0) == 0x80 && (in[2] & 0xC0) == 0x80) {
                    cp = (b0 & 0x0Fu) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu);
                    if (cp < 0x800) break;  // overlong: illegal
                    len = 3;
                } else if (b0 >= 0xC2 && b0 <= 0xDF && (in[1] & 0xC0) == 0x80) {
                    cp = (b0 & 0x1Fu) << 6 | (in[1] & 0x3Fu);
                    len = 2;
                } else {
                    break;
                }
                const uint32_t code = icv::kernels::ucs2le_iso2022kr_run_code.code[cp];  // surrogates: 0
                if (code - 1 >= icv::kernels::RUN_UNMAPPABLE - 1) break;  // 0 or icv::kernels::RUN_UNMAPPABLE: below
                if ((code & 0xFF) != 0) {
                    if (!designated) break;
                    if (shift == 0) *out++ = ISO2022KR_SO;
                    out[0] = static_cast<unsigned char>(code >> 8);
                    out[1] = static_cast<unsigned char>(code);
                    out += 2;
                    shift_before_last = shift;
                    shift = 1;
                } else {
                    if (shift != 0) *out++ = ISO2022KR_SI;
                    *out++ = static_cast<unsigned char>(code >> 8);
                    shift_before_last = shift;
                    shift = 0;
                }
                in += len;
            }
            if (in == in_end) break;
            // One character the way above does not take, or near the end of the room.
            size_t len = 0;
            const uint32_t cp = read_utf8_up_to_three_bytes(in, in_end, &len);
            if (len == 0 || cp >= 0x10000) break;
            uint32_t code = icv::kernels::ucs2le_iso2022kr_run_code.code[cp];
            if (code == 0) break;  // NUL, U+FEFF, a noncharacter: the loop decides
            const bool lacking = code == icv::kernels::RUN_UNMAPPABLE;
            if (lacking) {
                if (!question_marks) break;
                code = icv::kernels::RUN_QUESTION_MARK;
            }
            const unsigned double_byte = (code & 0xFF) != 0 ? 1 : 0;
            if (double_byte && !designated) break;
            const size_t need = (double_byte != shift ? 1 : 0) + 1 + double_byte;
            if (static_cast<size_t>(out_end - out) < need) break;
            if (lacking) unmappable += len;  // counted only once it is written
            if (double_byte != shift) *out++ = double_byte ? ISO2022KR_SO : ISO2022KR_SI;
            *out++ = static_cast<unsigned char>(code >> 8);
            if (double_byte) *out++ = static_cast<unsigned char>(code);
            shift_before_last = shift;
            shift = double_byte;
            in += len;
        }

        const size_t consumed = static_cast<size_t>(in - in_start);
        if (consumed == 0) return false;
        unicode_stream_after_characters(st->from_enc_udata);
        iso2022kr_writer_after_characters(st->to_enc_udata, shift_before_last, shift);
        st->non_id_count += unmappable;
        st->raw_len = 0;  // as the loop leaves it after each character
        const size_t written = static_cast<size_t>(out - out_start);
        *inbuf += consumed;
        *inbytesleft -= consumed;
        *outbuf += written;
        *outbytesleft -= written;
        return *inbytesleft == 0 || *outbytesleft == 0;
    }
};

#endif  // ICV_MODULES_UTF8_ISO2022KR_RUNS_H

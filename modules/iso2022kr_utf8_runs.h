// SPDX-License-Identifier: LGPL-2.1-or-later
// The common case of ISO-2022-KR to UTF-8, converted a run at a time: the reader's side is
// modules/iso2022kr_source_runs.h; here, what the run writes: ASCII as itself, a KS X 1001
// character as the two or three bytes of its code point (the table of the UCS-2LE pair's
// kernels gives it), exactly as the UTF-8 writer writes them (its table ucs2_utf8). The UTF-8
// writer has no state. In bulk, a kernel with the UTF-8 directions (kernels/utf8_directions.h)
// writes the UTF-8 in one pass; with the others, the kernel in use (kernels/kernel.h) reads a
// block to UCS-2, which is then written as UTF-8. plain() and pairs() take the rest, where the
// room is short.
#ifndef ICV_MODULES_ISO2022KR_UTF8_RUNS_H
#define ICV_MODULES_ISO2022KR_UTF8_RUNS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encodings/ISO2022-KR.h"
#include "encodings/UTF-8.h"
#include "generic_iconv/generic_iconv.h"
#include "kernels/kernel.h"
#include "kernels/run_tables.h"
#include "kernels/utf8_directions.h"
#include "modules/iso2022kr_source_runs.h"

struct iso2022kr_utf8_writer {
    static constexpr size_t least_bytes = 1;

    static bool ready(const iconv_state*) { return true; }

    static size_t plain(const unsigned char*& in, const unsigned char* in_end, unsigned char*& out,
                        const unsigned char* out_end) {
        const unsigned char* const start = in;
        const size_t room = static_cast<size_t>(out_end - out);
        const unsigned char* const end = static_cast<size_t>(in_end - in) < room ? in_end : in + room;
        while (in != end && iso2022kr_plain_byte(*in)) *out++ = *in++;
        return static_cast<size_t>(in - start);
    }

    // A block of at most a third of the room in characters, so that its UTF-8 always fits. The
    // UTF-8 goes through a buffer of its own, where each character is stored as four bytes
    // whatever its length: the caller's room past what is written stays as it was.
    static iso2022kr_bulk_result bulk(const unsigned char*& in, const unsigned char* in_end,
                                      unsigned char*& out, const unsigned char* out_end,
                                      bool& mode) {
        static_assert(std::endian::native == std::endian::little, "the four bytes stored in order");
        constexpr size_t block = 512;  // characters
        unsigned char ucs2[2 * block];
        unsigned char staged[3 * block + 4];
        iso2022kr_bulk_result result{0, in, mode, mode};
        const icv::kernels::kernel& kernel = icv::kernels::active(static_cast<size_t>(in_end - in));
        if (const icv::kernels::utf8_decoder decode =
                icv::kernels::utf8_directions_of(kernel).decode) {
            const icv::kernels::decode_result run =
                decode({in, static_cast<size_t>(in_end - in), out,
                        static_cast<size_t>(out_end - out), mode ? 1u : 0u});
            if (run.consumed == 0) return result;
            result.characters = run.previous ? 2 : 1;  // one, or more than one
            result.before_last_mode = run.previous ? run.previous_shifted_out != 0 : mode;
            result.last_mode = run.shifted_out != 0;
            in += run.consumed;
            out += run.written;
            result.end = in;
            mode = result.last_mode;
            return result;
        }
        for (;;) {
            const size_t room = static_cast<size_t>(out_end - out) / 3;
            const size_t units = room < block ? room : block;
            if (units == 0) break;
            const icv::kernels::decode_job job = {in, static_cast<size_t>(in_end - in), ucs2,
                                                  2 * units, result.last_mode ? 1u : 0u};
            const icv::kernels::decode_result run = kernel.decode(job);
            if (run.consumed == 0) break;
            result.before_last_mode = run.previous ? run.previous_shifted_out != 0 : result.last_mode;
            result.last_mode = run.shifted_out != 0;
            result.characters += run.written / 2;
            in += run.consumed;
            result.end = in;
            size_t at = 0;
            for (size_t i = 0; i < run.written; i += 2) {
                const uint32_t utf8 = ucs2_utf8.bytes[ucs2[i] | (uint32_t{ucs2[i + 1]} << 8)];
                std::memcpy(staged + at, &utf8, 4);
                at += utf8 >> 24;
            }
            std::memcpy(out, staged, at);
            out += at;
        }
        mode = result.last_mode;
        return result;
    }

    static size_t pairs(const unsigned char*& in, const unsigned char* in_end, unsigned char*& out,
                        const unsigned char* out_end) {
        const unsigned char* const start = in;
        while (in_end - in >= 2) {
            const uint32_t cp =
                icv::kernels::iso2022kr_ucs2le_pair.code_point[icv::kernels::pair_word(in)];
            if (cp == 0) break;  // no character, or not a pair: the reader decides
            const uint32_t utf8 = ucs2_utf8.bytes[cp];
            const size_t length = utf8 >> 24;
            if (static_cast<size_t>(out_end - out) < length) break;
            for (size_t k = 0; k < length; ++k) out[k] = static_cast<unsigned char>(utf8 >> (8 * k));
            out += length;
            in += 2;
        }
        return static_cast<size_t>(in - start) / 2;
    }
};

struct iso2022kr_utf8_runs : iso2022kr_source_runs<iso2022kr_utf8_writer> {};

#endif  // ICV_MODULES_ISO2022KR_UTF8_RUNS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The common case of UCS-2 or UTF-16, in either byte order, to ISO-2022-KR, converted a run at a
// time: ASCII and KS X 1001 characters, with the shift bytes they need, and under the default
// policy the "?" for a character the codec lacks, exactly as the per-character loop would write
// them. The run stops before anything else that takes a decision of that loop: the first Korean
// character before the designator, NUL (its treatment depends on the one-shot rules), a unit
// the reader decides on (UCS-2's byte-order mark, its noncharacters and surrogates, UTF-16's
// lone surrogates), a character the codec lacks under another policy, a cut-off code unit, or a
// character whose bytes might not fit.
//
// The bulk is the work of the kernel in use (kernels/kernel.h), scalar or vector, in the code
// units' byte order. The kernel takes UCS-2's characters; what UTF-16 reads otherwise (a
// surrogate pair is a character above U+FFFF, U+FEFF after the start is a character, and so are
// U+FFFE and U+FFFF), all characters ISO-2022-KR lacks, the run writes as "?" under the default
// policy between the kernel's stretches, counted by the bytes each one took. The writer's state
// and its snapshot are left as the loop leaves them: the snapshot is the state before the last
// character written.
//
// The source's side is the Reader: order, the byte order of its units; ready(st), whether the
// run may read now (the first read of a stream is the reader's own: it fixes the byte order, or
// drops a mark); after_characters(st), which leaves the reader as it is after characters read;
// utf16, whether it reads UTF-16. (The file is named after no pair of codecs: the build takes
// modules/<from>_<to>_runs.h, after the codecs' prefixes, for that pair's fast path.)
#ifndef ICV_MODULES_CODE_UNITS_ISO2022KR_RUNS_H
#define ICV_MODULES_CODE_UNITS_ISO2022KR_RUNS_H

#include <cstddef>
#include <cstdint>

#include "encodings/ISO2022-KR.h"
#include "encodings/UCS-2.h"
#include "encodings/UTF-16.h"
#include "generic_iconv/generic_iconv.h"
#include "kernels/kernel.h"

template <icv::kernels::unit_order Order>
struct ucs2_reader {
    static constexpr icv::kernels::unit_order order = Order;
    static constexpr bool utf16 = false;
    static bool ready(const iconv_state* st) {
        return unicode_byte_order_assigned(st->from_enc_udata);
    }
    static void after_characters(iconv_state*) {}  // UCS-2's reader keeps no snapshot
};

template <icv::kernels::unit_order Order>
struct utf16_reader {
    static constexpr icv::kernels::unit_order order = Order;
    static constexpr bool utf16 = true;
    static bool ready(const iconv_state* st) { return unicode_stream_begun(st->from_enc_udata); }
    static void after_characters(iconv_state* st) {
        unicode_stream_after_characters(st->from_enc_udata);
    }
};

template <class Reader>
struct code_units_iso2022kr_runs {
    static constexpr bool available = true;
    static constexpr icv::kernels::unit_order order = Reader::order;

    // Where the run stands, between the kernel's stretches.
    struct cursor {
        const unsigned char* in;
        const unsigned char* in_end;
        unsigned char* out;
        unsigned char* out_end;
        unsigned shift;
        unsigned shift_before_last;
        size_t unmappable;  // input bytes written as "?"
    };

    static uint32_t unit_at(const unsigned char* in) {
        return order == icv::kernels::unit_order::little ? in[0] | (uint32_t{in[1]} << 8)
                                                         : (uint32_t{in[0]} << 8) | in[1];
    }

    // The bytes of the UTF-16 character at the cursor that the kernel leaves and ISO-2022-KR
    // lacks (U+FEFF, U+FFFE, U+FFFF, a surrogate pair); 0 for any other.
    static size_t utf16_lacking(const cursor& c) {
        const uint32_t unit = unit_at(c.in);
        if (unit >= 0xFFFE || unit == UCS_BYTE_ORDER_MARK) return 2;
        if (unit < UTF16_HIGH_SURROGATE_FIRST || unit >= UTF16_LOW_SURROGATE_FIRST ||
            c.in_end - c.in < 4)
            return 0;
        const uint32_t low = unit_at(c.in + 2);
        return low >= UTF16_LOW_SURROGATE_FIRST && low <= UTF16_LOW_SURROGATE_LAST ? 4 : 0;
    }

    // Writes "?" for such a character at the cursor, as the loop would, when it fits; false for
    // anything else.
    static bool put_utf16_question_mark(cursor& c) {
        const size_t lacking = utf16_lacking(c);
        const size_t need = 1 + c.shift;  // SI first when shifted out
        if (lacking == 0 || static_cast<size_t>(c.out_end - c.out) < need) return false;
        if (c.shift != 0) *c.out++ = ISO2022KR_SI;
        *c.out++ = '?';
        c.shift_before_last = c.shift;
        c.shift = 0;
        c.in += lacking;
        c.unmappable += lacking;
        return true;
    }

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        if (!Reader::ready(st)) return false;
        // Before the designator the first Korean character goes the ordinary way, which
        // writes it; ASCII runs on.
        const unsigned designated = iso2022kr_writer_designated(st->to_enc_udata) ? 1 : 0;
        // Characters the codec lacks become "?" here only when nothing else would be done
        // with them (generic_iconv.h).
        const bool question_marks = non_id_becomes_replacement(st);
        const auto* const in_start = reinterpret_cast<const unsigned char*>(*inbuf);
        auto* const out_start = reinterpret_cast<unsigned char*>(*outbuf);
        const unsigned initial_shift = iso2022kr_writer_shift(st->to_enc_udata);
        cursor c = {in_start,  in_start + *inbytesleft, out_start, out_start + *outbytesleft,
                    initial_shift, initial_shift, 0};
        const icv::kernels::kernel& kernel = icv::kernels::active(*inbytesleft);
        for (;;) {
            const icv::kernels::encode_job job = {c.in,
                                                  static_cast<size_t>(c.in_end - c.in) / 2,
                                                  c.out,
                                                  static_cast<size_t>(c.out_end - c.out),
                                                  c.shift,
                                                  designated,
                                                  question_marks,
                                                  order};
            const icv::kernels::encode_result run = kernel.encode(job);
            if (run.units != 0) {
                c.in += 2 * run.units;
                c.out += run.written;
                c.shift_before_last = run.shifted_out_before;
                c.shift = run.shifted_out;
                c.unmappable += 2 * run.replaced;  // counted by the bytes each one took
            }
            if constexpr (!Reader::utf16) break;
            if (c.in_end - c.in < 2 || !question_marks || !put_utf16_question_mark(c)) break;
        }

        const size_t consumed = static_cast<size_t>(c.in - in_start);
        if (consumed == 0) return false;
        Reader::after_characters(st);
        iso2022kr_writer_after_characters(st->to_enc_udata, c.shift_before_last, c.shift);
        st->non_id_count += c.unmappable;
        st->raw_len = 0;  // as the loop leaves it after each character
        const size_t written = static_cast<size_t>(c.out - out_start);
        *inbuf += consumed;
        *inbytesleft -= consumed;
        *outbuf += written;
        *outbytesleft -= written;
        return *inbytesleft == 0 || *outbytesleft == 0;
    }
};

#endif  // ICV_MODULES_CODE_UNITS_ISO2022KR_RUNS_H

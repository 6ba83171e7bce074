// The common case of UCS-2LE to ISO-2022-KR, converted a run at a time: ASCII and KS X 1001
// characters, with the shift bytes they need, and under the default policy the "?" for a
// character the codec lacks, exactly as the per-character loop would write them. The run stops
// before anything else that takes a decision of that loop: the first Korean character before
// the designator, NUL (its treatment depends on the one-shot rules), a byte-order mark, illegal
// input, a character the codec lacks under another policy, a cut-off code unit, or a character
// whose bytes might not fit.
//
// The bulk is the work of the kernel in use (kernels/kernel.h), scalar or vector. The writer's
// state and its snapshot are left as the loop leaves them: the snapshot is the state before the
// last character written.
#ifndef ICV_MODULES_UCS2LE_ISO2022KR_RUNS_H
#define ICV_MODULES_UCS2LE_ISO2022KR_RUNS_H

#include <cstddef>
#include <cstdint>

#include "encodings/ISO2022-KR.h"
#include "encodings/UCS-2.h"
#include "generic_iconv/generic_iconv.h"
#include "kernels/kernel.h"

struct ucs2le_iso2022kr_runs {
    static constexpr bool available = true;

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        // The first read of a stream assigns the byte order: leave it to the reader.
        if (!unicode_byte_order_assigned(st->from_enc_udata)) return false;
        // Before the designator the first Korean character goes the ordinary way, which
        // writes it; ASCII runs on.
        const unsigned designated = iso2022kr_writer_designated(st->to_enc_udata) ? 1 : 0;

        // Characters the codec lacks become "?" here only when nothing else would be done
        // with them (generic_iconv.h).
        const bool question_marks = non_id_becomes_replacement(st);
        const icv::kernels::encode_job job = {
            reinterpret_cast<const unsigned char*>(*inbuf), *inbytesleft / 2,
            reinterpret_cast<unsigned char*>(*outbuf),      *outbytesleft,
            iso2022kr_writer_shift(st->to_enc_udata),       designated,
            question_marks};
        const icv::kernels::encode_result run = icv::kernels::active(*inbytesleft).encode(job);

        const size_t consumed = 2 * run.units;
        if (consumed == 0) return false;
        iso2022kr_writer_after_characters(st->to_enc_udata, run.shifted_out_before,
                                          run.shifted_out);
        st->non_id_count += run.replaced * 2;  // counted by the bytes each one took
        st->raw_len = 0;  // as the loop leaves it after each character
        const size_t written = run.written;
        *inbuf += consumed;
        *inbytesleft -= consumed;
        *outbuf += written;
        *outbytesleft -= written;
        return *inbytesleft == 0 || *outbytesleft == 0;
    }
};

#endif  // ICV_MODULES_UCS2LE_ISO2022KR_RUNS_H

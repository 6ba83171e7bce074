// SPDX-License-Identifier: LGPL-2.1-or-later
// The common case of EUC-KR (or CP949) to ISO-2022-KR, converted a run at a time: ASCII, and the
// KS X 1001 characters in GR, which become their 7-bit bytes, with the shift bytes they need,
// and from CP949, under the default policy, "?" for an extension code ISO-2022-KR lacks, exactly
// as the per-character loop would write them. The run stops before anything else: the first
// Korean character before the designator, NUL, a byte that begins no character, a code with no
// character, a code cut off by the end of the input, a character the codec lacks under another
// policy, or a character whose bytes might not fit. The bulk is the work of the kernel in use
// (kernels/kernel.h), scalar or vector. EUC-KR and CP949 have no state; the writer's state and
// its snapshot are left as the loop leaves them.
#ifndef ICV_MODULES_EUCKR_ISO2022KR_RUNS_H
#define ICV_MODULES_EUCKR_ISO2022KR_RUNS_H

#include <cstddef>

#include "encodings/ISO2022-KR.h"
#include "generic_iconv/generic_iconv.h"
#include "kernels/euckr_kernels.h"
#include "kernels/kernel.h"

template <bool Cp949>
struct double_byte_iso2022kr_runs {
    static constexpr bool available = true;

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        const icv::kernels::euckr_encode_job job = {
            reinterpret_cast<const unsigned char*>(*inbuf),
            *inbytesleft,
            reinterpret_cast<unsigned char*>(*outbuf),
            *outbytesleft,
            iso2022kr_writer_shift(st->to_enc_udata),
            iso2022kr_writer_designated(st->to_enc_udata) ? 1u : 0u,
            // Characters the codec lacks become "?" here only when nothing else would be done
            // with them (generic_iconv.h).
            non_id_becomes_replacement(st),
            Cp949};
        const icv::kernels::encode_result run =
            icv::kernels::euckr_directions_of(icv::kernels::active(*inbytesleft)).from_euckr(job);

        const size_t consumed = run.units;
        if (consumed == 0) return false;
        iso2022kr_writer_after_characters(st->to_enc_udata, run.shifted_out_before,
                                          run.shifted_out);
        st->non_id_count += 2 * run.replaced;  // counted by the bytes each one took
        st->raw_len = 0;  // as the loop leaves it after each character
        const size_t written = run.written;
        *inbuf += consumed;
        *inbytesleft -= consumed;
        *outbuf += written;
        *outbytesleft -= written;
        return *inbytesleft == 0 || *outbytesleft == 0;
    }
};

struct euckr_iso2022kr_runs : double_byte_iso2022kr_runs<false> {};

#endif  // ICV_MODULES_EUCKR_ISO2022KR_RUNS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The common case of ISO-2022-KR to an encoding whose run is the work of the kernels
// (kernels/kernel.h): UCS-2 and UTF-16 in either byte order, EUC-KR and CP949. A run is ASCII
// while shifted in, KS X 1001 pairs while shifted out, and the shift bytes between them, exactly
// as the reader and the writer would take them one character at a time. The run stops before
// anything that takes a decision of the per-character loop: ESC (the designator is the
// reader's), NUL, a byte the state does not allow, a pair with no character (or one the kernel
// leaves to the writer), a pair cut off by the end of the input, or no room for the next
// character. Shift bytes count only with the character after them, as the reader consumes them:
// a run never ends just after one. The bulk is the work of the kernel in use, scalar or vector.
// The reader's state and its snapshot are left as the loop leaves them: the snapshot is the
// state in which the last character's read began.
//
// The target's side is the Writer: ready(st), whether the run may write now (the first write
// of a Unicode stream is the writer's own: it fixes the byte order); convert(kernel, job), the
// kernel's direction for it; after_characters(st), which leaves the writer as it is after
// characters written. The writers of UCS-2 and UTF-16 are here, EUC-KR's in
// modules/iso2022kr_euckr_runs.h.
#ifndef ICV_MODULES_ISO2022KR_KERNEL_RUNS_H
#define ICV_MODULES_ISO2022KR_KERNEL_RUNS_H

#include <cstddef>
#include <cstdint>

#include "encodings/ISO2022-KR.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/generic_iconv.h"
#include "kernels/kernel.h"

template <icv::kernels::unit_order Order>
struct ucs2_writer {
    static bool ready(const iconv_state* st) {
        return unicode_byte_order_assigned(st->to_enc_udata);
    }
    static icv::kernels::decode_result convert(const icv::kernels::kernel& k,
                                               icv::kernels::decode_job job) {
        job.order = Order;
        return k.decode(job);
    }
    static void after_characters(iconv_state*) {}  // UCS-2's writer keeps no snapshot
};

template <icv::kernels::unit_order Order>
struct utf16_writer : ucs2_writer<Order> {
    static bool ready(const iconv_state* st) { return unicode_stream_begun(st->to_enc_udata); }
    static void after_characters(iconv_state* st) {
        unicode_stream_after_characters(st->to_enc_udata);  // the snapshot is the state now
    }
};

template <class Writer>
struct iso2022kr_kernel_runs {
    static constexpr bool available = true;

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        if (!Writer::ready(st)) return false;
        // Only where the reader's parse state and shift state agree.
        const int boundary_mode = iso2022kr_reader_boundary_mode(st->from_enc_udata);
        if (boundary_mode < 0) return false;
        const bool shifted_out = boundary_mode == 1;
        const uint32_t states = iso2022kr_pack_state(st->from_enc_udata);

        const icv::kernels::decode_job job = {
            reinterpret_cast<const unsigned char*>(*inbuf), *inbytesleft,
            reinterpret_cast<unsigned char*>(*outbuf), *outbytesleft, shifted_out ? 1u : 0u};
        const icv::kernels::decode_result run =
            Writer::convert(icv::kernels::active(*inbytesleft), job);

        // Shift bytes after the last character stay for the reader, with that character's mode.
        const size_t consumed = run.consumed;
        if (consumed == 0) return false;
        // The last character's read began where the one before it ended, or where this run did.
        const uint32_t last_began =
            run.previous ? iso2022kr_reader_after_character(states, run.previous_shifted_out != 0)
                         : states;
        iso2022kr_set_state(st->from_enc_udata,
                            iso2022kr_reader_after_character(states, run.shifted_out != 0),
                            last_began);
        Writer::after_characters(st);
        st->raw_len = 0;  // as the loop leaves it after each character
        const size_t written = run.written;  // shifts write nothing
        *inbuf += consumed;
        *inbytesleft -= consumed;
        *outbuf += written;
        *outbytesleft -= written;
        return *inbytesleft == 0 || *outbytesleft == 0;
    }
};

#endif  // ICV_MODULES_ISO2022KR_KERNEL_RUNS_H

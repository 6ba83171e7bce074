// The common case of ISO-2022-KR to UCS-2LE, converted a run at a time: ASCII while shifted in,
// KS X 1001 pairs while shifted out, and the shift bytes between them, exactly as the reader
// and the writer would take them one character at a time. The run stops before anything that
// takes a decision of the per-character loop: ESC (the designator is the reader's), NUL, a
// byte the state does not allow, a pair with no character, a pair cut off by the end of the
// input, or no room for two more bytes. Shift bytes count only with the character after them,
// as the reader consumes them: a run never ends just after one. The bulk is the work of the
// kernel in use (kernels/kernel.h), scalar or vector. The reader's state and its snapshot are
// left as the loop leaves them: the snapshot is the state in which the last character's read
// began.
#ifndef ICV_MODULES_ISO2022KR_UCS2LE_RUNS_H
#define ICV_MODULES_ISO2022KR_UCS2LE_RUNS_H

#include <cstddef>
#include <cstdint>

#include "encodings/ISO2022-KR.h"
#include "encodings/UCS-2.h"
#include "generic_iconv/generic_iconv.h"
#include "kernels/kernel.h"

struct iso2022kr_ucs2le_runs {
    static constexpr bool available = true;

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        // The first write of a stream assigns the byte order: leave it to the writer.
        if (!unicode_byte_order_assigned(st->to_enc_udata)) return false;
        // Only where the reader's parse state and shift state agree.
        const int boundary_mode = iso2022kr_reader_boundary_mode(st->from_enc_udata);
        if (boundary_mode < 0) return false;
        const bool shifted_out = boundary_mode == 1;
        const uint32_t states = iso2022kr_pack_state(st->from_enc_udata);

        const icv::kernels::decode_job job = {
            reinterpret_cast<const unsigned char*>(*inbuf), *inbytesleft,
            reinterpret_cast<unsigned char*>(*outbuf), *outbytesleft, shifted_out ? 1u : 0u};
        const icv::kernels::decode_result run = icv::kernels::active(*inbytesleft).decode(job);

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
        st->raw_len = 0;  // as the loop leaves it after each character
        const size_t written = run.written;  // shifts write nothing
        *inbuf += consumed;
        *inbytesleft -= consumed;
        *outbuf += written;
        *outbytesleft -= written;
        return *inbytesleft == 0 || *outbytesleft == 0;
    }
};

#endif  // ICV_MODULES_ISO2022KR_UCS2LE_RUNS_H

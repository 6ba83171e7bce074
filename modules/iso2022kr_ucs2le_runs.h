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

    // The reader's state after a character read in the given mode.
    static iso2022kr_states boundary_states(iso2022kr_states states, bool shifted_out) {
        const unsigned mode_state = shifted_out ? G2 : G0;
        states._gstate = mode_state;
        states._recover_gstate = mode_state;
        states._shift_state = shifted_out ? 1 : 0;
        return states;
    }

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        // The first write of a stream assigns the byte order: leave it to the writer.
        if (static_cast<const unicode_udata*>(st->to_enc_udata)->setup == 0) return false;
        auto* ust = static_cast<iso2022kr_udata*>(st->from_enc_udata);
        const iso2022kr_states states = ust->curr_states;
        // Only where the parse state and the shift state agree, as the reader leaves them
        // between characters.
        const bool shifted_out = states._gstate == G2;
        if (!((states._gstate == G0 && states._shift_state == 0) ||
              (shifted_out && states._shift_state == 1)))
            return false;

        const icv::kernels::decode_job job = {
            reinterpret_cast<const unsigned char*>(*inbuf), *inbytesleft,
            reinterpret_cast<unsigned char*>(*outbuf), *outbytesleft, shifted_out ? 1u : 0u};
        const icv::kernels::decode_result run = icv::kernels::active(*inbytesleft).decode(job);

        // Shift bytes after the last character stay for the reader, with that character's mode.
        const size_t consumed = run.consumed;
        if (consumed == 0) return false;
        // The last character's read began where the one before it ended, or where this run did.
        ust->saved_states =
            run.previous ? boundary_states(states, run.previous_shifted_out != 0) : states;
        ust->curr_states = boundary_states(states, run.shifted_out != 0);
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

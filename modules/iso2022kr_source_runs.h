// SPDX-License-Identifier: LGPL-2.1-or-later
// The common case of ISO-2022-KR to an encoding whose run is plain C++ (the UCS-2LE pair's is
// the work of the kernels, kernels/kernel.h), converted a run at a time: ASCII while
// shifted in, KS X 1001 pairs while shifted out, and the shift bytes between them, exactly as
// the reader and the writer would take them one character at a time. The run stops before
// anything that takes a decision of the per-character loop: ESC (the designator is the
// reader's), NUL, a byte the state does not allow, a pair with no character, a pair cut off by
// the end of the input, or no room for the next character. Shift bytes count only with the
// character after them, as the reader consumes them: a run never ends just after one. The
// reader's state and its snapshot are left as the loop leaves them: the snapshot is the state
// in which the last character's read began.
//
// The target's side is the Writer: ready(st), whether the run may write now; plain() and
// pairs(), which convert a stretch of ASCII or of pairs into the room given and return the
// characters written; least_bytes, the fewest bytes a character takes. A Writer may also offer
// bulk(), which takes the stretches and the shift bytes between them in blocks as far as it
// goes, before plain() and pairs() do the rest.
#ifndef ICV_MODULES_ISO2022KR_SOURCE_RUNS_H
#define ICV_MODULES_ISO2022KR_SOURCE_RUNS_H

#include <cstddef>
#include <cstdint>

#include "encodings/ISO2022-KR.h"
#include "generic_iconv/generic_iconv.h"

// A byte that shifted in stands for itself: 0x01..0x7F but SO, SI and ESC.
inline bool iso2022kr_plain_byte(unsigned b) {
    return b - 1 < 0x7F && b != ISO2022KR_SO && b != ISO2022KR_SI && b != ISO2022KR_ESC;
}

// What bulk() did: the characters converted (or 2 for more than one, all the run asks), where
// the last one ends (bulk() leaves the input there, in its mode), its mode and that of the one
// before it.
struct iso2022kr_bulk_result {
    size_t characters;
    const unsigned char* end;
    bool last_mode;
    bool before_last_mode;
};

template <class Writer>
struct iso2022kr_source_runs {
    static constexpr bool available = true;

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        if (!Writer::ready(st)) return false;
        // Only where the reader's parse state and shift state agree.
        const int boundary_mode = iso2022kr_reader_boundary_mode(st->from_enc_udata);
        if (boundary_mode < 0) return false;
        const bool shifted_out = boundary_mode == 1;
        const uint32_t states = iso2022kr_pack_state(st->from_enc_udata);

        const auto* const in_start = reinterpret_cast<const unsigned char*>(*inbuf);
        const unsigned char* in = in_start;
        const unsigned char* const in_end = in + *inbytesleft;
        auto* const out_start = reinterpret_cast<unsigned char*>(*outbuf);
        unsigned char* out = out_start;
        unsigned char* const out_end = out + *outbytesleft;
        bool mode = shifted_out;          // at `in`, shift bytes read
        const unsigned char* done = in;   // after the last character converted
        bool done_mode = shifted_out;     // the mode there
        uint32_t last_began = states;  // the reader's state where the last character began

        if constexpr (requires { Writer::bulk; }) {
            const iso2022kr_bulk_result bulk = Writer::bulk(in, in_end, out, out_end, mode);
            if (bulk.characters != 0) {
                if (bulk.characters > 1)
                    last_began = iso2022kr_reader_after_character(states, bulk.before_last_mode);
                done = bulk.end;
                done_mode = bulk.last_mode;
            }
        }

        for (;;) {
            const size_t characters = mode ? Writer::pairs(in, in_end, out, out_end)
                                           : Writer::plain(in, in_end, out, out_end);
            if (characters != 0) {
                // The last began after the one before it, in this mode when that one is of
                // this stretch, else where the previous stretch ended, the shift bytes between
                // them included.
                const bool one_character = characters == 1;
                if (!one_character || done != in_start)
                    last_began = iso2022kr_reader_after_character(
                        states, one_character ? done_mode : mode);
                done = in;
                done_mode = mode;
            }
            if (in == in_end || out_end - out < static_cast<ptrdiff_t>(Writer::least_bytes)) break;
            const unsigned b = *in;
            if (b != ISO2022KR_SO && b != ISO2022KR_SI) break;
            mode = b == ISO2022KR_SO;
            ++in;
        }

        // Shift bytes after the last character stay for the reader, with that character's mode.
        const size_t consumed = static_cast<size_t>(done - in_start);
        if (consumed == 0) return false;
        iso2022kr_set_state(st->from_enc_udata,
                            iso2022kr_reader_after_character(states, done_mode), last_began);
        st->raw_len = 0;  // as the loop leaves it after each character
        const size_t written = static_cast<size_t>(out - out_start);  // shifts write nothing
        *inbuf += consumed;
        *inbytesleft -= consumed;
        *outbuf += written;
        *outbytesleft -= written;
        return *inbytesleft == 0 || *outbytesleft == 0;
    }
};

#endif  // ICV_MODULES_ISO2022KR_SOURCE_RUNS_H

// The common case of UCS-2LE to ISO-2022-KR, converted a run at a time: ASCII and KS X 1001
// characters, with the shift and designator bytes they need, exactly as the writer would put
// them. The run stops before anything that takes a decision of the per-character loop: NUL
// (its treatment depends on the one-shot rules), a byte-order mark, illegal input, a character
// the codec lacks, a cut-off code unit, or a character whose bytes do not fit.
#ifndef ICV_MODULES_UCS2LE_ISO2022KR_RUNS_H
#define ICV_MODULES_UCS2LE_ISO2022KR_RUNS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encodings/ISO2022-KR.h"
#include "encodings/UCS-2.h"
#include "encodings/ksx1001.h"
#include "generic_iconv/generic_iconv.h"

struct ucs2le_iso2022kr_runs {
    static constexpr bool available = true;

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        // The first read of a stream assigns the byte order: leave it to the reader.
        if (static_cast<const unicode_udata*>(st->from_enc_udata)->setup == 0) return false;
        auto* ust = static_cast<iso2022kr_udata*>(st->to_enc_udata);

        const auto* in = reinterpret_cast<const unsigned char*>(*inbuf);
        const unsigned char* const in_end = in + (*inbytesleft & ~size_t{1});
        auto* out = reinterpret_cast<unsigned char*>(*outbuf);
        unsigned char* const out_end = out + *outbytesleft;
        unsigned shift = ust->curr_states._shift_state;
        unsigned designated = ust->curr_states._designated;
        unsigned shift_before_last = shift;
        unsigned designated_before_last = designated;

        while (in != in_end) {
            const uint32_t c = in[0] | (static_cast<uint32_t>(in[1]) << 8);
            if (c - 1 < 0x7F) {  // 0x01..0x7F
                const size_t need = shift != 0 ? 2 : 1;
                if (static_cast<size_t>(out_end - out) < need) break;
                shift_before_last = shift;
                designated_before_last = designated;
                if (shift != 0) *out++ = ISO2022KR_SI;
                *out++ = static_cast<unsigned char>(c);
                shift = 0;
            } else {
                const uint32_t inc = c < 0x80 ? 0 : ksx1001_encode.inc[c];
                if (inc == 0) break;  // NUL, or not in the codec: mark, surrogate, unmappable
                const size_t need = (designated ? 0 : 4) + (shift != 1 ? 1 : 0) + 2;
                if (static_cast<size_t>(out_end - out) < need) break;
                shift_before_last = shift;
                designated_before_last = designated;
                if (!designated) {
                    std::memcpy(out, ISO2022KR_DESIGNATOR, sizeof(ISO2022KR_DESIGNATOR));
                    out += sizeof(ISO2022KR_DESIGNATOR);
                    designated = 1;
                }
                if (shift != 1) *out++ = ISO2022KR_SO;
                out[0] = static_cast<unsigned char>(inc >> 8);
                out[1] = static_cast<unsigned char>(inc);
                out += 2;
                shift = 1;
            }
            in += 2;
        }

        const size_t consumed = static_cast<size_t>(in - reinterpret_cast<const unsigned char*>(*inbuf));
        if (consumed == 0) return false;
        // As the loop leaves them: the writer's state, its snapshot from before the last
        // character, no raw-byte record.
        ust->saved_states = ust->curr_states;
        ust->saved_states._shift_state = shift_before_last;
        ust->saved_states._designated = designated_before_last;
        ust->curr_states._shift_state = shift;
        ust->curr_states._designated = designated;
        st->raw_len = 0;
        const size_t written = static_cast<size_t>(out - reinterpret_cast<unsigned char*>(*outbuf));
        *inbuf += consumed;
        *inbytesleft -= consumed;
        *outbuf += written;
        *outbytesleft -= written;
        return *inbytesleft == 0 || *outbytesleft == 0;
    }
};

#endif  // ICV_MODULES_UCS2LE_ISO2022KR_RUNS_H

// ISO-2022-KR (RFC 1557) over KS X 1001:1998 (encodings/ksx1001.h).
//
// The writer emits ASCII as single bytes while shifted in, and KS X 1001 characters as their
// two 7-bit bytes between shift-out (0x0E) and shift-in (0x0F). The designator ESC $ ) C goes
// once per stream, immediately before the first double-byte character (not at the start of the
// text or of a line): text without Korean gets neither designator nor shifts. Every code point
// below 0x80, line ends included, is written shifted in, so the writer always shifts in before
// a line end. Shift-in at the end of the stream is written by the flush. Code points outside the
// repertoire are reported by ucs4_to_iso2022kr_inc, never by the writer.
#ifndef ICV_ENCODINGS_ISO2022_KR_H
#define ICV_ENCODINGS_ISO2022_KR_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/icv_assert.h"
#include "generic_iconv/icv_export.h"

extern "C" {
ICV_EXPORT extern const encoding_desc iso2022kr_desc;
}

inline constexpr unsigned char ISO2022KR_SO = 0x0E;
inline constexpr unsigned char ISO2022KR_SI = 0x0F;
inline constexpr unsigned char ISO2022KR_ESC = 0x1B;
inline constexpr unsigned char ISO2022KR_DESIGNATOR[4] = {0x1B, 0x24, 0x29, 0x43};  // ESC $ ) C

// The reader's parse states.
enum iso2022kr_gstate : unsigned {
    G0 = 0,  // shifted in, at a character boundary
    G1 = 1,  // ESC seen, the rest of the designator expected
    G2 = 2,  // shifted out, at a character boundary
    G3 = 3,  // shifted out, first byte of a double-byte character seen
};

struct iso2022kr_states {
    unsigned _gstate : 4;          // reader: parse state
    unsigned _recover_gstate : 4;  // reader: boundary state an error returns to
    unsigned _shift_state : 4;     // 0: shifted in, 1: shifted out
    unsigned _designated : 8;      // writer: the designator has been written
};

static_assert(sizeof(iso2022kr_states) == 4, "the shift states are one 32-bit word");

struct iso2022kr_udata {
    iso2022kr_states curr_states;
    iso2022kr_states saved_states;  // snapshot taken before a character, put back on failure
};

inline int init_iso2022kr_udata(void** udata_ptr) {
    if (*udata_ptr == nullptr) {
        void* block = std::malloc(sizeof(iso2022kr_udata));
        if (block == nullptr) {
            errno = ENOMEM;
            return -1;
        }
        *udata_ptr = block;
    }
    auto* ust = static_cast<iso2022kr_udata*>(*udata_ptr);
    ust->curr_states = iso2022kr_states{};
    return 1;
}

inline void save_iso2022kr_udata(void* udata) {
    auto* ust = static_cast<iso2022kr_udata*>(udata);
    ust->saved_states = ust->curr_states;
}

inline void restore_iso2022kr_udata(void* udata) {
    auto* ust = static_cast<iso2022kr_udata*>(udata);
    ust->curr_states = ust->saved_states;
}

// Writes one internal code with whatever designator and shift it needs. The whole sequence
// (at most 7 bytes) is assembled first, so a character is written whole or not at all.
inline int output_iso2022kr_char(iconv_state* st, uint32_t inc, char* outbuf,
                                 size_t outbytesleft) {
    auto* ust = static_cast<iso2022kr_udata*>(st->to_enc_udata);
    const unsigned lead = (inc >> 8) & 0xFF;
    const unsigned low = inc & 0xFF;
    const iso2022kr_states curr = ust->curr_states;

    unsigned char sequence[7];
    size_t len = 0;
    unsigned shift_state = 0;
    unsigned designated = curr._designated;
    if (lead == 0) {
        if (curr._shift_state != 0) sequence[len++] = ISO2022KR_SI;
        sequence[len++] = static_cast<unsigned char>(low);
    } else {
        if (curr._designated == 0) {
            std::memcpy(sequence, ISO2022KR_DESIGNATOR, sizeof(ISO2022KR_DESIGNATOR));
            len = sizeof(ISO2022KR_DESIGNATOR);
            designated = 1;
        }
        if (curr._shift_state != 1) sequence[len++] = ISO2022KR_SO;
        sequence[len++] = static_cast<unsigned char>(lead);
        sequence[len++] = static_cast<unsigned char>(low);
        shift_state = 1;
    }
    if (len > outbytesleft) {
        st->_errno = E2BIG;
        return 0;
    }
    ust->curr_states._shift_state = shift_state;
    ust->curr_states._designated = designated;
    std::memcpy(outbuf, sequence, len);
    return static_cast<int>(len);
}

// Returns the output to the shifted-in state at the end of a stream.
inline int reset_iso2022kr_shift_state(iconv_state* st, char* outbuf, size_t outbytesleft) {
    auto* ust = static_cast<iso2022kr_udata*>(st->to_enc_udata);
    ICV_ASSERT(ust);
    if (st->_errno != 0 || ust->curr_states._shift_state == 0) return 0;
    if (outbytesleft == 0) {
        st->_errno = E2BIG;
        return 0;
    }
    outbuf[0] = static_cast<char>(ISO2022KR_SI);
    ust->curr_states._shift_state = 0;
    return 1;
}

#endif  // ICV_ENCODINGS_ISO2022_KR_H

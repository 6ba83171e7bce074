// SPDX-License-Identifier: LGPL-2.1-or-later
// One UTF-8 sequence of one to three bytes, for the fast paths from UTF-8 that read a character
// at a time where their blocks stop (modules/utf8_iso2022kr_runs.h,
// modules/utf8_double_byte_runs.h).
#ifndef ICV_MODULES_UTF8_SHORT_SEQUENCES_H
#define ICV_MODULES_UTF8_SHORT_SEQUENCES_H

#include <cstddef>
#include <cstdint>

#include "encodings/UTF-8.h"

// The code point of the well-formed sequence of one to three bytes at `in`, and its length;
// 0 for anything else (a longer, ill-formed or cut-off sequence), which the loop reads.
inline uint32_t read_utf8_up_to_three_bytes(const unsigned char* in, const unsigned char* in_end,
                                            size_t* len) {
    const uint32_t b0 = in[0];
    if (b0 < 0x80) {
        *len = 1;
        return b0;
    }
    const utf8_lead lead = utf8_lead_of(in[0]);
    if (lead.continuation_bytes == 0 || lead.continuation_bytes > 2 ||
        in_end - in <= static_cast<ptrdiff_t>(lead.continuation_bytes))
        return 0;
    if (in[1] < lead.second_low || in[1] > lead.second_high) return 0;
    uint32_t cp = (b0 & UTF8_LEAD_PAYLOAD_MASK[lead.continuation_bytes]) << 6 | (in[1] & 0x3F);
    if (lead.continuation_bytes == 2) {
        if (in[2] < 0x80 || in[2] > 0xBF) return 0;
        cp = cp << 6 | (in[2] & 0x3F);
    }
    *len = 1 + lead.continuation_bytes;
    return cp;
}

#endif  // ICV_MODULES_UTF8_SHORT_SEQUENCES_H

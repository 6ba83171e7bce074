// SPDX-License-Identifier: LGPL-2.1-or-later
// The UTF-8 readers' steps one sequence at a time (kernels/utf8_reader.h), for what a vector
// reader's blocks leave and for the last bytes; compiled for the baseline CPU.
#ifndef ICV_KERNELS_UTF8_STEPS_H
#define ICV_KERNELS_UTF8_STEPS_H

#include <cstddef>
#include <cstdint>

#include "kernels/utf8_reader.h"

namespace icv::kernels {

struct utf8_cursor {
    const unsigned char* in;
    const unsigned char* in_end;
    unsigned char* out;

    explicit utf8_cursor(const utf8_job& job)
        : in(job.in), in_end(job.in + job.len), out(job.units) {}

    utf8_result result(const utf8_job& job) const {
        return {static_cast<size_t>(in - job.in), static_cast<size_t>(out - job.units) / 2};
    }
};

// Sequences one by one while they begin before `stop`. True when `stop` is reached (or passed,
// by the last sequence); false when the reader stops before it (a sequence it does not take,
// or one that the end of the input cuts off).
inline bool read_utf8_until(utf8_cursor& c, const unsigned char* stop) {
    while (c.in < stop) {
        const unsigned char* const in = c.in;
        const uint32_t b0 = in[0];
        const ptrdiff_t left = c.in_end - in;
        uint32_t unit = b0;
        size_t len = 1;
        if (b0 >= 0x80) {
            if ((b0 & 0xF0) == 0xE0) {
                if (left < 3 || (in[1] & 0xC0) != 0x80 || (in[2] & 0xC0) != 0x80) return false;
                unit = (b0 & 0x0Fu) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu);
                // The shortest form only (after E0, A0..BF), and no surrogate (after ED, 80..9F).
                if (unit < 0x800 || unit - 0xD800 < 0x800) return false;
                len = 3;
            } else if (b0 - 0xC2 <= 0xDF - 0xC2) {
                if (left < 2 || (in[1] & 0xC0) != 0x80) return false;
                unit = (b0 & 0x1Fu) << 6 | (in[1] & 0x3Fu);
                len = 2;
            } else {
                return false;  // a continuation byte, C0, C1, or a four-byte lead or worse
            }
        }
        c.out[0] = static_cast<unsigned char>(unit);
        c.out[1] = static_cast<unsigned char>(unit >> 8);
        c.out += 2;
        c.in += len;
    }
    return true;
}

// The whole job one sequence at a time: the reader of a kernel built without its vector code.
inline utf8_result read_utf8_scalar(const utf8_job& job) {
    utf8_cursor c(job);
    read_utf8_until(c, c.in_end);
    return c.result(job);
}

}  // namespace icv::kernels

#endif  // ICV_KERNELS_UTF8_STEPS_H

// UTF-8 read one sequence at a time, what the scalar reader is and what the vector readers do
// with a block they cannot take whole and with the last bytes. Compiled for the baseline CPU,
// also where a vector reader calls it.
#ifndef ICV_KERNELS_UTF8_STEPS_H
#define ICV_KERNELS_UTF8_STEPS_H

#include <cstddef>
#include <cstdint>

#include "encodings/UTF-8.h"
#include "kernels/scalar_steps.h"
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
        const uint32_t b0 = c.in[0];
        uint32_t unit = b0;
        size_t len = 1;
        if (b0 >= 0x80) {
            const utf8_lead lead = utf8_lead_of(c.in[0]);
            if (lead.continuation_bytes == 0 || lead.continuation_bytes > 2 ||
                c.in_end - c.in <= static_cast<ptrdiff_t>(lead.continuation_bytes))
                return false;
            if (c.in[1] < lead.second_low || c.in[1] > lead.second_high) return false;
            unit = (b0 & UTF8_LEAD_PAYLOAD_MASK[lead.continuation_bytes]) << 6 | (c.in[1] & 0x3Fu);
            len = 2;
            if (lead.continuation_bytes == 2) {
                if ((c.in[2] & 0xC0) != 0x80) return false;
                unit = unit << 6 | (c.in[2] & 0x3Fu);
                len = 3;
            }
        }
        c.out[0] = static_cast<unsigned char>(unit);
        c.out[1] = static_cast<unsigned char>(unit >> 8);
        c.out += 2;
        c.in += len;
    }
    return true;
}

// How many bytes the first `units` sequences at `in` take: what a reader read as those units.
inline size_t utf8_bytes_of_units(const unsigned char* in, size_t units) {
    const unsigned char* p = in;
    for (size_t i = 0; i < units; ++i) p += *p < 0x80 ? 1 : *p < 0xE0 ? 2 : 3;
    return static_cast<size_t>(p - in);
}

}  // namespace icv::kernels

#endif  // ICV_KERNELS_UTF8_STEPS_H

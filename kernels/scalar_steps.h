// The conversions one character at a time that every implementation is built on: the scalar
// kernel is these alone; the vector kernels take the blocks they can and hand these the rest
// (a block with something unusual in it, the end of the input or of the room).
//
// Everything here is compiled for the baseline CPU, also where a vector kernel calls it.
#ifndef ICV_KERNELS_SCALAR_STEPS_H
#define ICV_KERNELS_SCALAR_STEPS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encodings/ISO2022-KR.h"
#include "kernels/kernel.h"
#include "kernels/run_tables.h"

namespace icv::kernels {

// --- UCS-2LE to ISO-2022-KR --------------------------------------------------------------

struct encode_cursor {
    const unsigned char* in;
    const unsigned char* in_end;
    unsigned char* out;
    unsigned char* out_end;
    unsigned shift;
    unsigned shift_before_last;  // before the last unit written
    size_t replaced = 0;
    unsigned designated;
    bool question_marks;

    explicit encode_cursor(const encode_job& job)
        : in(job.in),
          in_end(job.in + 2 * job.units),
          out(job.out),
          out_end(job.out + job.room),
          shift(job.shifted_out),
          shift_before_last(job.shifted_out),
          designated(job.designated),
          question_marks(job.question_marks) {}

    encode_result result(const encode_job& job) const {
        return {static_cast<size_t>(in - job.in) / 2, static_cast<size_t>(out - job.out), shift,
                shift_before_last, replaced};
    }
};

inline uint32_t unit_at(const unsigned char* in) {
    return in[0] | (static_cast<uint32_t>(in[1]) << 8);
}

// The run code of a unit, "?" already put (and counted) for one the codec lacks; 0 when the unit
// ends the run.
inline uint32_t run_code(const unsigned char* in, unsigned designated, bool question_marks,
                         size_t& replaced) {
    uint32_t code = ucs2le_iso2022kr_run_code.code[unit_at(in)];
    if (code - 1 >= RUN_UNMAPPABLE - 1u) {  // 0 or RUN_UNMAPPABLE
        if (code == 0 || !question_marks) return 0;
        code = RUN_QUESTION_MARK;
        ++replaced;
    }
    const uint32_t double_byte = (code & 0xFF) != 0;
    return double_byte > designated ? 0 : code;
}

// Units that surely fit, all that do at once, without a branch on the kind of character: the
// shift byte is written always and kept only when the state changes, and two character bytes,
// the second of an ASCII character being a zero that the next unit writes over. After the last
// unit nothing does: the byte there is read before it is written and put back. Then the last
// units that may not fit, one by one with the exact room.
// True when the units up to `stop` are all converted.
inline bool encode_scalar_until(encode_cursor& c, const unsigned char* stop) {
    static constexpr size_t max_bytes_per_unit = 3;
    const unsigned designated = c.designated;
    const bool question_marks = c.question_marks;
    const unsigned char* in = c.in;
    unsigned char* out = c.out;
    unsigned shift = c.shift;
    unsigned shift_before_last = c.shift_before_last;
    size_t replaced = c.replaced;
    bool converted = true;
    for (;;) {
        const size_t count = std::min(static_cast<size_t>(stop - in) / 2,
                                      static_cast<size_t>(c.out_end - out) / max_bytes_per_unit);
        if (count == 0) break;
        const unsigned char* const chunk_stop = in + 2 * count;
        unsigned char* const chunk_out = out;
        unsigned char past_last = 0;  // what the byte after the last character held
        while (in != chunk_stop) {
            const uint32_t code = run_code(in, designated, question_marks, replaced);
            if (code == 0) {
                converted = false;
                break;
            }
            const uint32_t double_byte = (code & 0xFF) != 0;
            out[0] = static_cast<unsigned char>(ISO2022KR_SI - double_byte);  // SO = SI - 1
            out += double_byte ^ shift;
            past_last = out[1];
            out[0] = static_cast<unsigned char>(code >> 8);
            out[1] = static_cast<unsigned char>(code);
            out += 1 + double_byte;
            shift_before_last = shift;
            shift = double_byte;
            in += 2;
        }
        // Only after an ASCII character (shifted in at the end) lies a byte written too many;
        // after a Korean one the output may end at the end of the room.
        if (out != chunk_out && shift == 0) *out = past_last;
        if (!converted) break;
    }
    while (converted && in != stop) {
        size_t replaced_with = replaced;  // counted once the unit is written
        const uint32_t code = run_code(in, designated, question_marks, replaced_with);
        const uint32_t double_byte = (code & 0xFF) != 0;
        const size_t len = (double_byte ^ shift) + 1 + double_byte;
        if (code == 0 || len > static_cast<size_t>(c.out_end - out)) {
            converted = false;
            break;
        }
        replaced = replaced_with;
        if (double_byte != shift) *out++ = static_cast<unsigned char>(ISO2022KR_SI - double_byte);
        *out++ = static_cast<unsigned char>(code >> 8);
        if (double_byte) *out++ = static_cast<unsigned char>(code);
        shift_before_last = shift;
        shift = double_byte;
        in += 2;
    }
    c.in = in;
    c.out = out;
    c.shift = shift;
    c.shift_before_last = shift_before_last;
    c.replaced = replaced;
    return converted;
}

// --- ISO-2022-KR to UCS-2LE --------------------------------------------------------------

struct decode_cursor {
    const unsigned char* in;
    const unsigned char* in_end;
    unsigned char* out;
    unsigned char* out_end;
    unsigned mode;                // at `in`, shift bytes read
    const unsigned char* done;    // after the last character converted
    unsigned done_mode;           // the mode there
    bool previous = false;        // a character before that last one
    unsigned previous_mode = 0;   // its mode

    explicit decode_cursor(const decode_job& job)
        : in(job.in),
          in_end(job.in + job.len),
          out(job.out),
          out_end(job.out + job.room),
          mode(job.shifted_out),
          done(job.in),
          done_mode(job.shifted_out) {}

    decode_result result(const decode_job& job) const {
        return {static_cast<size_t>(done - job.in), static_cast<size_t>(out - job.out), done_mode,
                previous, previous_mode};
    }
    // One more character converted, ending at `in` in `mode`.
    void character_done(const unsigned char* start) {
        previous = done != start;
        previous_mode = done_mode;
        done = in;
        done_mode = mode;
    }
    // A vector block converted everything up to `end`, its last character in `end_mode`; the
    // one before it, when the block had two or more, in `before_mode`.
    void advance(const unsigned char* start, const unsigned char* end, unsigned end_mode,
                 size_t written, bool block_had_two, unsigned before_mode) {
        previous = block_had_two || done != start;
        previous_mode = block_had_two ? before_mode : done_mode;
        in = done = end;
        mode = done_mode = end_mode;
        out += written;
    }
};

// A byte that shifted in stands for itself: 0x01..0x7F but SO, SI and ESC.
inline bool is_plain_byte(unsigned b) {
    return b - 1 < 0x7F && b != ISO2022KR_SO && b != ISO2022KR_SI && b != ISO2022KR_ESC;
}

// Where a stretch of at most `bytes` input bytes from `from` ends, the input's end at the latest.
inline const unsigned char* stretch_end(const unsigned char* from, const unsigned char* end,
                                        size_t bytes) {
    return end - from > static_cast<ptrdiff_t>(bytes) ? from + bytes : end;
}

inline void put_unit(unsigned char*& out, uint32_t unit) {
    out[0] = static_cast<unsigned char>(unit);
    out[1] = static_cast<unsigned char>(unit >> 8);
    out += 2;
}

// Characters one by one while they start before `limit`. True when `limit` is reached; false
// when the run ends before it (a byte the loop decides on, the end of the input or the room).
// `start` is where the whole conversion began.
inline bool decode_scalar_until(decode_cursor& c, const unsigned char* limit,
                                const unsigned char* start) {
    while (c.in < limit) {
        if (c.in == c.in_end || c.out_end - c.out < 2) return false;
        const unsigned b = *c.in;
        if (b == ISO2022KR_SO || b == ISO2022KR_SI) {
            c.mode = b == ISO2022KR_SO;
            ++c.in;
            continue;
        }
        if (c.mode) {
            if (c.in_end - c.in < 2) return false;
            const uint32_t cp = iso2022kr_ucs2le_pair.code_point[(b << 8) | c.in[1]];
            if (cp == 0) return false;  // no character, or not a pair: the reader decides
            put_unit(c.out, cp);
            c.in += 2;
        } else {
            if (!is_plain_byte(b)) return false;
            put_unit(c.out, b);
            ++c.in;
        }
        c.character_done(start);
    }
    return true;
}

// The scalar kernel's whole conversions, also what a vector kernel is where it cannot be built.
inline encode_result encode_scalar(const encode_job& job) {
    encode_cursor c(job);
    encode_scalar_until(c, c.in_end);
    return c.result(job);
}

inline decode_result decode_scalar(const decode_job& job) {
    decode_cursor c(job);
    decode_scalar_until(c, c.in_end, job.in);
    return c.result(job);
}

}  // namespace icv::kernels

#endif  // ICV_KERNELS_SCALAR_STEPS_H

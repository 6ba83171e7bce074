// SPDX-License-Identifier: LGPL-2.1-or-later
// The conversions one character at a time that every implementation is built on: the scalar
// kernel is these alone; the vector kernels take the blocks they can and hand these the rest
// (a block with something unusual in it, the end of the input or of the room).
//
// Everything here is compiled for the baseline CPU, also where a vector kernel calls it.
#ifndef ICV_KERNELS_SCALAR_STEPS_H
#define ICV_KERNELS_SCALAR_STEPS_H

#include <algorithm>
#include <bit>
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

// What a vector kernel's block loop advances of the cursor, in locals that stay in registers;
// the cursor gets it back at the end.
struct encode_progress {
    const unsigned char* in;
    unsigned char* out;
    unsigned shift;
    unsigned shift_before_last;
    size_t replaced;

    explicit encode_progress(const encode_cursor& c)
        : in(c.in), out(c.out), shift(c.shift), shift_before_last(c.shift_before_last),
          replaced(c.replaced) {}

    void leave(encode_cursor& c) const {
        c.in = in;
        c.out = out;
        c.shift = shift;
        c.shift_before_last = shift_before_last;
        c.replaced = replaced;
    }
};

// The code unit at `in`, its bytes in `Order`.
template <unit_order Order>
inline uint32_t unit_at(const unsigned char* in) {
    if constexpr (Order == unit_order::big) return (static_cast<uint32_t>(in[0]) << 8) | in[1];
    return in[0] | (static_cast<uint32_t>(in[1]) << 8);
}

// The run code of a unit, "?" already put (and counted) for one the codec lacks; 0 when the unit
// ends the run.
template <unit_order Order>
inline uint32_t run_code(const unsigned char* in, unsigned designated, bool question_marks,
                         size_t& replaced) {
    uint32_t code = ucs2le_iso2022kr_run_code.code[unit_at<Order>(in)];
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
template <unit_order Order>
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
            const uint32_t code = run_code<Order>(in, designated, question_marks, replaced);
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
        const uint32_t code = run_code<Order>(in, designated, question_marks, replaced_with);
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

// Writes a code unit, its bytes in `Order`.
template <unit_order Order>
inline void put_unit(unsigned char*& out, uint32_t unit) {
    const int low = Order == unit_order::little ? 0 : 1;
    out[low] = static_cast<unsigned char>(unit);
    out[1 - low] = static_cast<unsigned char>(unit >> 8);
    out += 2;
}

// The loop of decode_scalar_until (below), on its copy of the cursor.
template <unit_order Order>
inline bool decode_scalar_steps(decode_cursor& c, const unsigned char* limit,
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
            const uint32_t cp = iso2022kr_ucs2le_pair.code_point[pair_word(c.in)];
            if (cp == 0) return false;  // no character, or not a pair: the reader decides
            put_unit<Order>(c.out, cp);
            c.in += 2;
        } else {
            if (!is_plain_byte(b)) return false;
            put_unit<Order>(c.out, b);
            ++c.in;
        }
        c.character_done(start);
    }
    return true;
}

// Characters one by one while they start before `limit`. True when `limit` is reached; false
// when the run ends before it (a byte the loop decides on, the end of the input or the room).
// `start` is where the whole conversion began.
template <unit_order Order>
inline bool decode_scalar_until(decode_cursor& cursor, const unsigned char* limit,
                                const unsigned char* start) {
    // On a copy, which stays in registers: the output bytes written through the cursor's own
    // pointer might, for all the compiler knows, be the cursor's.
    decode_cursor c = cursor;
    const bool reached = decode_scalar_steps<Order>(c, limit, start);
    cursor = c;
    return reached;
}

// --- ISO-2022-KR to UCS-2LE in blocks of 64 bytes, for the vector kernels ----------------
//
// A vector kernel finds in a block where the SO, SI and plain bytes are (plain: 0x01..0x7F but
// SO, SI and ESC); the mask arithmetic below, the same for every kernel, tells where the
// characters and pairs begin. Blocks follow each other at a fixed stride, so that the next
// one's work does not wait for this one's: what passes from one to the next is the mode and
// whether the block's last byte began a pair, whose second byte is the next block's first.

constexpr size_t decode_block = 64;
// A block may look up a pair at its last byte and, where it has fewer pairs than it looks up,
// one at the byte after it: two bytes past the block must be there.
constexpr size_t decode_block_reach = decode_block + 2;
constexpr size_t decode_block_room = 2 * decode_block;

struct block_shape {
    uint64_t characters;   // where characters begin
    uint64_t firsts;       // of them, the pairs; one at bit 63 ends in the next block
    uint64_t shifted_out;  // the mode after each byte
    // Every byte as the loop would take it, the pairs' cells aside (their lookups tell).
    bool regular;
};

// `carry`: the block's first byte ends a pair of the block before (then `mode` is 1).
//
// The modes come from one subtraction, SI bits less SO bits less the mode: taken bit by bit
// from the lowest, its borrow is the mode before each byte (an SO sets it, an SI clears it,
// other bytes keep it), and each bit of the difference is the mode after the byte where SO and
// SI alternate, as writers write them. A repeated SO or SI comes out as the other mode in its
// own bit, which the first test of `regular` rejects. No prefix sum is needed, so the shape
// costs a few cycles and no move to a vector register.
//
// The pairs the same way: a shifted-out stretch that begins at an even byte has its pairs at
// the even bytes up to its SI, which is at an even byte too when the stretch has an even
// length; so the even-started stretches are even SI bits less even starts, and the odd ones
// likewise. Whatever they come to for other stretches, the second test of `regular` holds only
// where every pair byte is a first or follows one, which leaves one way to pair the bytes.
inline block_shape shape_of_block(uint64_t so, uint64_t si, uint64_t plain_bytes, unsigned mode,
                                  unsigned carry) {
    constexpr uint64_t even = 0x5555555555555555, odd = ~even;
    const uint64_t shifts = so | si;
    const uint64_t shifted_out = si - so - mode;
    const uint64_t data = ~shifts & ~uint64_t{carry};
    const uint64_t pair_bytes = data & shifted_out;
    const uint64_t plain = data & ~shifted_out;
    // A stretch begins after its SO, or at the block's first byte that is no pair's second.
    const uint64_t starts = (so << 1) | (uint64_t{mode} << carry);
    const uint64_t from_even = ((si & even) - (starts & even)) & even;
    const uint64_t from_odd = ((si & odd) - (starts & odd)) & odd;
    const uint64_t firsts = pair_bytes & (from_even | from_odd);
    const bool regular = (shifted_out & shifts) == so && (pair_bytes ^ firsts) == firsts << 1 &&
                         (plain & ~plain_bytes) == 0;
    return {plain | firsts, firsts, shifted_out, regular};
}

// The code points of the pairs that begin at `firsts` of the block at `in`, in order, into
// `code_points`, eight at a time: the lookups past the last pair read the two bytes after the
// block and write the ninth to sixteenth entries past the pairs' (room for 40 in all).
inline void look_up_pairs(const unsigned char* in, uint64_t firsts, uint16_t* code_points) {
    do {
        for (int k = 0; k < 8; ++k) {
            const unsigned at = static_cast<unsigned>(std::countr_zero(firsts));
            firsts &= firsts - 1;
            code_points[k] = iso2022kr_ucs2le_pair.code_point[pair_word(in + at)];
        }
        code_points += 8;
    } while (firsts != 0);
}

// What a block loop advances of the cursor, in locals that stay in registers; leave() hands it
// back.
struct decode_progress {
    const unsigned char* in;
    unsigned char* out;
    unsigned mode;
    unsigned carry = 0;  // the next block's first byte ends a pair
    const unsigned char* last_block = nullptr;
    block_shape last{};

    explicit decode_progress(const decode_cursor& c) : in(c.in), out(c.out), mode(c.mode) {}

    // The regular block at `in` of `shape`, `written` bytes of it, converted.
    void took(const block_shape& shape, size_t written) {
        out += written;
        last_block = in;
        last = shape;
        mode = static_cast<unsigned>(shape.shifted_out >> 63);
        carry = static_cast<unsigned>(shape.firsts >> 63);
        in += decode_block;
    }

    // The cursor after the blocks: the scalar steps go on at `in`, the block not taken, past the
    // second byte of a pair that the last block converted ended with (`carry`), in `mode`.
    // `last` is the shape of that last block, at `last_block` (null: none converted); it had two
    // characters at least.
    void leave(decode_cursor& c) const {
        if (last_block == nullptr) return;
        const unsigned end = 63 - static_cast<unsigned>(std::countl_zero(last.characters));
        const uint64_t before_last = last.characters & ~(uint64_t{1} << end);
        const unsigned previous_at = 63 - static_cast<unsigned>(std::countl_zero(before_last));
        c.in = in + carry;
        c.mode = mode;
        c.done = last_block + end + 1 + ((last.firsts >> end) & 1);
        c.done_mode = static_cast<unsigned>((last.shifted_out >> end) & 1);
        c.previous = true;
        c.previous_mode = static_cast<unsigned>((last.shifted_out >> previous_at) & 1);
        c.out = out;
    }
};

// Where a block's SO, SI and plain bytes are (plain: 0x01..0x7F but SO, SI and ESC).
struct block_classes {
    uint64_t so;
    uint64_t si;
    uint64_t plain;
};

// The characters of a regular block, written one by one without a branch on their kinds, and
// the bytes written; 0 when a pair has no character (nothing is written then).
template <unit_order Order>
inline size_t put_block_characters(const unsigned char* in, const block_shape& shape,
                                   unsigned char* out) {
    uint16_t code_points[40];
    look_up_pairs(in, shape.firsts, code_points);
    uint32_t missing = 0;
    for (int k = 0, n = std::popcount(shape.firsts); k < n; ++k)
        missing |= code_points[k] - 1u;  // bit 31 set only for a 0
    if (missing >> 31) return 0;
    const uint16_t* pair = code_points;
    unsigned char* const out_start = out;
    for (uint64_t characters = shape.characters; characters != 0; characters &= characters - 1) {
        const unsigned at = static_cast<unsigned>(std::countr_zero(characters));
        const uint32_t is_pair = static_cast<uint32_t>(shape.firsts >> at) & 1;
        const uint32_t pair_mask = 0 - is_pair;  // a select, not a branch on the kind
        const uint32_t unit = (*pair & pair_mask) | (in[at] & ~pair_mask);
        pair += is_pair;
        put_unit<Order>(out, unit);
    }
    return static_cast<size_t>(out - out_start);
}

// Regular blocks of two characters at least, each classified by `classify` (a vector kernel's
// function from a block's 64 bytes to its block_classes) and written one character at a time,
// while the input and the room reach. True when the blocks stopped before one of plain ASCII
// shifted in, which the kernel's own loop takes faster. A block of pairs only (shifted out
// throughout) stops them too: the scalar steps, which need not find the characters, take it
// faster.
template <unit_order Order, class Classify>
bool decode_classified_blocks(decode_cursor& c, Classify classify) {
    decode_progress progress(c);
    auto& [in, out, mode, carry, last_block, last] = progress;
    bool ascii_next = false;
    while (c.in_end - in >= static_cast<ptrdiff_t>(decode_block_reach) &&
           c.out_end - out >= static_cast<ptrdiff_t>(decode_block_room)) {
        const block_classes b = classify(in);
        if (b.plain == ~uint64_t{0} && (mode | carry) == 0) {
            ascii_next = true;
            break;
        }
        if ((b.so | b.si) == 0 && mode == 1) break;
        const block_shape shape = shape_of_block(b.so, b.si, b.plain, mode, carry);
        if (!shape.regular || (shape.characters & (shape.characters - 1)) == 0) break;
        const size_t written = put_block_characters<Order>(in, shape, out);
        if (written == 0) break;
        progress.took(shape, written);
    }
    progress.leave(c);
    return ascii_next;
}

// The characters that begin in the next `bytes` bytes, as decode_scalar_until takes them: most
// of them by the scalar kernel's whole conversion (called through the kernel, so that no copy of
// it is inlined here), whose loop has the registers to itself (in a vector kernel's loop, the
// scalar steps came out slower than that); the last ones, which may reach past those bytes, and
// the end of the run by the steps themselves.
template <unit_order Order>
inline bool decode_stretch(decode_cursor& c, size_t bytes, const unsigned char* start) {
    const unsigned char* const limit = stretch_end(c.in, c.in_end, bytes);
    const decode_job stretch = {c.in, static_cast<size_t>(limit - c.in), c.out,
                                static_cast<size_t>(c.out_end - c.out), c.mode, Order};
    const decode_result r = scalar_kernel.decode(stretch);
    if (r.consumed != 0)
        c.advance(start, c.in + r.consumed, r.shifted_out, r.written, r.previous,
                  r.previous_shifted_out);
    return decode_scalar_until<Order>(c, limit, start);
}

// The decode of a vector kernel that takes plain ASCII with `take_ascii` (while shifted in,
// from the cursor, which it moves over what it converted; `start` is where the conversion
// began) and mixed blocks with `classify`, in turn; stretches of `scalar_stretch` bytes go to
// the scalar steps where neither takes the input, twice as long each time neither did (up to
// 8192 bytes), so that text they do not take costs what it costs in the scalar steps.
template <unit_order Order, class TakeAscii, class Classify>
decode_result decode_ascii_and_blocks(const decode_job& job, size_t scalar_stretch,
                                      TakeAscii take_ascii, Classify classify) {
    constexpr size_t longest_stretch = 8192;
    decode_cursor c(job);
    size_t stretch = scalar_stretch;
    for (;;) {
        const unsigned char* const tried = c.in;
        take_ascii(c, job.in);
        if (decode_classified_blocks<Order>(c, classify)) continue;
        stretch = c.in != tried ? scalar_stretch : std::min(2 * stretch, longest_stretch);
        if (!decode_stretch<Order>(c, stretch, job.in) || c.in == c.in_end) break;
    }
    return c.result(job);
}

// The scalar kernel's whole conversions, also what a vector kernel is where it cannot be built.
template <unit_order Order>
encode_result encode_scalar_in(const encode_job& job) {
    encode_cursor c(job);
    encode_scalar_until<Order>(c, c.in_end);
    return c.result(job);
}

template <unit_order Order>
decode_result decode_scalar_in(const decode_job& job) {
    decode_cursor c(job);
    decode_scalar_until<Order>(c, c.in_end, job.in);
    return c.result(job);
}

inline encode_result encode_scalar(const encode_job& job) {
    return job.order == unit_order::big ? encode_scalar_in<unit_order::big>(job)
                                        : encode_scalar_in<unit_order::little>(job);
}

inline decode_result decode_scalar(const decode_job& job) {
    return job.order == unit_order::big ? decode_scalar_in<unit_order::big>(job)
                                        : decode_scalar_in<unit_order::little>(job);
}

}  // namespace icv::kernels

#endif  // ICV_KERNELS_SCALAR_STEPS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The conversions between EUC-KR (or CP949) and ISO-2022-KR one character at a time that every
// kernel's from_euckr and to_euckr are built on, and the mask arithmetic the vector kernels
// share for a 64-byte block of EUC-KR. The scalar kernel is these alone; the vector kernels take
// the blocks they can and hand these the rest.
//
// Everything here is compiled for the baseline CPU, also where a vector kernel calls it.
#ifndef ICV_KERNELS_EUCKR_STEPS_H
#define ICV_KERNELS_EUCKR_STEPS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encodings/ISO2022-KR.h"
#include "kernels/euckr_kernels.h"
#include "kernels/euckr_tables.h"
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {

// --- EUC-KR (or CP949) to ISO-2022-KR --------------------------------------------------------

struct euckr_encode_cursor {
    const unsigned char* in;
    const unsigned char* in_end;
    unsigned char* out;
    unsigned char* out_end;
    unsigned shift;
    unsigned shift_before_last;  // before the last character written
    size_t replaced = 0;
    unsigned designated;
    bool extension_marks;  // a CP949 extension code becomes "?"

    explicit euckr_encode_cursor(const euckr_encode_job& job)
        : in(job.in),
          in_end(job.in + job.len),
          out(job.out),
          out_end(job.out + job.room),
          shift(job.shifted_out),
          shift_before_last(job.shifted_out),
          designated(job.designated),
          extension_marks(job.cp949 && job.question_marks) {}

    encode_result result(const euckr_encode_job& job) const {
        return {static_cast<size_t>(in - job.in), static_cast<size_t>(out - job.out), shift,
                shift_before_last, replaced};
    }
};

// The first four input bytes as loaded on a little-endian machine: the first the lowest.
inline uint32_t four_bytes_at(const unsigned char* in) {
    uint32_t x;
    std::memcpy(&x, in, sizeof x);
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(x);
    return x;
}

// Characters while they start before `stop`. True when `stop` is reached (the last character may
// end past it); false when the run ends before it: a character the loop decides on, the end of
// the input or of the room.
//
// While four more input bytes are there and six more output bytes surely fit: two characters at
// a time from one load of four bytes, so that where the second begins is known without waiting
// for the first's lookup, and no branch on the kind of character: the shift byte is written
// always and kept only when the state changes, then two bytes, the second of an ASCII character
// a zero that the next character writes over; after the last one nothing does, and that byte,
// which nothing before it wrote, is put back as it was. Then one at a time with the room
// checked, where a CP949 extension code may become "?".
inline bool from_euckr_until(euckr_encode_cursor& c, const unsigned char* stop) {
    const uint16_t* const table = euckr_iso2022kr_run_code.code;
    const unsigned designated = c.designated;
    const unsigned char* in = c.in;
    unsigned char* out = c.out;
    unsigned shift = c.shift;
    unsigned shift_before_last = c.shift_before_last;
    size_t replaced = c.replaced;
    unsigned char beyond = 0;  // the original of the byte past an ASCII character
    const unsigned char* const tight_start = in;
    while (in < stop && c.in_end - in >= 4 && c.out_end - out >= 6) {
        const uint32_t x = four_bytes_at(in);
        const unsigned first_double = (x >> 7) & 1;
        const unsigned second_at = 8 * (1 + first_double);
        const unsigned second_double = (x >> (second_at + 7)) & 1;
        const uint32_t first = table[((x & 0xFF) << 8) | ((x >> 8) & 0xFF)];
        const uint32_t second =
            table[(((x >> second_at) & 0xFF) << 8) | ((x >> (second_at + 8)) & 0xFF)];
        // 0 and RUN_UNMAPPABLE: code - 1 at or above RUN_UNMAPPABLE - 1.
        if (first - 1 >= RUN_UNMAPPABLE - 1u || second - 1 >= RUN_UNMAPPABLE - 1u ||
            (first_double | second_double) > designated)
            break;
        for (const uint32_t code : {first, second}) {
            const unsigned double_byte = (code & 0xFF) != 0;
            beyond = out[1 + (double_byte ^ shift)];
            out[0] = static_cast<unsigned char>(ISO2022KR_SI - double_byte);  // SO = SI - 1
            out += double_byte ^ shift;
            out[0] = static_cast<unsigned char>(code >> 8);
            out[1] = static_cast<unsigned char>(code);
            out += 1 + double_byte;
            shift_before_last = shift;
            shift = double_byte;
        }
        in += 2 + first_double + second_double;
    }
    if (in != tight_start && shift == 0) *out = beyond;
    while (in < stop) {
        const uint32_t b = in[0];
        const size_t len = 1 + (b >> 7);
        if (static_cast<size_t>(c.in_end - in) < len) break;  // a code cut off: the loop decides
        uint32_t code = table[(b << 8) | (len == 2 ? in[1] : 0)];
        size_t lacking = 0;
        if (code - 1 >= RUN_UNMAPPABLE - 1u) {  // 0 or RUN_UNMAPPABLE
            if (code == 0 || !c.extension_marks) break;
            code = RUN_QUESTION_MARK;
            lacking = 1;
        }
        const unsigned double_byte = (code & 0xFF) != 0;
        const size_t need = (double_byte ^ shift) + 1 + double_byte;
        if (double_byte > designated || static_cast<size_t>(c.out_end - out) < need) break;
        if (double_byte != shift) *out++ = static_cast<unsigned char>(ISO2022KR_SI - double_byte);
        *out++ = static_cast<unsigned char>(code >> 8);
        if (double_byte) *out++ = static_cast<unsigned char>(code);
        shift_before_last = shift;
        shift = double_byte;
        in += len;
        replaced += lacking;
    }
    const bool reached = in >= stop;
    c.in = in;
    c.out = out;
    c.shift = shift;
    c.shift_before_last = shift_before_last;
    c.replaced = replaced;
    return reached;
}

// The shape of a 64-byte block of EUC-KR text as the vector kernels take it: ASCII but NUL, and
// two-byte codes of bytes 0xA1..0xFE (KS X 1001's, which ISO-2022-KR writes with their high bits
// cleared).
struct euckr_block_shape {
    uint64_t leads;    // where two-byte codes begin; one at bit 63 ends in the next block
    uint64_t changes;  // the characters before which a shift byte goes
    // Every byte is ASCII or of a two-byte code, every lead is followed by its trail.
    bool regular;
};

// `ascii` and `high` tell the block's bytes 0x01..0x7F and 0xA1..0xFE; `high_after` whether the
// byte after the block is one of the latter; `carry` that the block's first byte is the trail
// of a code begun in the block before (then `shift` is 1); `shift` the shift state before the
// block's first character.
//
// In a stretch of high bytes the codes begin at its first byte and at every other one after it:
// the stretches that begin at an even byte have their leads at the even bytes, the others at
// the odd ones. The end of each stretch that begins at an even byte comes from one addition
// (its first bit, added to the stretch, carries to the bit after its end), and its bits from one
// subtraction of its first bit from that end; the same for the odd ones. A stretch that reaches
// the block's end carries out of the word, and the subtraction then sets its bits to the top.
inline euckr_block_shape shape_of_euckr_block(uint64_t ascii, uint64_t high, bool high_after,
                                              unsigned carry, unsigned shift) {
    constexpr uint64_t even = 0x5555555555555555, odd = ~even;
    const uint64_t own = high & ~uint64_t{carry};  // bytes of codes that begin in the block
    const uint64_t starts = own & ~(own << 1);
    const uint64_t even_starts = starts & even, odd_starts = starts & odd;
    const uint64_t from_even = ((own + even_starts) & ~own) - even_starts;
    const uint64_t from_odd = ((own + odd_starts) & ~own) - odd_starts;
    const uint64_t leads = (from_even & even) | (from_odd & odd);
    const uint64_t trails = (leads << 1) | carry;
    const bool regular = (ascii | high) == ~uint64_t{0} && (trails & ~high) == 0 &&
                         (!(leads >> 63) || high_after);
    return {leads, high ^ ((high << 1) | shift), regular};
}

// Whether the two-byte codes that begin at `leads` of the 64 bytes at `in`, outside the rows
// whose every code the vector kernels take (`full`, the leads of those), are codes they take:
// looked up one by one in the bitmap, as few as there are.
inline bool rest_of_codes_plain(const unsigned char* in, uint64_t leads, uint64_t full) {
    for (uint64_t rest = leads & ~full; rest != 0; rest &= rest - 1) {
        const unsigned at = static_cast<unsigned>(std::countr_zero(rest));
        if (!ksx1001_plain.has(((in[at] << 8) | in[at + 1]) & KSX1001_7BIT_MASK)) return false;
    }
    return true;
}

// --- ISO-2022-KR to EUC-KR -------------------------------------------------------------------

// The loop of to_euckr_until (below), on its copy of the cursor.
inline bool to_euckr_steps(decode_cursor& c, const unsigned char* limit,
                           const unsigned char* start) {
    while (c.in < limit) {
        if (c.in == c.in_end) return false;
        const unsigned b = *c.in;
        if (b == ISO2022KR_SO || b == ISO2022KR_SI) {
            c.mode = b == ISO2022KR_SO;
            ++c.in;
            continue;
        }
        if (c.mode) {
            if (c.in_end - c.in < 2 || c.out_end - c.out < 2) return false;
            // No character, or not written byte for byte (a byte outside 0x21..0x7E included):
            // the loop decides.
            if (!ksx1001_plain.has((b << 8) | c.in[1])) return false;
            c.out[0] = static_cast<unsigned char>(b | 0x80);
            c.out[1] = static_cast<unsigned char>(c.in[1] | 0x80);
            c.out += 2;
            c.in += 2;
        } else {
            if (!is_plain_byte(b) || c.out == c.out_end) return false;
            *c.out++ = static_cast<unsigned char>(b);
            ++c.in;
        }
        c.character_done(start);
    }
    return true;
}

// Characters one by one while they start before `limit`, as decode_scalar_until takes them but
// with EUC-KR's bytes written. True when `limit` is reached; false when the run ends before it.
inline bool to_euckr_until(decode_cursor& cursor, const unsigned char* limit,
                           const unsigned char* start) {
    decode_cursor c = cursor;  // in registers, as decode_scalar_until's
    const bool reached = to_euckr_steps(c, limit, start);
    cursor = c;
    return reached;
}

// The scalar kernel's whole conversions, also what a vector kernel is where it cannot be built.
inline encode_result from_euckr_scalar(const euckr_encode_job& job) {
    euckr_encode_cursor c(job);
    from_euckr_until(c, c.in_end);
    return c.result(job);
}

inline decode_result to_euckr_scalar(const decode_job& job) {
    decode_cursor c(job);
    to_euckr_until(c, c.in_end, job.in);
    return c.result(job);
}

}  // namespace icv::kernels

#endif  // ICV_KERNELS_EUCKR_STEPS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The NEON UTF-8 reader: sixteen bytes at a time without a branch per sequence. The lead and
// continuation bytes of a block are told apart by masks of four bits per byte; the block is well
// formed when each continuation byte stands where a lead byte before it expects one, and every
// sequence is checked for the narrow second bytes after E0 and ED. Each byte is then read with
// the two after it as the unit of the sequence it may begin, and the units of the bytes that
// begin sequences are packed to the front of each half block by a byte lookup (TBL) from a
// table indexed by the half's starts. A sequence the block's end cuts off starts the next
// block. A block with anything else in it (C0, C1, a four-byte lead, a stray or missing
// continuation byte) goes to the scalar steps, which stop exactly there.
//
// Stores are whole vectors: past the units it reports, a block may leave bytes in the room
// for units (kernels/utf8_reader.h), never past it.
//
// Read first and encoded after by the NEON encoder, Korean prose takes no branch per character
// in either pass, where the module's one-pass loop branches on each character's length and
// kind. That this is the quicker way on ARM cores is reasoned, not measured: the kernel is
// tested under emulation only, where speed means nothing.
#include "kernels/neon_target.h"
#include "kernels/scalar_steps.h"
#include "kernels/utf8_reader.h"
#include "kernels/utf8_steps.h"

namespace icv::kernels {

#if defined(ICV_NEON_KERNEL)
namespace {

constexpr size_t block = 16;

// Four bits per byte of a comparison's result, byte i at bits 4i..4i+3: one narrowing shift.
inline uint64_t nibbles_of(uint8x16_t m) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(m), 4)), 0);
}

// For each set of starts among eight 16-bit lanes, the byte indexes that pack those lanes to
// the front, in order.
struct packing_table {
    unsigned char index[256][16];
};

constexpr packing_table make_packing_table() {
    packing_table t{};
    for (unsigned starts = 0; starts < 256; ++starts) {
        unsigned n = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if (((starts >> lane) & 1) == 0) continue;
            t.index[starts][n++] = static_cast<unsigned char>(2 * lane);
            t.index[starts][n++] = static_cast<unsigned char>(2 * lane + 1);
        }
        while (n < 16) t.index[starts][n++] = 0xFF;
    }
    return t;
}

inline constexpr packing_table packing = make_packing_table();

// A byte mask of eight lanes widened to 16-bit lanes.
inline uint16x8_t widened(uint8x8_t m) {
    return vreinterpretq_u16_s16(vmovl_s8(vreinterpret_s8_u8(m)));
}

// The unit each of eight bytes begins, read with the two bytes after it (their low six bits),
// as a one-, two- or three-byte sequence.
inline uint16x8_t units_begun(uint8x8_t bytes, uint8x8_t next, uint8x8_t after_next,
                              uint8x8_t two_byte, uint8x8_t three_byte) {
    const uint16x8_t first = vmovl_u8(bytes);
    const uint16x8_t second = vmovl_u8(next);
    const uint16x8_t third = vmovl_u8(after_next);
    const uint16x8_t of_two = vorrq_u16(vshlq_n_u16(vandq_u16(first, vdupq_n_u16(0x1F)), 6), second);
    // The lead's high four bits leave the 16-bit lane.
    const uint16x8_t of_three =
        vorrq_u16(vorrq_u16(vshlq_n_u16(first, 12), vshlq_n_u16(second, 6)), third);
    return vbslq_u16(widened(three_byte), of_three, vbslq_u16(widened(two_byte), of_two, first));
}

// Writes the units of the lanes begun at `starts`, packed; returns how many.
inline size_t put_units(unsigned char* out, uint16x8_t units, uint8x8_t starts) {
    const unsigned mask = bits_of(starts);
    vst1q_u8(out, vqtbl1q_u8(vreinterpretq_u8_u16(units), vld1q_u8(packing.index[mask])));
    return static_cast<size_t>(__builtin_popcount(mask));
}

}  // namespace

utf8_result read_utf8_neon(const utf8_job& job) {
    utf8_cursor c(job);
    const uint8x16_t positions = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const uint8x16_t low6 = vdupq_n_u8(0x3F);
    const uint8x16_t zero = vdupq_n_u8(0);
    for (;;) {
        while (c.in_end - c.in >= static_cast<ptrdiff_t>(block)) {
            const uint8x16_t bytes = vld1q_u8(c.in);
            if (vmaxvq_u8(bytes) < 0x80) {
                vst1q_u8(c.out, vzip1q_u8(bytes, zero));
                vst1q_u8(c.out + 16, vzip2q_u8(bytes, zero));
                c.in += block;
                c.out += 2 * block;
                continue;
            }
            const uint8x16_t ascii = vcltq_u8(bytes, vdupq_n_u8(0x80));
            const uint8x16_t continuation =
                vceqq_u8(vandq_u8(bytes, vdupq_n_u8(0xC0)), vdupq_n_u8(0x80));
            const uint8x16_t two_byte =
                vcltq_u8(vsubq_u8(bytes, vdupq_n_u8(0xC2)), vdupq_n_u8(0xDF - 0xC2 + 1));
            const uint8x16_t three_byte =
                vceqq_u8(vandq_u8(bytes, vdupq_n_u8(0xF0)), vdupq_n_u8(0xE0));
            const uint8x16_t leads = vorrq_u8(two_byte, three_byte);
            if (vminvq_u8(vorrq_u8(vorrq_u8(ascii, continuation), leads)) == 0) break;
            // A continuation byte where a lead expects one and nowhere else; those a lead in the
            // last two bytes expects lie past the block and leave the mask.
            const uint64_t three_nibbles = nibbles_of(three_byte);
            const uint64_t lead_nibbles = nibbles_of(leads);
            if (nibbles_of(continuation) != ((lead_nibbles << 4) | (three_nibbles << 8))) break;
            // Overlong forms after E0, surrogates after ED.
            const uint64_t low_second = nibbles_of(vcltq_u8(bytes, vdupq_n_u8(0xA0)));
            const uint64_t after_e0 = nibbles_of(vceqq_u8(bytes, vdupq_n_u8(0xE0))) << 4;
            const uint64_t after_ed = nibbles_of(vceqq_u8(bytes, vdupq_n_u8(0xED))) << 4;
            if (((after_e0 & low_second) | (after_ed & ~low_second)) != 0) break;
            // A sequence begun in the last two bytes may go on past the block.
            const unsigned end = (three_nibbles >> 56) & 1 ? 14 : (lead_nibbles >> 60) & 1 ? 15 : 16;
            const uint8x16_t starts = vandq_u8(vorrq_u8(ascii, leads),
                                               vcltq_u8(positions, vdupq_n_u8(static_cast<uint8_t>(end))));
            const uint8x16_t next = vandq_u8(vextq_u8(bytes, bytes, 1), low6);
            const uint8x16_t after_next = vandq_u8(vextq_u8(bytes, bytes, 2), low6);
            const uint16x8_t low = units_begun(vget_low_u8(bytes), vget_low_u8(next),
                                               vget_low_u8(after_next), vget_low_u8(two_byte),
                                               vget_low_u8(three_byte));
            const uint16x8_t high = units_begun(vget_high_u8(bytes), vget_high_u8(next),
                                                vget_high_u8(after_next), vget_high_u8(two_byte),
                                                vget_high_u8(three_byte));
            c.out += 2 * put_units(c.out, low, vget_low_u8(starts));
            c.out += 2 * put_units(c.out, high, vget_high_u8(starts));
            c.in += end;
        }
        // A block the vectors left, or the last bytes.
        if (!read_utf8_until(c, stretch_end(c.in, c.in_end, block)) || c.in == c.in_end) break;
    }
    return c.result(job);
}

#else
// Without NEON code the kernel is scalar; its reader is the scalar steps.
utf8_result read_utf8_neon(const utf8_job& job) { return read_utf8_scalar(job); }
#endif

}  // namespace icv::kernels

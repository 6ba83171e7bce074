// SPDX-License-Identifier: LGPL-2.1-or-later
// The NEON kernel from ISO-2022-KR to UCS-2LE: plain ASCII thirty-two bytes at a time while
// shifted in, and mixed text in blocks of 64 bytes whose masks of SO, SI and plain bytes, made
// sixteen bytes at a time, tell where the characters and pairs are (kernels/scalar_steps.h);
// the characters are then written one by one without a branch on their kinds. A block with
// anything else in it goes to the scalar steps, which stop exactly where the run ends.
#include "kernels/neon_target.h"

#if defined(ICV_NEON_KERNEL)
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

// Characters per scalar stretch between two tries of a vector block.
constexpr size_t scalar_stretch = 32;

// Which of sixteen bytes are SO, SI and plain (0x01..0x7F but SO, SI and ESC).
struct byte_classes {
    uint8x16_t so, si, plain;
};

inline byte_classes classes_of(uint8x16_t bytes) {
    const uint8x16_t so = vceqq_u8(bytes, vdupq_n_u8(ISO2022KR_SO));
    const uint8x16_t si = vceqq_u8(bytes, vdupq_n_u8(ISO2022KR_SI));
    const uint8x16_t esc = vceqq_u8(bytes, vdupq_n_u8(ISO2022KR_ESC));
    // byte - 1 below 0x7F: NUL wraps to 0xFF, and 0x80 on stay at 0x7F or above.
    const uint8x16_t ascii = vcltq_u8(vsubq_u8(bytes, vdupq_n_u8(1)), vdupq_n_u8(0x7F));
    return {so, si, vbicq_u8(ascii, vorrq_u8(vorrq_u8(so, si), esc))};
}

block_classes classify(const unsigned char* in) {
    const byte_classes b0 = classes_of(vld1q_u8(in));
    const byte_classes b1 = classes_of(vld1q_u8(in + 16));
    const byte_classes b2 = classes_of(vld1q_u8(in + 32));
    const byte_classes b3 = classes_of(vld1q_u8(in + 48));
    return {bits_of(b0.so, b1.so, b2.so, b3.so), bits_of(b0.si, b1.si, b2.si, b3.si),
            bits_of(b0.plain, b1.plain, b2.plain, b3.plain)};
}

// Plain ASCII while shifted in, thirty-two bytes at a time, worked on in locals, which stay in
// registers.
template <unit_order Order>
void take_ascii(decode_cursor& c, const unsigned char* start) {
    const uint8x16_t zero = vdupq_n_u8(0);
    const unsigned char* in = c.in;
    unsigned char* out = c.out;
    while (c.mode == 0 && c.in_end - in >= 32 && c.out_end - out >= 64) {
        const uint8x16_t low = vld1q_u8(in);
        const uint8x16_t high = vld1q_u8(in + 16);
        if (vminvq_u8(vandq_u8(classes_of(low).plain, classes_of(high).plain)) == 0) break;
        // Each byte and a zero after it: the code unit, little-endian.
        vst1q_u8(out, in_order<Order>(vzip1q_u8(low, zero)));
        vst1q_u8(out + 16, in_order<Order>(vzip2q_u8(low, zero)));
        vst1q_u8(out + 32, in_order<Order>(vzip1q_u8(high, zero)));
        vst1q_u8(out + 48, in_order<Order>(vzip2q_u8(high, zero)));
        in += 32;
        out += 64;
    }
    if (in != c.in) c.advance(start, in, 0, static_cast<size_t>(out - c.out), true, 0);
}

}  // namespace

decode_result neon_decode(const decode_job& job) {
    if (job.len < 32 || job.room < 64) return decode_scalar(job);  // too short for a block
    return job.order == unit_order::big
               ? decode_ascii_and_blocks<unit_order::big>(job, scalar_stretch,
                                                          take_ascii<unit_order::big>, classify)
               : decode_ascii_and_blocks<unit_order::little>(
                     job, scalar_stretch, take_ascii<unit_order::little>, classify);
}

}  // namespace icv::kernels

#endif  // defined(ICV_NEON_KERNEL)

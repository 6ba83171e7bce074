// SPDX-License-Identifier: LGPL-2.1-or-later
// What the parts of the NEON kernel share (kernels/neon_encode.cpp, kernels/neon_decode.cpp,
// kernels/neon_utf8.cpp): whether this build has their vector code, and the results of vector
// comparisons turned into bit masks, as the scalar steps' block arithmetic takes them. Advanced
// SIMD is part of every 64-bit ARM CPU's baseline, so nothing here needs a target attribute.
// The kernel reads UCS-2LE code units as the lanes of 16-bit vectors, which holds on
// little-endian ARM only: a big-endian build, like one without SIMD (ICV_NO_SIMD), has the
// scalar steps under the kernel's name.
#ifndef ICV_KERNELS_NEON_TARGET_H
#define ICV_KERNELS_NEON_TARGET_H

#include "kernels/kernel.h"

#if defined(__aarch64__) && defined(__ARM_NEON) && !defined(__AARCH64EB__) && !defined(ICV_NO_SIMD)
#define ICV_NEON_KERNEL 1
#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

namespace icv::kernels {

// Bit i set where byte i of m0..m3 (bytes 0..63, each 0xFF or 0) is set: each byte keeps its
// bit of a byte-sized weight, and pairwise additions fold eight bytes into one.
inline uint64_t bits_of(uint8x16_t m0, uint8x16_t m1, uint8x16_t m2, uint8x16_t m3) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t low = vpaddq_u8(vandq_u8(m0, weights), vandq_u8(m1, weights));
    const uint8x16_t high = vpaddq_u8(vandq_u8(m2, weights), vandq_u8(m3, weights));
    const uint8x16_t quarters = vpaddq_u8(low, high);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(quarters, quarters)), 0);
}

// Bit i set where byte i of eight (each 0xFF or 0) is set.
inline unsigned bits_of(uint8x8_t m) {
    const uint8x8_t weights = {1, 2, 4, 8, 16, 32, 64, 128};
    return vaddv_u8(vand_u8(m, weights));
}

// Bit i set where lane i of eight 16-bit lanes (each 0xFFFF or 0) is set.
inline unsigned bits_of(uint16x8_t m) { return bits_of(vmovn_u16(m)); }

// The sixteen bytes of eight code units with each unit's two bytes in `Order`, or back: code
// units loaded from a job's buffer become numbers, numbers become what a store writes into it.
template <unit_order Order>
inline uint8x16_t in_order(uint8x16_t units) {
    if constexpr (Order == unit_order::big) return vrev16q_u8(units);
    return units;
}

// The two directions, for neon_kernel (kernels/neon.cpp).
encode_result neon_encode(const encode_job& job);
decode_result neon_decode(const decode_job& job);

}  // namespace icv::kernels

#endif  // ICV_NEON_KERNEL conditions

#endif  // ICV_KERNELS_NEON_TARGET_H

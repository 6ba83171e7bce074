// SPDX-License-Identifier: LGPL-2.1-or-later
// What the two halves of the AVX-512 kernel share (kernels/avx512_encode.cpp,
// kernels/avx512_decode.cpp): the instruction sets their functions are compiled for, and the
// count of a mask's bits. Included by those two files only: everything here runs on a CPU
// with the kernel's instruction sets.
#ifndef ICV_KERNELS_AVX512_TARGET_H
#define ICV_KERNELS_AVX512_TARGET_H

#include "kernels/kernel.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// gcc 12 takes the deliberately undefined start values inside its AVX-512 intrinsics for
// uninitialised variables.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// AVX-512 with VBMI and VBMI2; the encoder also counts bits a byte at a time (BITALG, which
// every CPU with VBMI2 has), and the decoder asks for the same features.
#define ICV_AVX512                                                                            \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx512bitalg,bmi," \
                          "bmi2,popcnt,lzcnt")))
// The steps pass blocks in vector registers, which a call would put through memory: they are
// inlined whatever the optimisation level (packagers build with -O2).
#define ICV_AVX512_STEP ICV_AVX512 __attribute__((always_inline)) inline

namespace icv::kernels {

// The number of set bits of a mask.
ICV_AVX512_STEP size_t bits_in(uint64_t mask) { return static_cast<size_t>(_mm_popcnt_u64(mask)); }

// The 16-bit lanes of `units` with their two bytes in `Order`, or back: code units loaded from a
// job's buffer become numbers, numbers become what a store writes into it.
template <unit_order Order>
ICV_AVX512_STEP __m512i in_order(__m512i units) {
    if constexpr (Order == unit_order::big) return _mm512_shldi_epi16(units, units, 8);
    return units;
}

// The 64 bytes from `in` as 32 code units in `Order`.
template <unit_order Order>
ICV_AVX512_STEP __m512i load_units(const unsigned char* in) {
    return in_order<Order>(_mm512_loadu_si512(in));
}

// The two directions, for avx512_kernel (kernels/avx512.cpp).
encode_result avx512_encode(const encode_job& job);
decode_result avx512_decode(const decode_job& job);

}  // namespace icv::kernels

#endif  // defined(__x86_64__) && !defined(ICV_NO_SIMD)

#endif  // ICV_KERNELS_AVX512_TARGET_H

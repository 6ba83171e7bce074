// SPDX-License-Identifier: LGPL-2.1-or-later
// The AVX-512 kernel (with VBMI, VBMI2 and BITALG): blocks of 64 code units or 64 bytes at
// once, in both directions, without a branch per character: kernels/avx512_encode.cpp from
// UCS-2LE to ISO-2022-KR, kernels/avx512_decode.cpp back, over what kernels/avx512_target.h
// gives both. Without SIMD (ICV_NO_SIMD) it is the scalar kernel under another name, which
// no CPU runs.
#include "kernels/avx512_target.h"
#include "kernels/cpu_features.h"
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

// cpuid leaf 7: EBX bits 3 (BMI1), 8 (BMI2), 16 (AVX512F), 30 (AVX512BW), 31 (AVX512VL); ECX
// bits 1 (VBMI), 6 (VBMI2), 12 (BITALG); leaf 1: ECX bit 23 (POPCNT); with the ZMM and opmask
// registers saved by the operating system.
bool runs_on(const cpu_features& cpu) {
    return cpu.saves_zmm() && cpu.leaf1_ecx_bit(23) && cpu.leaf7_ebx_bit(3) &&
           cpu.leaf7_ebx_bit(8) && cpu.leaf7_ebx_bit(16) && cpu.leaf7_ebx_bit(30) &&
           cpu.leaf7_ebx_bit(31) && cpu.leaf7_ecx_bit(1) && cpu.leaf7_ecx_bit(6) &&
           cpu.leaf7_ecx_bit(12);
}

}  // namespace

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
const kernel avx512_kernel = {"avx512", runs_on, avx512_encode, avx512_decode};
#else
const kernel avx512_kernel = {"avx512", runs_on, encode_scalar, decode_scalar};
#endif

}  // namespace icv::kernels

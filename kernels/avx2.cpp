// SPDX-License-Identifier: LGPL-2.1-or-later
// The AVX2 kernel: blocks of 16 code units (kernels/avx2_encode.cpp, UCS-2LE to ISO-2022-KR) and
// of 64 bytes (kernels/avx2_decode.cpp, back), classified by compares and movemasks, laid out
// by byte shuffles looked up by their masks, with the characters looked up by ordinary loads
// (no gathers); its UTF-8 reader is kernels/avx2_utf8.cpp. Without SIMD (ICV_NO_SIMD) it is the
// scalar kernel under another name, which no CPU runs.
#include "kernels/avx2_target.h"
#include "kernels/cpu_features.h"
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

// cpuid leaf 7: EBX bits 5 (AVX2), 3 (BMI1) and 8 (BMI2); leaf 1: ECX bit 23 (POPCNT); with the
// YMM registers saved by the operating system.
bool runs_on(const cpu_features& cpu) {
    return cpu.saves_ymm() && cpu.leaf7_ebx_bit(5) && cpu.leaf7_ebx_bit(3) &&
           cpu.leaf7_ebx_bit(8) && cpu.leaf1_ecx_bit(23);
}

}  // namespace

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
const kernel avx2_kernel = {"avx2", runs_on, avx2_encode, avx2_decode};
#else
const kernel avx2_kernel = {"avx2", runs_on, encode_scalar, decode_scalar};
#endif

}  // namespace icv::kernels

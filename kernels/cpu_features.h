// SPDX-License-Identifier: LGPL-2.1-or-later
// What the CPU and the operating system answered about the instruction sets, from which each
// kernel tells whether it runs here (kernel::runs_on). On x86_64 the CPU is asked with cpuid
// directly, three questions only; on aarch64 the operating system's AT_HWCAP answers. Neither
// is asked at load time (kernels/dispatch.cpp): under a hypervisor each cpuid costs
// microseconds, and a module loaded for one short string (icv_str) should not pay for a choice
// that cannot matter to it. A build without SIMD (ICV_NO_SIMD) asks nothing: every
// answer is no, and only the scalar kernel runs.
#ifndef ICV_KERNELS_CPU_FEATURES_H
#define ICV_KERNELS_CPU_FEATURES_H

namespace icv::kernels {

struct cpu_features {
    unsigned leaf1_ecx = 0;  // cpuid leaf 1
    unsigned leaf1_edx = 0;
    unsigned leaf7_ebx = 0;  // cpuid leaf 7, subleaf 0
    unsigned leaf7_ecx = 0;
    unsigned xcr0 = 0;  // the register state the operating system saves (0 without OSXSAVE)
    unsigned long hwcap = 0;  // aarch64: the features Linux reports in AT_HWCAP

    bool leaf1_edx_bit(unsigned n) const { return (leaf1_edx >> n) & 1; }
    bool leaf1_ecx_bit(unsigned n) const { return (leaf1_ecx >> n) & 1; }
    bool leaf7_ebx_bit(unsigned n) const { return (leaf7_ebx >> n) & 1; }
    bool leaf7_ecx_bit(unsigned n) const { return (leaf7_ecx >> n) & 1; }
    bool saves_ymm() const { return (xcr0 & 0x6) == 0x6; }
    bool saves_zmm() const { return (xcr0 & 0xE6) == 0xE6; }  // and the opmask registers
    bool hwcap_bit(unsigned n) const { return (hwcap >> n) & 1; }
};

// The answers, asked once.
const cpu_features& this_cpu();

}  // namespace icv::kernels

#endif  // ICV_KERNELS_CPU_FEATURES_H

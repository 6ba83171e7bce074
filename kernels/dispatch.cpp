// SPDX-License-Identifier: LGPL-2.1-or-later
// Which implementation runs: the best this CPU and operating system support (the last of
// kernels/kernels.def whose runs_on says so), chosen once, at the first conversion long enough
// for a vector kernel to matter; select() replaces it.
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#elif defined(__aarch64__)
#include <sys/auxv.h>
#endif

#include "kernels/cpu_features.h"
#include "kernels/kernel.h"

namespace icv::kernels {
namespace {

cpu_features ask_cpu() {
    cpu_features f;
#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return f;
    f.leaf1_ecx = ecx;
    f.leaf1_edx = edx;
    if (f.leaf1_ecx_bit(27)) {  // OSXSAVE: the operating system tells what it saves
        unsigned xcr0_high = 0;
        __asm__("xgetbv" : "=a"(f.xcr0), "=d"(xcr0_high) : "c"(0));
    }
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return f;
    f.leaf7_ebx = ebx;
    f.leaf7_ecx = ecx;
#elif defined(__aarch64__) && !defined(ICV_NO_SIMD)
    f.hwcap = getauxval(AT_HWCAP);
#endif
    return f;
}

// Null until the first choice. Relaxed: a choice changes which equivalent code runs, nothing
// that another thread reads.
std::atomic<const kernel*> in_use{nullptr};

const kernel& choose() {
    const kernel* best = &scalar_kernel;
    for (const kernel* k : all_kernels)
        if (runs_here(*k)) best = k;
    in_use.store(best, std::memory_order_relaxed);
    return *best;
}

// Below this many input bytes, before any choice, the scalar kernel does: no vector block of
// any kernel is that short.
constexpr size_t worth_choosing = 256;

}  // namespace

const cpu_features& this_cpu() {
    static const cpu_features f = ask_cpu();
    return f;
}

bool runs_here(const kernel& k) { return k.runs_on(this_cpu()); }

const kernel& active(size_t input_bytes) {
    const kernel* k = in_use.load(std::memory_order_relaxed);
    if (k != nullptr) return *k;
    return input_bytes < worth_choosing ? scalar_kernel : choose();
}

const kernel& active() {
    const kernel* k = in_use.load(std::memory_order_relaxed);
    return k != nullptr ? *k : choose();
}

int select(const char* name) {
    for (const kernel* k : all_kernels) {
        if (std::strcmp(k->name, name) != 0) continue;
        if (!runs_here(*k)) return 0;
        in_use.store(k, std::memory_order_relaxed);
        return 1;
    }
    return -1;
}

}  // namespace icv::kernels

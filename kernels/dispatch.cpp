// Which implementation runs: the best this CPU and operating system support, chosen once, at the
// first conversion long enough for a vector kernel to matter; select() replaces it.
//
// The CPU is asked with cpuid directly, three questions only, and not at load time: under a
// hypervisor each cpuid costs microseconds, and a module loaded for one short string (icv_str)
// should not pay for a choice that cannot matter to it.
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "kernels/kernel.h"

namespace icv::kernels {
namespace {

struct cpu_features {
    bool sse2 = false;
    bool avx2 = false;    // with BMI1, BMI2, POPCNT, which every CPU with AVX2 has
    bool avx512 = false;  // F, BW, VL, VBMI, VBMI2, BITALG, with BMI1, BMI2, POPCNT
};

// A build without SIMD (ICV_NO_SIMD) has the scalar kernel only.
cpu_features ask_cpu() {
    cpu_features f;
#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return f;
    f.sse2 = (edx >> 26) & 1;
    const bool popcnt = (ecx >> 23) & 1;
    const bool osxsave = (ecx >> 27) & 1;
    if (!osxsave) return f;
    unsigned xcr0_low = 0, xcr0_high = 0;
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    const bool os_saves_ymm = (xcr0_low & 0x6) == 0x6;
    const bool os_saves_zmm = (xcr0_low & 0xE6) == 0xE6;  // and the opmask registers
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return f;
    auto bit = [](unsigned word, unsigned n) { return ((word >> n) & 1) != 0; };
    f.avx2 = os_saves_ymm && popcnt && bit(ebx, 5) && bit(ebx, 3) && bit(ebx, 8);
    f.avx512 = os_saves_zmm && popcnt && bit(ebx, 3) && bit(ebx, 8) && bit(ebx, 16) &&
               bit(ebx, 30) && bit(ebx, 31) && bit(ecx, 1) && bit(ecx, 6) && bit(ecx, 12);
#endif
    return f;
}

const cpu_features& features() {
    static const cpu_features f = ask_cpu();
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

bool runs_here(const kernel& k) {
    if (&k == &scalar_kernel) return true;
    if (&k == &sse2_kernel) return features().sse2;
    if (&k == &avx2_kernel) return features().avx2;
    if (&k == &avx512_kernel) return features().avx512;
    return false;
}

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

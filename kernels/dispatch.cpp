// Which implementation runs: the best this CPU and operating system support, chosen once when
// the module is loaded; select() replaces it.
#include <atomic>
#include <cstring>

#include "kernels/kernel.h"

namespace icv::kernels {
namespace {

bool cpu_has_avx512_kernel_features() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

const kernel* best_here() {
    const kernel* best = &scalar_kernel;
    for (const kernel* k : all_kernels)
        if (runs_here(*k)) best = k;
    return best;
}

// Relaxed: a selection changes which equivalent code runs, nothing that another thread reads.
std::atomic<const kernel*> in_use{best_here()};

}  // namespace

bool runs_here(const kernel& k) {
    if (&k == &scalar_kernel) return true;
#if defined(__x86_64__)
    __builtin_cpu_init();  // may run before the constructors of libgcc's own data
    if (&k == &sse2_kernel) return __builtin_cpu_supports("sse2");
    if (&k == &avx2_kernel) return __builtin_cpu_supports("avx2");
    if (&k == &avx512_kernel) return cpu_has_avx512_kernel_features();
#endif
    return false;
}

const kernel& active() { return *in_use.load(std::memory_order_relaxed); }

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

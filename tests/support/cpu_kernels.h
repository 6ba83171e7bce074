// The run kernels a module may use, and which of them this CPU runs, told from the flags the
// kernel reports in /proc/cpuinfo (not from the module's own detection, which is under test).
#ifndef ICV_TESTS_SUPPORT_CPU_KERNELS_H
#define ICV_TESTS_SUPPORT_CPU_KERNELS_H

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace icv_test {

inline const std::set<std::string>& cpu_flags() {
    static const std::set<std::string> flags = [] {
        std::set<std::string> found;
        std::ifstream cpuinfo("/proc/cpuinfo");
        std::string line;
        while (std::getline(cpuinfo, line)) {
            if (line.rfind("flags", 0) != 0) continue;
            std::istringstream words(line.substr(line.find(':') + 1));
            for (std::string w; words >> w;) found.insert(w);
            break;
        }
        return found;
    }();
    return flags;
}

// A build without SIMD (ICV_NO_SIMD) runs the scalar kernel only, whatever the CPU.
inline bool cpu_runs_kernel(const std::string& name) {
    auto has = [](const char* flag) { return cpu_flags().count(flag) != 0; };
    if (name == "scalar") return true;
#ifdef ICV_NO_SIMD
    return false;
#endif
    if (name == "sse2") return has("sse2");
    if (name == "avx2") return has("avx2");
    if (name == "avx512")
        return has("avx512f") && has("avx512bw") && has("avx512vl") && has("avx512vbmi") &&
               has("avx512_vbmi2") && has("avx512_bitalg") && has("bmi1") && has("bmi2") &&
               has("popcnt");
    return false;
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_CPU_KERNELS_H

// Which run kernels this CPU runs, told from the flags the operating system reports in
// /proc/cpuinfo and those kernels/kernels.def names for each kernel (not from the module's own
// detection, which is under test).
#ifndef ICV_TESTS_SUPPORT_CPU_KERNELS_H
#define ICV_TESTS_SUPPORT_CPU_KERNELS_H

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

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

struct kernel_flags {
    std::string_view name;
    std::string_view cpuinfo_flags;  // separated by spaces
};

inline constexpr kernel_flags kernels_flags[] = {
#define ICV_KERNEL(name, cpuinfo_flags) {#name, cpuinfo_flags},
#include "kernels/kernels.def"
#undef ICV_KERNEL
};

// A build without SIMD (ICV_NO_SIMD) runs the scalar kernel only, whatever the CPU; a kernel
// kernels.def does not list runs nowhere.
inline bool cpu_runs_kernel(std::string_view name) {
#ifdef ICV_NO_SIMD
    return name == "scalar";
#endif
    for (const kernel_flags& k : kernels_flags) {
        if (k.name != name) continue;
        std::istringstream words{std::string(k.cpuinfo_flags)};
        for (std::string flag; words >> flag;)
            if (cpu_flags().count(flag) == 0) return false;
        return true;
    }
    return false;
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_CPU_KERNELS_H

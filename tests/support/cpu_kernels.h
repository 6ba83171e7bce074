// SPDX-License-Identifier: LGPL-2.1-or-later
// Which run kernels this CPU runs, told from the features the operating system reports and those
// kernels/kernels.def names for each kernel (not from the module's own detection, which is
// under test): on x86_64 the flags of /proc/cpuinfo; on aarch64 the AT_HWCAP word of the
// process's auxiliary vector, read from /proc/self/auxv, its bits named as Linux names them.
// (Under qemu-user /proc/cpuinfo is the host's, but the auxiliary vector is the emulated CPU's.)
#ifndef ICV_TESTS_SUPPORT_CPU_KERNELS_H
#define ICV_TESTS_SUPPORT_CPU_KERNELS_H

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace icv_test {

#if defined(__aarch64__)
// AT_HWCAP's bits from the lowest, as /proc/cpuinfo shows them under "Features".
inline constexpr std::string_view hwcap_names[] = {
    "fp",    "asimd",   "evtstrm", "aes",   "pmull",   "sha1",  "sha2",    "crc32",
    "atomics", "fphp",  "asimdhp", "cpuid", "asimdrdm", "jscvt", "fcma",   "lrcpc",
    "dcpop", "sha3",    "sm3",     "sm4",   "asimddp", "sha512", "sve",    "asimdfhm"};

inline std::set<std::string> read_cpu_flags() {
    constexpr uint64_t at_null = 0, at_hwcap = 16;
    std::set<std::string> found;
    std::ifstream auxv("/proc/self/auxv", std::ios::binary);
    uint64_t entry[2];
    while (auxv.read(reinterpret_cast<char*>(entry), sizeof entry) && entry[0] != at_null) {
        if (entry[0] != at_hwcap) continue;
        for (size_t bit = 0; bit < std::size(hwcap_names); ++bit)
            if ((entry[1] >> bit) & 1) found.emplace(hwcap_names[bit]);
    }
    return found;
}
#else
inline std::set<std::string> read_cpu_flags() {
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
}
#endif

inline const std::set<std::string>& cpu_flags() {
    static const std::set<std::string> flags = read_cpu_flags();
    return flags;
}

struct kernel_flags {
    std::string_view name;
    std::string_view cpu_flags;  // separated by spaces
};

// The kernels this build has (kernels/built_kernels.h).
inline constexpr kernel_flags kernels_flags[] = {
#define ICV_BUILT_KERNEL(name, cpu_flags) {#name, cpu_flags},
#include "kernels/built_kernels.h"
#undef ICV_BUILT_KERNEL
};

// A build without SIMD (ICV_NO_SIMD) runs the scalar kernel only, whatever the CPU; a kernel
// this build does not have runs nowhere.
inline bool cpu_runs_kernel(std::string_view name) {
#ifdef ICV_NO_SIMD
    return name == "scalar";
#endif
    for (const kernel_flags& k : kernels_flags) {
        if (k.name != name) continue;
        std::istringstream words{std::string(k.cpu_flags)};
        for (std::string flag; words >> flag;)
            if (cpu_flags().count(flag) == 0) return false;
        return true;
    }
    return false;
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_CPU_KERNELS_H

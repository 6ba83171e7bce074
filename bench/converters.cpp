// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/converters.h"

#include <cctype>

#include "bench/module_files.h"

namespace bench {
namespace {

// One converter per implementation, by the name its benchmarks carry.
struct implementation_row {
    const char* name;
    implementation how;
};

const implementation_row implementation_rows[] = {
    {"module", implementation::framework}, {"module_direct", implementation::module},
    {"libc", implementation::libc},        {"bridge", implementation::bridge},
    {"icu", implementation::icu},          {"python", implementation::python},
    {"memcpy", implementation::memcpy},
};

// "UCS-2LE" -> "ucs2le": the name in lower case, letters and digits only.
std::string slug(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return out;
}

}  // namespace

std::string encoding_pair::key() const { return slug(from) + "_to_" + slug(to); }

std::string encoding_pair::heading() const { return from + " to " + to; }

const std::vector<std::string>& run_kernels() {
    static const std::vector<std::string> kernels = {"scalar", "sse2", "avx2", "avx512"};
    return kernels;
}

std::vector<converter> converters_of(const encoding_pair& pair) {
    std::vector<converter> list;
    for (const implementation_row& row : implementation_rows) list.push_back({row.name, row.how, pair, ""});
    if (!module_file(module_copy::kernel_selection, pair.from, pair.to).empty()) {
        for (const std::string& kernel : run_kernels()) {
            list.push_back({"kernel_" + kernel, implementation::module, pair, kernel});
        }
    }
    return list;
}

bool supports(implementation how, policy p, call_shape shape) {
    const bool ours = how == implementation::framework || how == implementation::module;
    if ((p == policy::hex || p == policy::transliterate) && !ours && how != implementation::memcpy) {
        return false;
    }
    switch (shape) {
        case call_shape::whole:
            return true;
        case call_shape::one_shot_held:
        case call_shape::threads:
            return how == implementation::framework;
        case call_shape::stream64:
        case call_shape::one_shot:
        case call_shape::fresh:
            return how != implementation::python;
    }
    return false;
}

}  // namespace bench

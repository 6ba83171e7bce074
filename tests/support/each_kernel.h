// SPDX-License-Identifier: LGPL-2.1-or-later
// Tests that run once per run kernel (kernels/kernel.h) through the copies of the modules built
// with kernel selection, which name their kernels themselves. A kernel this CPU runs must be
// taken by every module, one it does not run must be refused; only then is the case skipped.
// So every kernel the machine supports is exercised, or the test fails.
#ifndef ICV_TESTS_SUPPORT_EACH_KERNEL_H
#define ICV_TESTS_SUPPORT_EACH_KERNEL_H

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/codecs.h"
#include "tests/support/cpu_kernels.h"
#include "tests/support/module_under_test.h"

namespace icv_test {

// The copy of the module of a pair of a codec with ISO-2022-KR built against this build's
// transliteration library, with kernel selection; loaded once.
inline const module_under_test& with_kernel_selection(std::string_view from, std::string_view to) {
    static std::map<std::string, std::unique_ptr<const module_under_test>> loaded;
    const std::string path = variant_path(with_translit, from, to);
    std::unique_ptr<const module_under_test>& m = loaded[path];
    if (m == nullptr) {
        const std::string partner = codec_named(from == "ISO2022-KR" ? to : from).descriptor();
        m = std::make_unique<const module_under_test>(path, partner.c_str());
    }
    return *m;
}

// UCS-2LE to ISO-2022-KR without a transliteration library.
inline const module_under_test& forward_with_kernel_selection() {
    static const module_under_test module(variant_path("without_library", "UCS-2LE", "ISO2022-KR"));
    return module;
}

inline const module_under_test& reverse_with_kernel_selection() {
    return with_kernel_selection("ISO2022-KR", "UCS-2LE");
}

// The forward module built against this build's transliteration library.
inline const module_under_test& translit_with_kernel_selection() {
    return with_kernel_selection("UCS-2LE", "ISO2022-KR");
}

// UTF-8 to ISO-2022-KR, against this build's transliteration library.
inline const module_under_test& utf8_with_kernel_selection() {
    return with_kernel_selection("UTF-8", "ISO2022-KR");
}

// ISO-2022-KR to UTF-8.
inline const module_under_test& iso2022kr_to_utf8_with_kernel_selection() {
    return with_kernel_selection("ISO2022-KR", "UTF-8");
}

// The modules with kernel selection the kernels serve: the forward one without a library, and
// the copy of every pair of a codec with ISO-2022-KR.
inline const std::vector<const module_under_test*>& modules_with_kernel_selection() {
    static const std::vector<const module_under_test*> modules = [] {
        std::vector<const module_under_test*> all = {&forward_with_kernel_selection()};
        for (const pair& p : pairs)
            if ((p.from == "ISO2022-KR") != (p.to == "ISO2022-KR"))
                all.push_back(&with_kernel_selection(p.from, p.to));
        return all;
    }();
    return modules;
}

// The kernels, as the modules name them.
inline const std::vector<std::string>& kernel_names() {
    static const std::vector<std::string> names =
        forward_with_kernel_selection().loaded().kernels();
    return names;
}

class each_kernel : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::string& name = GetParam();
        const bool cpu_runs = cpu_runs_kernel(name);
        for (const module_under_test* m : modules_with_kernel_selection()) {
            ASSERT_EQ(m->loaded().kernels(), kernel_names()) << m->loaded().path();
            const int answer = m->loaded().select_kernel(name.c_str());
            ASSERT_EQ(answer, cpu_runs ? 1 : 0)
                << "kernel " << name
                << ": the module's answer disagrees with the features the system reports";
            if (cpu_runs) {
                ASSERT_EQ(m->loaded().kernel_in_use(), name);
            }
        }
        if (!cpu_runs) GTEST_SKIP() << "this CPU does not run the " << name << " kernel";
    }
};

inline std::string kernel_case_name(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

}  // namespace icv_test

#define ICV_INSTANTIATE_FOR_EACH_KERNEL(suite)                                   \
    INSTANTIATE_TEST_SUITE_P(kernels, suite,                                     \
                             ::testing::ValuesIn(::icv_test::kernel_names()), \
                             ::icv_test::kernel_case_name)

#endif  // ICV_TESTS_SUPPORT_EACH_KERNEL_H

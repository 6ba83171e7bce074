// SPDX-License-Identifier: LGPL-2.1-or-later
// What the framework's tests share: the built module, conversions through a descriptor, a
// setting of ICV_MODULE_PATH for one test, and whether a module file is loaded.
#ifndef ICV_TESTS_FRAMEWORK_FRAMEWORK_SUPPORT_H
#define ICV_TESTS_FRAMEWORK_FRAMEWORK_SUPPORT_H

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "icv.h"
#include "tests/support/build_paths.h"
#include "tests/support/whole_conversion.h"

namespace icv_framework_test {

namespace fs = std::filesystem;

inline const icv_t failed_open = reinterpret_cast<icv_t>(-1);
constexpr size_t failed = static_cast<size_t>(-1);

inline std::string bytes_of(std::initializer_list<unsigned char> values) {
    return std::string(values.begin(), values.end());
}

// U+AC00 alone, converted and flushed: designation, shift out, the KS X 1001 code, shift in.
inline const std::string hangul_ga_iso2022kr =
    bytes_of({0x1B, 0x24, 0x29, 0x43, 0x0E, 0x30, 0x21, 0x0F});

// The UCS-2LE to ISO-2022-KR module of the build, which tests copy under other pair names.
inline const fs::path built_module = icv_test::module_path("UCS-2LE", "ISO2022-KR");

struct conversion_run {
    size_t result = failed;  // of the converting call
    int error = 0;           // errno after it, when it failed
    size_t input_left = 0;
    std::string output;  // including what the flush wrote
};

// Converts all of `input` in one call with ample room, then ends the stream.
inline conversion_run convert_and_flush(icv_t cd, const std::string& input) {
    const icv_test::whole_conversion whole = icv_test::convert_whole(cd, input);
    EXPECT_NE(whole.end_result, failed) << std::strerror(errno);
    conversion_run run;
    run.result = whole.result;
    run.error = whole.error;
    run.input_left = input.size() - whole.consumed;
    run.output = whole.output;
    return run;
}

// Sets ICV_MODULE_PATH for one test and restores what was there before.
class module_path_setting {
public:
    module_path_setting() {
        if (const char* old = getenv(variable)) previous_ = old;
    }
    ~module_path_setting() {
        if (previous_)
            setenv(variable, previous_->c_str(), 1);
        else
            unsetenv(variable);
    }
    module_path_setting(const module_path_setting&) = delete;
    module_path_setting& operator=(const module_path_setting&) = delete;
    void set(const std::string& value) { setenv(variable, value.c_str(), 1); }
    void clear() { unsetenv(variable); }

private:
    static constexpr const char* variable = "ICV_MODULE_PATH";
    std::optional<std::string> previous_;
};

inline void copy_file_to(const fs::path& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Whether the file is loaded into this process, by whatever means.
inline bool is_loaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

}  // namespace icv_framework_test

#endif  // ICV_TESTS_FRAMEWORK_FRAMEWORK_SUPPORT_H

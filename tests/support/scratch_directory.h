// SPDX-License-Identifier: LGPL-2.1-or-later
// A temporary directory of a test's own, removed with everything in it when the test ends.
#ifndef ICV_TESTS_SUPPORT_SCRATCH_DIRECTORY_H
#define ICV_TESTS_SUPPORT_SCRATCH_DIRECTORY_H

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace icv_test {

class scratch_directory {
public:
    // Under the system's temporary directory, named after `purpose`.
    explicit scratch_directory(const std::string& purpose) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (purpose + ".XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;
    ~scratch_directory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_SCRATCH_DIRECTORY_H

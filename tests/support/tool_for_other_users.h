// SPDX-License-Identifier: LGPL-2.1-or-later
// The build's icvconv as another user can run it. Where every directory above the build tree
// lets others through, that is the build's own program; where one does not (a checkout in a
// 0700 directory, such as one under /root), a copy of the program, its libraries and the
// module it is to use goes to a scratch directory everyone can read, and the program is run
// with the environment that makes it find them there.
#ifndef ICV_TESTS_SUPPORT_TOOL_FOR_OTHER_USERS_H
#define ICV_TESTS_SUPPORT_TOOL_FOR_OTHER_USERS_H

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch_directory.h"

namespace icv_test {

class tool_for_other_users {
public:
    // `build` is the build tree; `modules` the module files (names in build/modules) the
    // program will need.
    tool_for_other_users(const std::filesystem::path& build, const std::vector<std::string>& modules)
        : program_(build / "bin" / "icvconv") {
        if (reachable_by_others(build)) return;
        namespace fs = std::filesystem;
        copy_ = std::make_unique<scratch_directory>("icvconv_for_other_users");
        const fs::path& top = copy_->path();
        fs::create_directories(top / "bin");
        fs::create_directories(top / "lib");
        fs::create_directories(top / "modules");
        fs::copy_file(program_, top / "bin" / "icvconv");
        // The framework, and the codec library every module links (found here through
        // LD_LIBRARY_PATH, which the loader searches before the module's own RUNPATH).
        for (const char* library : {"libicv.so.0", "libicv-codecs.so.0"})
            fs::copy_file(fs::canonical(build / "lib" / library), top / "lib" / library);
        for (const std::string& module : modules)
            fs::copy_file(build / "modules" / module, top / "modules" / module);
        for (const fs::path& directory : {top, top / "bin", top / "lib", top / "modules"})
            fs::permissions(directory, fs::perms(0755));
        program_ = top / "bin" / "icvconv";
        environment_ = {{"LD_LIBRARY_PATH", (top / "lib").string()},
                        {"ICV_MODULE_PATH", (top / "modules").string()}};
    }

    const std::filesystem::path& program() const { return program_; }
    // What the program's environment needs besides the test's own.
    const std::vector<std::pair<std::string, std::string>>& environment() const {
        return environment_;
    }

private:
    // Whether every directory from the root down to `path` lets others search it.
    static bool reachable_by_others(const std::filesystem::path& path) {
        std::filesystem::path at = std::filesystem::absolute(path);
        for (;;) {
            struct stat s;
            if (::stat(at.c_str(), &s) != 0 || (s.st_mode & S_IXOTH) == 0) return false;
            if (at == at.root_path()) return true;
            at = at.parent_path();
        }
    }

    std::filesystem::path program_;
    std::vector<std::pair<std::string, std::string>> environment_;
    std::unique_ptr<scratch_directory> copy_;
};

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_TOOL_FOR_OTHER_USERS_H

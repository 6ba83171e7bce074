// SPDX-License-Identifier: LGPL-2.1-or-later
#include "file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

namespace icvconv {
namespace {

// Symbolic links a path may pass through before it names the file: the kernel's limit.
constexpr int most_links_followed = 40;

bool status_of(const std::string& path, struct stat* status) {
    return path == standard_input_argument ? fstat(STDIN_FILENO, status) == 0
                                           : stat(path.c_str(), status) == 0;
}

bool same_status(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool names_an_input(const std::string& path, const std::vector<std::string>& inputs) {
    struct stat path_status;
    if (path.empty() || stat(path.c_str(), &path_status) != 0) return false;
    for (const std::string& input : inputs) {
        struct stat input_status;
        if (status_of(input, &input_status) && same_status(input_status, path_status))
            return true;
    }
    return false;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat a_status;
    struct stat b_status;
    const bool a_exists = stat(a.c_str(), &a_status) == 0;
    const bool b_exists = stat(b.c_str(), &b_status) == 0;
    if (a_exists || b_exists) return a_exists && b_exists && same_status(a_status, b_status);
    std::string a_created;
    std::string b_created;
    if (!file_created_by(a, &a_created) || !file_created_by(b, &b_created)) return false;
    std::error_code a_error;
    std::error_code b_error;
    const std::filesystem::path a_resolved = std::filesystem::weakly_canonical(a_created, a_error);
    const std::filesystem::path b_resolved = std::filesystem::weakly_canonical(b_created, b_error);
    if (a_error || b_error) return a_created == b_created;
    return a_resolved == b_resolved;
}

bool file_created_by(const std::string& path, std::string* created) {
    std::string current = path;
    for (int links = 0; links < most_links_followed; ++links) {
        struct stat status;
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            *created = current;
            return true;
        }
        char target[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), target, sizeof target - 1);
        if (length < 0) return false;
        target[length] = '\0';
        current = target[0] == '/' ? std::string(target) : directory_of(current) + "/" + target;
    }
    errno = ELOOP;
    return false;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace icvconv

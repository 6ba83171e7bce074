#include "module_directories.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>

namespace libicv {
namespace {

// Any object of this library: dladdr on it tells where the library was loaded from.
const char library_address_marker = 0;

// Only a library loaded from the build tree may look at the build tree's modules: an installed
// copy must never pick up stale modules from a build directory that happens to exist.
bool library_runs_from_build_tree() {
    Dl_info info;
    if (dladdr(&library_address_marker, &info) == 0 || info.dli_fname == nullptr) return false;
    char library_directory[PATH_MAX];
    const char* last_slash = std::strrchr(info.dli_fname, '/');
    if (last_slash == nullptr) return false;
    const std::size_t length = static_cast<std::size_t>(last_slash - info.dli_fname);
    if (length >= sizeof library_directory) return false;
    std::memcpy(library_directory, info.dli_fname, length);
    library_directory[length] = '\0';

    // Both sides resolved, so that a symbolic link or a relative run path still compares equal.
    char resolved_library_directory[PATH_MAX];
    char resolved_build_directory[PATH_MAX];
    if (realpath(library_directory, resolved_library_directory) == nullptr) return false;
    if (realpath(ICV_BUILD_LIBRARY_DIR, resolved_build_directory) == nullptr) return false;
    return std::strcmp(resolved_library_directory, resolved_build_directory) == 0;
}

}  // namespace

module_directory_cursor::module_directory_cursor()
    // secure_getenv: a set-user-ID program must not load modules named by its caller.
    : environment_rest_(secure_getenv("ICV_MODULE_PATH")), stage_(stage::environment) {}

bool module_directory_cursor::next(std::string_view* directory) {
    while (stage_ == stage::environment) {
        if (environment_rest_ == nullptr || *environment_rest_ == '\0') {
            stage_ = stage::build_tree;
            break;
        }
        const char* end = std::strchr(environment_rest_, ':');
        if (end == nullptr) end = environment_rest_ + std::strlen(environment_rest_);
        const std::string_view entry(environment_rest_,
                                     static_cast<std::size_t>(end - environment_rest_));
        environment_rest_ = (*end == ':') ? end + 1 : end;
        if (!entry.empty()) {
            *directory = entry;
            return true;
        }
    }
    if (stage_ == stage::build_tree) {
        stage_ = stage::installed;
        if (library_runs_from_build_tree()) {
            *directory = ICV_BUILD_MODULE_DIR;
            return true;
        }
    }
    if (stage_ == stage::installed) {
        stage_ = stage::done;
        *directory = ICV_INSTALL_MODULE_DIR;
        return true;
    }
    return false;
}

bool join_path(std::string_view directory, std::string_view file, char (&path)[PATH_MAX]) {
    if (directory.size() + 1 + file.size() >= sizeof path) return false;
    char* cursor = path;
    std::memcpy(cursor, directory.data(), directory.size());
    cursor += directory.size();
    *cursor++ = '/';
    std::memcpy(cursor, file.data(), file.size());
    cursor[file.size()] = '\0';
    return true;
}

}  // namespace libicv

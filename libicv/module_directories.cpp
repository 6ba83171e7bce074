// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module_directories.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>

#include "text_hash.h"

namespace libicv {
namespace {

// Any object of this library: dladdr on it tells where the library was loaded from.
const char library_address_marker = 0;

// The directory this library was loaded from; false when the loader cannot tell.
bool find_library_directory(char (&directory)[PATH_MAX]) {
    Dl_info info;
    if (dladdr(&library_address_marker, &info) == 0 || info.dli_fname == nullptr) return false;
    const char* last_slash = std::strrchr(info.dli_fname, '/');
    if (last_slash == nullptr) return false;
    const std::size_t length = static_cast<std::size_t>(last_slash - info.dli_fname);
    if (length >= sizeof directory) return false;
    std::memcpy(directory, info.dli_fname, length);
    directory[length] = '\0';
    return true;
}

// Only a library loaded from the build tree may look at the build tree's modules: an installed
// copy must never pick up stale modules from a build directory that happens to exist.
bool runs_from_build_tree(const char* library_directory) {
    // Both sides resolved, so that a symbolic link or a relative run path still compares equal.
    char resolved_library_directory[PATH_MAX];
    char resolved_build_directory[PATH_MAX];
    if (realpath(library_directory, resolved_library_directory) == nullptr) return false;
    if (realpath(ICV_BUILD_LIBRARY_DIR, resolved_build_directory) == nullptr) return false;
    return std::strcmp(resolved_library_directory, resolved_build_directory) == 0;
}

// Where the library lives does not change while it is loaded: looked up once (the loader
// walks its list and the file system is asked twice above, which costs more than an open).
struct library_location {
    bool known = false;
    bool in_build_tree = false;
    char directory[PATH_MAX] = {};
};

const library_location& this_library() {
    static const library_location location = [] {
        library_location found;
        found.known = find_library_directory(found.directory);
        found.in_build_tree = found.known && runs_from_build_tree(found.directory);
        return found;
    }();
    return location;
}

}  // namespace

// secure_getenv: a set-user-ID program must not load modules named by its caller.
const char* module_path_environment() { return secure_getenv("ICV_MODULE_PATH"); }

module_search_path current_module_search_path() {
    const char* const text = module_path_environment();
    if (text == nullptr) return {nullptr, 0, 0};
    const std::size_t length = std::strlen(text);
    return {text, length, text_hash(text, length)};
}

module_directory_cursor::module_directory_cursor()
    : module_directory_cursor(module_path_environment()) {}

module_directory_cursor::module_directory_cursor(const char* module_path)
    : environment_rest_(module_path), stage_(stage::environment) {}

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
        // A relative entry ("." or "lib") would name whatever the current directory holds,
        // which the program's caller chooses: only absolute ones are searched.
        if (!entry.empty() && entry.front() == '/') {
            *directory = entry;
            return true;
        }
    }
    if (stage_ == stage::build_tree) {
        stage_ = stage::installed;
        if (this_library().in_build_tree) {
            *directory = ICV_BUILD_MODULE_DIR;
            return true;
        }
    }
    // Installed modules sit under the library's own directory, so that a tree installed or
    // staged anywhere (a prefix, DESTDIR) finds its own modules and no other.
    while (stage_ == stage::installed) {
        stage_ = stage::done;
        if (!this_library().known ||
            !join_path(this_library().directory, ICV_MODULE_SUBDIRECTORY, installed_directory_))
            break;
        *directory = installed_directory_;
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

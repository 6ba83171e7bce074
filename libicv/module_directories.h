// SPDX-License-Identifier: LGPL-2.1-or-later
// The directories searched for modules, in order: each absolute entry of ICV_MODULE_PATH, the
// build tree's module directory (only while this library itself runs from the build tree), and
// the installed module directory, icv/modules beside the library.
#ifndef ICV_LIBICV_MODULE_DIRECTORIES_H
#define ICV_LIBICV_MODULE_DIRECTORIES_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace libicv {

// ICV_MODULE_PATH, or null when it is unset or the program runs set-user-ID or set-group-ID.
const char* module_path_environment();

// ICV_MODULE_PATH as one call reads it, with the length and hash the caches find it by.
struct module_search_path {
    const char* text;  // module_path_environment()
    std::size_t length;
    std::uint64_t hash;
};

module_search_path current_module_search_path();

// Walks the search directories without allocating. The environment is read once, when the
// cursor is made (or given to it); a view stays valid while that string is not changed.
class module_directory_cursor {
public:
    module_directory_cursor();
    explicit module_directory_cursor(const char* module_path);

    // Stores the next directory and returns true, or returns false after the last.
    bool next(std::string_view* directory);

private:
    enum class stage { environment, build_tree, installed, done };

    const char* environment_rest_;
    stage stage_;
    char installed_directory_[PATH_MAX];
};

// Builds "DIRECTORY/FILE" into `path`; false when it does not fit.
bool join_path(std::string_view directory, std::string_view file, char (&path)[PATH_MAX]);

}  // namespace libicv

#endif  // ICV_LIBICV_MODULE_DIRECTORIES_H

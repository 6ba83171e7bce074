// SPDX-License-Identifier: LGPL-2.1-or-later
// icv_list: the pairs whose module icv_open would load, found by file name without loading
// anything.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "codeset_name.h"
#include "exported_api.h"
#include "module_directories.h"
#include "module_loader.h"

namespace {

using list_callback = void (*)(const char* fromcode, const char* tocode, void* context);

// "FROM%TO.so" where both names are canonical: a file under any other spelling ("iso-2022-kr")
// would never be opened, so it is not offered either.
bool split_module_file_name(const char* file, libicv::codeset_name* from,
                            libicv::codeset_name* to) {
    std::string_view name(file);
    constexpr std::string_view extension = ".so";
    if (name.size() <= extension.size() || name.substr(name.size() - extension.size()) != extension)
        return false;
    name.remove_suffix(extension.size());
    const std::size_t separator = name.find('%');
    if (separator == std::string_view::npos) return false;

    char part[ICV_MAX_CODESET_NAME + 1];
    const auto canonical_part = [&part](std::string_view given, libicv::codeset_name* out) {
        if (given.size() >= sizeof part) return false;
        std::memcpy(part, given.data(), given.size());
        part[given.size()] = '\0';
        return libicv::parse_codeset_name(part, out) && std::strcmp(out->text, part) == 0;
    };
    const int saved_errno = errno;
    const bool usable = canonical_part(name.substr(0, separator), from) &&
                        canonical_part(name.substr(separator + 1), to);
    errno = saved_errno;
    return usable;
}

bool is_regular_file(std::string_view directory, const char* file) {
    char path[PATH_MAX];
    struct stat status;
    return libicv::join_path(directory, file, path) && stat(path, &status) == 0 &&
           S_ISREG(status.st_mode);
}

// A file also present in an earlier directory was already reported: the earlier one shadows
// it. Asking the file system again keeps the walk free of any allocation.
bool shadowed_by_earlier_directory(std::size_t directory_index, const char* file) {
    libicv::module_directory_cursor earlier;
    std::string_view directory;
    for (std::size_t index = 0; index < directory_index && earlier.next(&directory); ++index)
        if (is_regular_file(directory, file)) return true;
    return false;
}

// Reports the pairs of one directory; false when the count no longer fits the result.
bool list_directory(std::string_view directory, std::size_t directory_index, list_callback fn,
                    void* context, int* count) {
    char path[PATH_MAX];
    if (!libicv::join_path(directory, ".", path)) return true;
    DIR* stream = opendir(path);
    if (stream == nullptr) return true;  // a directory that does not exist offers nothing
    bool fits = true;
    while (const dirent* entry = readdir(stream)) {
        libicv::codeset_name from;
        libicv::codeset_name to;
        if (!split_module_file_name(entry->d_name, &from, &to)) continue;
        if (!is_regular_file(directory, entry->d_name)) continue;
        if (shadowed_by_earlier_directory(directory_index, entry->d_name)) continue;
        if (*count == INT_MAX) {
            fits = false;
            break;
        }
        ++*count;
        fn(from.text, to.text, context);
    }
    closedir(stream);
    return fits;
}

}  // namespace

int icv_list(void (*fn)(const char* fromcode, const char* tocode, void* context),
             void* context) {
    if (fn == nullptr) {
        errno = EINVAL;
        return -1;
    }
    int count = 0;
    libicv::module_directory_cursor directories;
    std::string_view directory;
    for (std::size_t index = 0; directories.next(&directory); ++index) {
        if (!list_directory(directory, index, fn, context, &count)) {
            errno = EOVERFLOW;
            return -1;
        }
    }
    return count;
}

// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "load_failure.h"
#include "module_directories.h"

namespace libicv {
namespace {

// dlopen reports through dlerror, not errno; an errno it left behind is kept only when it
// says the process ran out of something, which the caller may want to tell apart.
int load_failure_errno(int error) {
    return (error == EMFILE || error == ENFILE || error == ENOMEM) ? error : EINVAL;
}

// The loader's message without the path it starts with when the file itself is at fault, as
// the note names the path; a message about a library the file needs is kept whole.
const char* loader_reason(const char* path) {
    const char* message = dlerror();
    if (message == nullptr) return "the loader gave no reason";
    const std::size_t path_length = std::strlen(path);
    if (std::strncmp(message, path, path_length) == 0 && message[path_length] == ':' &&
        message[path_length + 1] == ' ')
        return message + path_length + 2;
    return message;
}

// The first entry point of those a module must have that it lacks.
const char* missing_entry_point(const icv_module_entries& entries) {
    if (entries.open == nullptr) return ICV_MODULE_OPEN_SYMBOL;
    if (entries.iconv == nullptr) return ICV_MODULE_ICONV_SYMBOL;
    return ICV_MODULE_CLOSE_SYMBOL;
}

bool is_regular_file(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// The first file found is the module: a broken one is refused rather than passed over, so that
// which module serves a pair never depends on whether another one loads.
bool bind_module(const char* path, loaded_module* module) {
    errno = 0;
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const int error = load_failure_errno(errno);
        note_load_failure(path, loader_reason(path));
        errno = error;
        return false;
    }
    icv_module_entries entries;
    if (!icv_module_bind(handle, &entries)) {
        char reason[64];
        std::snprintf(reason, sizeof reason, "not a conversion module: it has no %s",
                      missing_entry_point(entries));
        note_load_failure(path, reason);
        dlclose(handle);
        errno = EINVAL;
        return false;
    }
    module->handle = handle;
    module->open = entries.open;
    module->iconv = entries.iconv;
    module->close = entries.close;
    module->control = entries.iconvctl;
    module->convert_string = entries.iconvstr;
    return true;
}

bool module_file_name(const char* from, const char* to, char* file, std::size_t size) {
    const int length = std::snprintf(file, size, "%s%%%s.so", from, to);
    return length > 0 && static_cast<std::size_t>(length) < size;
}

}  // namespace

bool load_module(const codeset_name& from, const codeset_name& to, const char* module_path,
                 loaded_module* module) {
    char file[2 * ICV_MAX_CODESET_NAME + sizeof "%.so"];
    if (!module_file_name(from.text, to.text, file, sizeof file)) {
        errno = EINVAL;
        return false;
    }
    module_directory_cursor directories(module_path);
    std::string_view directory;
    while (directories.next(&directory)) {
        char path[PATH_MAX];
        if (!join_path(directory, file, path) || !is_regular_file(path)) continue;
        return bind_module(path, module);
    }
    errno = EINVAL;
    return false;
}

void unload_module(loaded_module* module) {
    const int saved_errno = errno;
    if (module->handle != nullptr) dlclose(module->handle);
    module->handle = nullptr;
    errno = saved_errno;
}

}  // namespace libicv

#include "module_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>

#include "module_directories.h"

namespace libicv {
namespace {

// dlopen reports through dlerror, not errno; an errno it left behind is kept only when it
// says the process ran out of something, which the caller may want to tell apart.
int load_failure_errno(int error) {
    return (error == EMFILE || error == ENFILE || error == ENOMEM) ? error : EINVAL;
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
        errno = load_failure_errno(errno);
        return false;
    }
    icv_module_entries entries;
    if (!icv_module_bind(handle, &entries)) {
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

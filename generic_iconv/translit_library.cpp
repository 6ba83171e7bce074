// SPDX-License-Identifier: LGPL-2.1-or-later
// Compiled into each module on its own, so that a build can give its modules another path.
//
// A module opens the library of the tree it was loaded from, read from the module's own file
// name, never from the environment, so that a program (a set-user-ID one too) loads only code
// from the tree it already trusted with the module:
// - loaded from its install directory, <prefix>/ICV_MODULE_DIR_IN_PREFIX, the library installed
//   with it, <prefix>/ICV_TRANSLIT_LIBRARY_IN_PREFIX: for a system install (prefix /usr) the
//   fixed path /usr/lib/iconv/64/glimvar.so.1, for a private prefix such as ~/.local the copy
//   there;
// - loaded from the module directory of the build tree it was built in,
//   <tree>/ICV_MODULE_DIR_IN_BUILD, the library built there, <tree>/ICV_TRANSLIT_LIBRARY_IN_BUILD;
// - anywhere else (the tests' variants, a module copied away), the path compiled in,
//   ICV_TRANSLIT_LIBRARY.
#include "generic_iconv/translit_library.h"

#include <dlfcn.h>
#include <pthread.h>

#include <climits>
#include <cstring>
#include <string_view>

#ifndef ICV_TRANSLIT_LIBRARY
#error "ICV_TRANSLIT_LIBRARY must name the transliteration library's path"
#endif
#if defined(ICV_MODULE_DIR_IN_PREFIX) && !defined(ICV_TRANSLIT_LIBRARY_IN_PREFIX)
#error "ICV_TRANSLIT_LIBRARY_IN_PREFIX must name the library's place below the install prefix"
#endif

namespace icv {
namespace {

#if defined(ICV_MODULE_DIR_IN_BUILD) && !defined(ICV_TRANSLIT_LIBRARY_IN_BUILD)
#error "ICV_TRANSLIT_LIBRARY_IN_BUILD must name the library's place in the build tree"
#endif

// Any object of this module: dladdr on it names the file the module was loaded from.
[[maybe_unused]] const char module_address_marker = 0;

// Writes <tree>/`library` when this module was loaded from <tree>/`module_directory`/; false
// when it was loaded from anywhere else, or under a name that does not tell (a relative one).
[[maybe_unused]] bool library_of_tree(std::string_view module_directory,
                                      std::string_view library, char (&path)[PATH_MAX]) {
    Dl_info info;
    if (dladdr(&module_address_marker, &info) == 0 || info.dli_fname == nullptr) return false;
    const std::string_view file = info.dli_fname;
    if (!file.starts_with('/')) return false;
    const std::string_view directory = file.substr(0, file.rfind('/'));
    if (!directory.ends_with(module_directory)) return false;
    const std::string_view tree = directory.substr(0, directory.size() - module_directory.size());
    if (tree.size() + library.size() >= sizeof path) return false;
    std::memcpy(path, tree.data(), tree.size());
    std::memcpy(path + tree.size(), library.data(), library.size());
    path[tree.size() + library.size()] = '\0';
    return true;
}

}  // namespace

void translit_library_path(char (&path)[PATH_MAX]) {
#ifdef ICV_MODULE_DIR_IN_PREFIX
    if (library_of_tree("/" ICV_MODULE_DIR_IN_PREFIX, "/" ICV_TRANSLIT_LIBRARY_IN_PREFIX, path))
        return;
#endif
#ifdef ICV_MODULE_DIR_IN_BUILD
    if (library_of_tree("/" ICV_MODULE_DIR_IN_BUILD, "/" ICV_TRANSLIT_LIBRARY_IN_BUILD, path))
        return;
#endif
    static_assert(sizeof ICV_TRANSLIT_LIBRARY <= PATH_MAX, "ICV_TRANSLIT_LIBRARY is too long");
    std::memcpy(path, ICV_TRANSLIT_LIBRARY, sizeof ICV_TRANSLIT_LIBRARY);
}

}  // namespace icv

// The process-wide load. A dlopen per descriptor costs more than a whole short conversion;
// the loader would count the references anyway, so one load serves every descriptor.
namespace {

pthread_once_t translit_library_once = PTHREAD_ONCE_INIT;
icv::translit_library loaded_translit_library = {nullptr, nullptr};

void load_translit_library() {
    char path[PATH_MAX];
    icv::translit_library_path(path);
    void* handle = dlopen(path, RTLD_LAZY);
    if (handle == nullptr) return;
    loaded_translit_library.handle = handle;
    loaded_translit_library.transliterate =
        reinterpret_cast<transliterate_fn>(dlsym(handle, "transliterate"));
}

// Runs when the module is unloaded (or the process ends), after its last descriptor.
__attribute__((destructor)) void unload_translit_library() {
    if (loaded_translit_library.handle != nullptr) dlclose(loaded_translit_library.handle);
    loaded_translit_library = {nullptr, nullptr};
}

}  // namespace

namespace icv {

const translit_library& shared_translit_library() {
    pthread_once(&translit_library_once, load_translit_library);
    return loaded_translit_library;
}

}  // namespace icv

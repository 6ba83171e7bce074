// SPDX-License-Identifier: LGPL-2.1-or-later
#include "transliteration_check.h"

#include <dlfcn.h>
#include <link.h>

#include <string_view>

#ifndef ICV_TRANSLIT_LIBRARY
#error "ICV_TRANSLIT_LIBRARY must name the transliteration library's path"
#endif

namespace icvconv {
namespace {

constexpr const char* entry_name = "transliterate";

bool offers_the_entry(const char* loaded_name) {
    // The main program is listed with an empty name, and dlopen on null would give a handle
    // searching the global scope.
    if (loaded_name == nullptr || *loaded_name == '\0') return false;
    // RTLD_NOLOAD loads nothing new, but a handle it returns still counts as a reference, hence
    // the dlclose.
    void* handle = dlopen(loaded_name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    const bool found = dlsym(handle, entry_name) != nullptr;
    dlclose(handle);
    return found;
}

int look_for_the_entry(struct dl_phdr_info* info, std::size_t, void* found) {
    if (offers_the_entry(info->dlpi_name)) *static_cast<bool*>(found) = true;
    // Non-zero ends dl_iterate_phdr's walk.
    return *static_cast<bool*>(found) ? 1 : 0;
}

// dlerror() without the path it starts with, which the message names already.
std::string reason(const char* error, std::string_view path) {
    std::string_view text = error != nullptr ? error : "unknown error";
    // With path "/a/b.so", "/a/b.so: no such file" becomes "no such file"; the first comparison
    // guarantees the second substr starts within the text.
    if (text.substr(0, path.size()) == path && text.substr(path.size(), 2) == ": ")
        text.remove_prefix(path.size() + 2);
    return std::string(text);
}

}  // namespace

std::optional<std::string> transliteration_unavailable() {
    bool found = false;
    dl_iterate_phdr(look_for_the_entry, &found);
    if (found) return std::nullopt;

    const std::string_view path = ICV_TRANSLIT_LIBRARY;
    std::string why;
    dlerror();
    if (void* handle = dlopen(ICV_TRANSLIT_LIBRARY, RTLD_LAZY)) {
        why = "it has no entry '" + std::string(entry_name) + "'";
        dlclose(handle);
    } else {
        why = reason(dlerror(), path);
    }
    return "the transliteration library " + std::string(path) + " cannot be used (" + why + ")";
}

}  // namespace icvconv

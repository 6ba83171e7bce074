// SPDX-License-Identifier: LGPL-2.1-or-later
#include "known_codesets.h"

#include <algorithm>

#include "icv.h"
#include "nearest_name.h"

namespace icvconv {
namespace {

struct collected_names {
    std::vector<std::string> names;
    bool out_of_memory = false;
};

// Called from C: nothing may be thrown back through the library.
void collect_registry_names(const char* canonical, const char* const* aliases, void* context) {
    auto* collected = static_cast<collected_names*>(context);
    try {
        collected->names.emplace_back(canonical);
        for (const char* const* alias = aliases; *alias != nullptr; ++alias)
            collected->names.emplace_back(*alias);
    } catch (...) {
        collected->out_of_memory = true;
    }
}

void collect_pair_names(const char* fromcode, const char* tocode, void* context) {
    auto* collected = static_cast<collected_names*>(context);
    try {
        collected->names.emplace_back(fromcode);
        collected->names.emplace_back(tocode);
    } catch (...) {
        collected->out_of_memory = true;
    }
}

bool listed(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& known) { return same_ignoring_case(known, name); });
}

}  // namespace

std::vector<std::string> known_codeset_names() {
    collected_names registry;
    icv_list_names(collect_registry_names, &registry);
    collected_names modules;
    // Failing to list the modules still leaves the registry's names, whereas running out of memory
    // in either listing gives up both.
    if (icv_list(collect_pair_names, &modules) < 0) modules.names.clear();
    if (registry.out_of_memory || modules.out_of_memory) return {};

    std::vector<std::string> names = std::move(registry.names);
    std::sort(modules.names.begin(), modules.names.end());
    // Names added here are searched too, so a codeset found in many pairs goes in once. Of
    // spellings that differ in case the first in sorted order stays, "ABC" rather than "abc".
    for (const std::string& name : modules.names)
        if (!listed(names, name)) names.push_back(name);
    return names;
}

bool is_known_codeset(std::string_view name, const std::vector<std::string>& known) {
    char canonical[ICV_MAX_CODESET_NAME + 1];
    // The view need not end in a null, so a temporary string supplies one for the call.
    if (icv_canonical_name(std::string(name).c_str(), canonical, sizeof canonical) != 0)
        return false;
    return listed(known, canonical);
}

}  // namespace icvconv

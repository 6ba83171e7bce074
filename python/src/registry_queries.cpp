// SPDX-License-Identifier: LGPL-2.1-or-later
#include "registry_queries.h"

#include <dlfcn.h>

#include <stdexcept>

#include "icv.h"

namespace icv_python {

std::vector<std::pair<std::string, std::string>> conversion_pairs() {
    std::vector<std::pair<std::string, std::string>> pairs;
    icv_list(
        [](const char* from, const char* to, void* context) {
            static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(
                from, to);
        },
        &pairs);
    return pairs;
}

std::vector<std::pair<std::string, std::vector<std::string>>> codeset_names() {
    std::vector<std::pair<std::string, std::vector<std::string>>> names;
    icv_list_names(
        [](const char* canonical, const char* const* aliases, void* context) {
            auto* all =
                static_cast<std::vector<std::pair<std::string, std::vector<std::string>>>*>(
                    context);
            std::vector<std::string> spelled;
            for (const char* const* alias = aliases; *alias != nullptr; ++alias)
                spelled.emplace_back(*alias);
            all->emplace_back(canonical, std::move(spelled));
        },
        &names);
    return names;
}

std::optional<std::string> canonical_name(const std::string& name) {
    char canonical[ICV_MAX_CODESET_NAME + 1];
    if (icv_canonical_name(name.c_str(), canonical, sizeof canonical) != 0) return std::nullopt;
    return std::string(canonical);
}

std::size_t code_unit(const std::string& name) {
    const std::size_t unit = icv_code_unit(name.c_str());
    return unit == 0 ? 1 : unit;
}

std::size_t output_bound(const std::string& tocode, const std::string& fromcode) {
    const std::size_t bound = icv_output_bound(tocode.c_str(), fromcode.c_str());
    return bound == 0 ? 1 : bound;
}

namespace {

// The shape this package expects of the library's detection: the codeset's canonical name
// into `name` (room for `size` bytes) and a confidence in percent; 0 when it found one, -1
// with errno when it could not tell.
using detect_function = int (*)(const char* data, size_t length, char* name, size_t size,
                                int* confidence);

detect_function find_detect() {
    // libicv is a dependency of this extension, which Python loads with RTLD_LOCAL: the
    // library's own handle, found from one of its functions, is what sees its symbols.
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&icv_open), &info) == 0 || info.dli_fname == nullptr)
        return nullptr;
    void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return nullptr;
    auto* found = reinterpret_cast<detect_function>(dlsym(library, "icv_detect"));
    dlclose(library);  // the extension's own reference keeps it loaded
    return found;
}

detect_function detect_entry() {
    static const detect_function entry = find_detect();
    return entry;
}

}  // namespace

bool has_detect() { return detect_entry() != nullptr; }

std::optional<detection> detect(const char* data, std::size_t length) {
    const detect_function entry = detect_entry();
    if (entry == nullptr) throw std::runtime_error("this libicv has no icv_detect");
    char name[ICV_MAX_CODESET_NAME + 1];
    detection found;
    if (entry(data, length, name, sizeof name, &found.confidence) != 0) return std::nullopt;
    found.codeset = name;
    return found;
}

}  // namespace icv_python

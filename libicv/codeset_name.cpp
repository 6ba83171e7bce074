// SPDX-License-Identifier: LGPL-2.1-or-later
#include "codeset_name.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "encodings/registry.h"

namespace libicv {
namespace {

using icv_registry::equal_ignoring_case;

bool is_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == '.' || c == ':';
}

bool refuse() {
    errno = EINVAL;
    return false;
}

bool store_canonical(std::string_view name, codeset_name* out) {
    if (name.empty() || name.size() > ICV_MAX_CODESET_NAME) return refuse();
    for (char c : name)
        if (!is_name_character(c)) return refuse();
    if (const icv_registry::encoding_entry* known = icv_registry::find_encoding(name))
        name = known->canonical;
    std::memcpy(out->text, name.data(), name.size());
    out->text[name.size()] = '\0';
    return true;
}

}  // namespace

bool parse_codeset_name(const char* given, codeset_name* out) {
    if (given == nullptr) return refuse();
    return store_canonical(given, out);
}

bool parse_target_codeset(const char* given, target_codeset* out) {
    if (given == nullptr) return refuse();
    std::string_view rest(given);
    const std::size_t first_suffix = rest.find("//");
    // Without a suffix first_suffix is npos and substr takes the whole text. The name is stored
    // before the suffixes are read, so *out counts only when the result is true.
    if (!store_canonical(rest.substr(0, first_suffix), &out->name)) return false;
    out->discard = false;
    out->transliterate = false;
    if (first_suffix == std::string_view::npos) return true;

    rest.remove_prefix(first_suffix);
    while (!rest.empty()) {
        if (rest.substr(0, 2) != "//") return refuse();
        rest.remove_prefix(2);
        // The last suffix runs to the end: "//TRANSLIT//IGNORE" gives TRANSLIT, then IGNORE. A
        // bare "//" gives an empty suffix, which is refused.
        const std::string_view suffix = rest.substr(0, rest.find("//"));
        if (equal_ignoring_case(suffix, "IGNORE"))
            out->discard = true;
        else if (equal_ignoring_case(suffix, "TRANSLIT"))
            out->transliterate = true;
        else
            return refuse();
        rest.remove_prefix(suffix.size());
    }
    return true;
}

}  // namespace libicv

/*
 * Gathers the codeset names from the conversion pairs that icv_list reports, sorts them and drops
 * repeats. A name is then looked up in such a list by its canonical spelling, ignoring case.
 */
#include "known_codesets.h"

#include <algorithm>

#include "codeset_name.h"
#include "icv.h"
#include "nearest_name.h"

namespace icvconv {
namespace {

struct collected_names {
    std::vector<std::string> names;
    bool out_of_memory = false;
};

// Called from C: nothing may be thrown back through the library.
void collect_pair(const char* fromcode, const char* tocode, void* context) {
    auto* collected = static_cast<collected_names*>(context);
    try {
        collected->names.emplace_back(fromcode);
        collected->names.emplace_back(tocode);
    } catch (...) {
        // One failed append spoils the whole list: known_codeset_names then returns an empty one,
        // not a partial one.
        collected->out_of_memory = true;
    }
}

}  // namespace

std::vector<std::string> known_codeset_names() {
    collected_names collected;
    if (icv_list(collect_pair, &collected) < 0 || collected.out_of_memory) return {};
    std::vector<std::string>& names = collected.names;
    // std::unique removes only neighbouring repeats, so the sort has to come first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool is_known_codeset(std::string_view name, const std::vector<std::string>& known) {
    libicv::codeset_name canonical;
    // The parser wants a null-terminated string, which a view need not be. It also resolves
    // aliases: csISO2022KR is looked up as ISO2022-KR.
    const std::string given(name);
    if (!libicv::parse_codeset_name(given.c_str(), &canonical)) return false;
    return std::any_of(known.begin(), known.end(), [&](const std::string& k) {
        return same_ignoring_case(k, canonical.text);
    });
}

}  // namespace icvconv

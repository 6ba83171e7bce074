// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/codesets.h"

#include <string_view>

#include "encodings/registry.h"

namespace bench {
namespace {

// The other converters' names of each codec: ICU's "CP949" is IBM's code page of that number,
// its windows-949 Microsoft's, the one meant.
struct names_of_codec {
    std::string_view canonical;
    const char* libc_name;  // "" when the C library has none
    const char* icu_name;   // "" when ICU has none
};

constexpr names_of_codec names_of_codecs[] = {
#define ICV_CODEC(canonical, prefix, header, code_unit, max_bytes, characters, private_data, \
                  fuzz_model, libc_name, python_name, icu_name, ...)                          \
    {canonical, libc_name, icu_name},
#define ICV_TABLE(...)
#include "encodings/codecs.def"
#undef ICV_TABLE
#undef ICV_CODEC
};

}  // namespace

const std::vector<encoding_pair>& registry_pairs() {
    static const std::vector<encoding_pair> pairs = {
#define ICV_PAIR(from, to, from_prefix, to_prefix) {from, to},
#include "pairs.def"
#undef ICV_PAIR
    };
    return pairs;
}

std::string canonical_codeset(const std::string& name) {
    const icv_registry::encoding_entry* entry = icv_registry::find_encoding(name);
    return entry != nullptr ? std::string(entry->canonical) : name;
}

bool same_codeset(const std::string& a, const std::string& b) {
    return canonical_codeset(a) == canonical_codeset(b);
}

std::string libc_name(const std::string& codeset) {
    const std::string canonical = canonical_codeset(codeset);
    for (const names_of_codec& c : names_of_codecs) {
        if (c.canonical == canonical) return c.libc_name;
    }
    return codeset;
}

std::string icu_name(const std::string& codeset) {
    const std::string canonical = canonical_codeset(codeset);
    for (const names_of_codec& c : names_of_codecs) {
        if (c.canonical == canonical) return c.icu_name;
    }
    return codeset;
}

std::string reference_name(const std::string& codeset) {
    if (canonical_codeset(codeset) == "UCS-2") return "UTF-16";
    return libc_name(codeset);
}

}  // namespace bench

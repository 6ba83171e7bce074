// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/codesets.h"

#include <string_view>

#include "encodings/registry.h"

namespace bench {
namespace {

struct libc_of_codec {
    std::string_view canonical;
    const char* libc_name;  // "" when the C library has none
};

constexpr libc_of_codec libc_of_codecs[] = {
#define ICV_CODEC(canonical, prefix, header, code_unit, max_bytes, characters, private_data, \
                  fuzz_model, libc_name, python_name, icu_name, ...)                          \
    {canonical, libc_name},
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
    for (const libc_of_codec& c : libc_of_codecs) {
        if (c.canonical == canonical) return c.libc_name;
    }
    return codeset;
}

std::string reference_name(const std::string& codeset) {
    if (canonical_codeset(codeset) == "UCS-2") return "UTF-16";
    return libc_name(codeset);
}

}  // namespace bench

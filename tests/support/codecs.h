// The codecs of the registry (encodings/codecs.def) and the pairs the build made modules for
// (build/registry/pairs.def), as the tests iterate them: every list of codecs or pairs a test
// needs is one of these.
#ifndef ICV_TESTS_SUPPORT_CODECS_H
#define ICV_TESTS_SUPPORT_CODECS_H

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/registry.h"

namespace icv_test {

struct codec {
    std::string_view canonical;
    std::string_view prefix;  // of its descriptors, <prefix>_desc
    std::string_view header;
    icv_registry::character_rule characters;
    std::string_view libc_name;    // "" when the C library has none
    std::string_view python_name;  // "" when Python has none
    std::string_view icu_name;     // "" when ICU has none

    std::string descriptor() const { return std::string(prefix) + "_desc"; }
    // Its entry of the framework's registry.
    const icv_registry::encoding_entry& entry() const {
        return *icv_registry::find_encoding(canonical);
    }
};

inline constexpr codec codecs[] = {
#define ICV_CODEC(canonical, prefix, header, code_unit, max_bytes, characters, private_data, \
                  fuzz_model, libc_name, python_name, icu_name, ...)                          \
    {canonical, #prefix, header, icv_registry::character_rule::characters, libc_name,         \
     python_name, icu_name},
#define ICV_TABLE(...)
#include "encodings/codecs.def"
#undef ICV_TABLE
#undef ICV_CODEC
};

inline const codec& codec_named(std::string_view canonical) {
    for (const codec& c : codecs)
        if (c.canonical == canonical) return c;
    throw std::invalid_argument("no codec of the registry is named " + std::string(canonical));
}

struct pair {
    std::string_view from;
    std::string_view to;
    std::string_view from_prefix;
    std::string_view to_prefix;

    std::string name() const { return std::string(from) + "%" + std::string(to); }
};

// For GoogleTest's messages: FROM%TO.
inline void PrintTo(const pair& p, std::ostream* os) { *os << p.name(); }

inline constexpr pair pairs[] = {
#define ICV_PAIR(from, to, from_prefix, to_prefix) {from, to, #from_prefix, #to_prefix},
#include "pairs.def"
#undef ICV_PAIR
};

inline bool has_pair(std::string_view from, std::string_view to) {
    for (const pair& p : pairs)
        if (p.from == from && p.to == to) return true;
    return false;
}

// The pairs whose target, or whose source, is `codec`.
inline std::vector<pair> pairs_to(std::string_view codec) {
    std::vector<pair> found;
    for (const pair& p : pairs)
        if (p.to == codec) found.push_back(p);
    return found;
}

inline std::vector<pair> pairs_from(std::string_view codec) {
    std::vector<pair> found;
    for (const pair& p : pairs)
        if (p.from == codec) found.push_back(p);
    return found;
}

// A name for a parameterised case: '-' and '%' are no characters of one.
inline std::string case_name(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c == '-') c = '_';
        else if (c == '%') c = '_';
    return s;
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_CODECS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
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

// What private data a codec has (the registry's private_data), as the tests compare it.
enum class partner_state { none, unicode_word, unicode_stream, shift_states };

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

// The pairs a test that costs much per pair takes (one that runs the tool, say), where the
// cheap tests take every pair: those with ISO-2022-KR, whose shift states and fast paths are
// the most to get wrong; each codec once to the next in the registry's order and once from the
// one before it, so that every codec is a source and a target of a pair without ISO-2022-KR;
// and the Korean codecs to and from UTF-8.
inline std::vector<pair> representative_pairs() {
    const auto is_representative = [](const pair& p) {
        if (p.from == "ISO2022-KR" || p.to == "ISO2022-KR") return true;
        // The double-byte codecs: the Korean legacy codesets.
        const auto korean = [](std::string_view c) {
            using icv_registry::character_rule;
            for (const codec& k : codecs)
                if (k.canonical == c) return k.characters == character_rule::double_byte;
            return false;
        };
        if ((korean(p.from) && p.to == "UTF-8") || (p.from == "UTF-8" && korean(p.to)))
            return true;
        std::vector<std::string_view> others;
        for (const codec& c : codecs)
            if (c.canonical != "ISO2022-KR") others.push_back(c.canonical);
        for (size_t i = 0; i < others.size(); ++i)
            if (p.from == others[i] && p.to == others[(i + 1) % others.size()]) return true;
        return false;
    };
    std::vector<pair> chosen;
    for (const pair& p : pairs)
        if (is_representative(p)) chosen.push_back(p);
    return chosen;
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

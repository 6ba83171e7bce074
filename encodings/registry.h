// SPDX-License-Identifier: LGPL-2.1-or-later
// The registry of encodings as the framework reads it: every encoding it knows by name, one
// entry each, made from encodings/codecs.def. An entry holds the canonical name (the one module
// files "FROM%TO.so" use), the aliases users type, the names other converters give it
// included (the C library's iconv, ICU, Python's codecs), the two sizes from which the
// worst-case output of any pair follows, and the rule that tells where its characters end.
//
// Names are matched without regard to ASCII case. A name that is in no entry is not refused
// here: the framework still looks for a module under it.
#ifndef ICV_ENCODINGS_REGISTRY_H
#define ICV_ENCODINGS_REGISTRY_H

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace icv_registry {

inline constexpr std::size_t max_aliases = 20;

// Where a character may end, for a program that cuts a stream into calls: a call that ends
// inside a character fails, and a failed call returns no count of what it converted.
enum class character_rule {
    none,          // unknown, or a character's size depends on the shift state (ISO2022-KR)
    fixed,         // every character is one code unit
    utf8,          // no character begins with a continuation byte 10xxxxxx
    utf16_le,      // a high surrogate and the unit after it are one character
    utf16_be,
    utf16_marked,  // as utf16_be, or utf16_le after a mark FF FE at the start of the stream
    double_byte,   // a byte 0x81 or above leads a two-byte character
};

struct encoding_entry {
    std::string_view canonical;
    const char* aliases[max_aliases];  // the unused ones are null
    // Bytes of one code unit: every character read takes a whole multiple of it.
    std::size_t code_unit;
    // The most bytes one code point can take when written, with the shift it may need; what
    // is written once per stream (a designator) is not counted.
    std::size_t max_bytes_per_code_point;
    character_rule characters;
};

inline constexpr encoding_entry encodings[] = {
#define ICV_CODEC(canonical, prefix, header, code_unit, max_bytes, characters, private_data, \
                  fuzz_model, libc_name, python_name, icu_name, ...)                          \
    {canonical, {__VA_ARGS__}, code_unit, max_bytes, character_rule::characters},
#define ICV_TABLE(...)
#include "encodings/codecs.def"
#undef ICV_TABLE
#undef ICV_CODEC
};

// What one input character can become, at most, under any policy: hexadecimal text is six
// characters per input byte ("IL--XX"), a transliteration as many code points as the engine
// takes from the library for one character. Checked against the engine's own capacity by
// tests/engine/policy_test.cpp.
inline constexpr std::size_t hex_text_characters_per_byte = 6;
inline constexpr std::size_t most_transliterated_code_points = 32;

// Compared by hand rather than with strcasecmp, whose result depends on the locale.
constexpr char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// The index of the entry whose canonical name or one of whose aliases is `name`; not_found
// when there is none. (Indexes rather than pointers: gcc cannot compare pointers into the
// table at compile time in an instrumented build.)
inline constexpr std::size_t not_found = static_cast<std::size_t>(-1);
constexpr std::size_t encoding_index(std::string_view name) {
    for (std::size_t i = 0; i < std::size(encodings); ++i) {
        if (equal_ignoring_case(name, encodings[i].canonical)) return i;
        for (const char* alias : encodings[i].aliases)
            if (alias != nullptr && equal_ignoring_case(name, alias)) return i;
    }
    return not_found;
}

// The entry for `name`; null when the registry does not know it.
inline const encoding_entry* find_encoding(std::string_view name) {
    const std::size_t index = encoding_index(name);
    return index == not_found ? nullptr : &encodings[index];
}

// The most output bytes one input byte can become converting `from` to `to`, whatever the
// policy: the larger of hexadecimal text (each character one code point of the target) and a
// transliteration of a character of the shortest size the source has.
constexpr std::size_t output_bytes_per_input_byte(const encoding_entry& from,
                                                  const encoding_entry& to) {
    const std::size_t hex_text = hex_text_characters_per_byte * to.max_bytes_per_code_point;
    const std::size_t transliterated =
        most_transliterated_code_points * to.max_bytes_per_code_point / from.code_unit;
    return std::max(hex_text, transliterated);
}

// The largest bound of all pairs of the registry: what a pair outside it is given.
constexpr std::size_t largest_output_bytes_per_input_byte() {
    std::size_t largest = 0;
    for (const encoding_entry& from : encodings)
        for (const encoding_entry& to : encodings)
            largest = std::max(largest, output_bytes_per_input_byte(from, to));
    return largest;
}

// No name may stand for two encodings.
constexpr bool names_are_unique() {
    for (std::size_t i = 0; i < std::size(encodings); ++i) {
        if (encoding_index(encodings[i].canonical) != i) return false;
        for (const char* alias : encodings[i].aliases)
            if (alias != nullptr && encoding_index(alias) != i) return false;
    }
    return true;
}
static_assert(names_are_unique(), "a name of the registry stands for two encodings");

}  // namespace icv_registry

#endif  // ICV_ENCODINGS_REGISTRY_H

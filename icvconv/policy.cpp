// SPDX-License-Identifier: LGPL-2.1-or-later
#include "policy.h"

#include <utility>

#include "icv.h"

namespace icvconv {
namespace {

constexpr int illegal_bits = ICV_ILLEGAL_DISCARD | ICV_STR_REPLACE_INVALID | ICV_ILLEGAL_REPLACE_HEX;
constexpr int escape_bits = ICV_NON_ID_ESCAPE_C | ICV_NON_ID_ESCAPE_JAVA | ICV_NON_ID_ESCAPE_XML;
constexpr int unmappable_bits =
    ICV_NON_ID_DISCARD | ICV_NON_ID_REPLACE_HEX | ICV_NON_ID_TRANSLITERATE | escape_bits;

int bits_of(illegal_policy policy) {
    switch (policy) {
    case illegal_policy::discard:
        return ICV_ILLEGAL_DISCARD;
    case illegal_policy::replace:
        return ICV_STR_REPLACE_INVALID;
    case illegal_policy::hex:
        return ICV_ILLEGAL_REPLACE_HEX;
    case illegal_policy::stop:
        break;
    }
    // Stopping has no bit of its own: it is the absence of all the illegal bits.
    return 0;
}

int bits_of(escape_form form) {
    switch (form) {
    case escape_form::java:
        return ICV_NON_ID_ESCAPE_JAVA;
    case escape_form::xml:
        return ICV_NON_ID_ESCAPE_XML;
    case escape_form::c:
        break;
    }
    return ICV_NON_ID_ESCAPE_C;
}

int bits_of(unmappable_policy policy, escape_form form) {
    switch (policy) {
    case unmappable_policy::discard:
    case unmappable_policy::stop:
        return ICV_NON_ID_DISCARD;
    case unmappable_policy::hex:
        return ICV_NON_ID_REPLACE_HEX;
    case unmappable_policy::escape:
        return bits_of(form);
    case unmappable_policy::transliterate:
        return ICV_NON_ID_TRANSLITERATE;
    case unmappable_policy::replace:
        break;
    }
    return 0;
}

constexpr std::string_view escape_prefix = "escape=";

}  // namespace

std::optional<illegal_policy> parse_illegal_policy(std::string_view value) {
    if (value == "stop") return illegal_policy::stop;
    if (value == "discard") return illegal_policy::discard;
    if (value == "replace") return illegal_policy::replace;
    if (value == "hex") return illegal_policy::hex;
    return std::nullopt;
}

bool parse_unmappable_policy(std::string_view value, policy_choice* choice) {
    static constexpr std::pair<std::string_view, unmappable_policy> policies[] = {
        {"replace", unmappable_policy::replace}, {"discard", unmappable_policy::discard},
        {"hex", unmappable_policy::hex},         {"translit", unmappable_policy::transliterate},
        {"stop", unmappable_policy::stop}};
    static constexpr std::pair<std::string_view, escape_form> forms[] = {
        {"c", escape_form::c}, {"java", escape_form::java}, {"xml", escape_form::xml}};
    for (const auto& [name, policy] : policies) {
        if (value != name) continue;
        choice->unmappable = policy;
        return true;
    }
    if (!value.starts_with(escape_prefix)) return false;
    for (const auto& [name, form] : forms) {
        if (value.substr(escape_prefix.size()) != name) continue;
        choice->unmappable = unmappable_policy::escape;
        choice->escape = form;
        return true;
    }
    return false;
}

bool parse_restore_hex(std::string_view value, policy_choice* choice) {
    const bool illegal = value == "illegal" || value == "both";
    const bool unmappable = value == "unmappable" || value == "both";
    if (!illegal && !unmappable) return false;
    // Both switches are assigned, so a later "illegal" turns off an earlier "unmappable". A value
    // that is refused leaves `choice` as it was.
    choice->restore_illegal_hex = illegal;
    choice->restore_unmappable_hex = unmappable;
    return true;
}

int apply_policies(int flags, const policy_choice& choice) {
    if (choice.illegal) flags = (flags & ~illegal_bits) | bits_of(*choice.illegal);
    if (choice.unmappable)
        flags = (flags & ~unmappable_bits) | bits_of(*choice.unmappable, choice.escape);
    if (choice.restore_illegal_hex) flags |= ICV_ILLEGAL_RESTORE_HEX;
    if (choice.restore_unmappable_hex) flags |= ICV_NON_ID_RESTORE_HEX;
    return flags;
}

// The engine tests the bits in this order: discard, hexadecimal text, transliteration, whose
// proposal an escape replaces where it has none.
unmappable_policy unmappable_policy_of(int flags) {
    if (flags & ICV_NON_ID_DISCARD) return unmappable_policy::discard;
    if (flags & ICV_NON_ID_REPLACE_HEX) return unmappable_policy::hex;
    if (flags & ICV_NON_ID_TRANSLITERATE) return unmappable_policy::transliterate;
    if (flags & escape_bits) return unmappable_policy::escape;
    return unmappable_policy::replace;
}

// As the engine picks the form: the first of C, Java, XML.
std::string_view escape_pattern(int flags) {
    return (flags & (ICV_NON_ID_ESCAPE_C | ICV_NON_ID_ESCAPE_JAVA)) ? "\\uXXXX" : "&#xXXXX;";
}

// The engine's order for illegal input: discard, "?", hexadecimal text.
illegal_policy illegal_policy_of(int flags) {
    if (flags & ICV_ILLEGAL_DISCARD) return illegal_policy::discard;
    if (flags & ICV_STR_REPLACE_INVALID) return illegal_policy::replace;
    if (flags & ICV_ILLEGAL_REPLACE_HEX) return illegal_policy::hex;
    return illegal_policy::stop;
}

int with_illegal_stopping(int flags) { return flags & ~illegal_bits; }

}  // namespace icvconv

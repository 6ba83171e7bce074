// SPDX-License-Identifier: LGPL-2.1-or-later
// The policies a user picks on the command line for trouble in the text, and how they become
// the behaviour flags of the conversion.
#ifndef ICV_ICVCONV_POLICY_H
#define ICV_ICVCONV_POLICY_H

#include <optional>
#include <string_view>

namespace icvconv {

// Illegal input: a code unit that is no character.
enum class illegal_policy { stop, discard, replace, hex };
// A character that the target cannot represent. `stop` is the tool's own: the module drops
// such characters and the tool stops before the first (stream_converter.h).
enum class unmappable_policy { replace, discard, hex, escape, transliterate, stop };
// The forms of an escape by code point: C's \uXXXX (\UXXXXXXXX above U+FFFF), Java's \uXXXX
// (a surrogate pair above U+FFFF), XML's &#xXXXX;.
enum class escape_form { c, java, xml };

struct policy_choice {
    std::optional<illegal_policy> illegal;         // unset: as the target's suffixes say
    std::optional<unmappable_policy> unmappable;   // unset: as the target's suffixes say
    escape_form escape = escape_form::c;           // the form of unmappable_policy::escape
    bool restore_illegal_hex = false;              // "IL--XX" in the input becomes byte XX
    bool restore_unmappable_hex = false;           // "NI--XX" in the input becomes byte XX
};

std::optional<illegal_policy> parse_illegal_policy(std::string_view value);
// "replace", "discard", "hex", "escape=c", "escape=java", "escape=xml", "translit" or "stop":
// sets the choice for unmappable characters; false for anything else.
bool parse_unmappable_policy(std::string_view value, policy_choice* choice);
// "illegal", "unmappable" or "both": sets the restoration switches; false for anything else.
bool parse_restore_hex(std::string_view value, policy_choice* choice);

// The behaviour flags word with the choice applied over `flags` (what the target's suffixes
// set): a policy given replaces whatever its kind had before.
int apply_policies(int flags, const policy_choice& choice);

// What the conversion does with unmappable characters under `flags`.
unmappable_policy unmappable_policy_of(int flags);
// The pattern of the escapes written under `flags`, "\\uXXXX" or "&#xXXXX;".
std::string_view escape_pattern(int flags);
// What it does with illegal input under `flags`.
illegal_policy illegal_policy_of(int flags);
// `flags` with illegal input stopping the conversion.
int with_illegal_stopping(int flags);

}  // namespace icvconv

#endif  // ICV_ICVCONV_POLICY_H

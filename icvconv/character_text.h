// SPDX-License-Identifier: LGPL-2.1-or-later
// How icvconv names a character of the input in its messages and its report: "U+B584" for a
// UCS-2LE code unit, whose value is the code point; the bytes in hexadecimal ("1B 24") for any
// other source, whose bytes only the module knows how to read.
#ifndef ICV_ICVCONV_CHARACTER_TEXT_H
#define ICV_ICVCONV_CHARACTER_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace icvconv {

// Whether `codeset` (suffixes allowed) names UCS-2LE, whose code units this file can read.
bool is_ucs2le(const std::string& codeset);

// The code point of a whole UCS-2LE code unit; none for other lengths.
std::optional<std::uint32_t> ucs2le_code_point(std::string_view bytes);

// "U+00E9".
std::string code_point_name(std::uint32_t code_point);

// "E9 00".
std::string hex_bytes(std::string_view bytes);

// "U+00E9" when `ucs2le_source` and `bytes` is one code unit, else "bytes E9 00".
std::string character_name(std::string_view bytes, bool ucs2le_source);

// The code point in UTF-8, the encoding of the report.
void append_utf8(std::uint32_t code_point, std::string* text);

// UCS-2LE code units as UTF-8; false when `bytes` is not whole units.
bool ucs2le_to_utf8(std::string_view bytes, std::string* text);

// Whether the code point may be shown as itself: not a control character, not a surrogate.
bool printable(std::uint32_t code_point);

}  // namespace icvconv

#endif  // ICV_ICVCONV_CHARACTER_TEXT_H

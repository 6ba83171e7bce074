/*
 * Turns the bytes of one character into printable text: U+ and the code point for a two-byte
 * UCS-2LE unit, otherwise the bytes in hexadecimal.
 */
#include "character_text.h"

#include <cstdio>

namespace icvconv {

std::optional<std::uint32_t> ucs2le_code_point(std::string_view bytes) {
    if (bytes.size() != 2) return std::nullopt;
    // Low byte first: 41 30 gives 0x3041. Going through unsigned char keeps a byte of 80 or more
    // from being sign-extended over the other bits.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 8;
}

std::string code_point_name(std::uint32_t code_point) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
    return text;
}

std::string hex_bytes(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(static_cast<unsigned char>(byte)));
        if (!text.empty()) text += ' ';
        text += pair;
    }
    return text;
}

std::string character_name(std::string_view bytes, bool ucs2le_source) {
    // A UCS-2LE piece that isn't two bytes long, such as a lone 41, falls through and becomes
    // "bytes 41".
    if (ucs2le_source)
        if (const std::optional<std::uint32_t> code_point = ucs2le_code_point(bytes))
            return code_point_name(*code_point);
    return "bytes " + hex_bytes(bytes);
}

}  // namespace icvconv

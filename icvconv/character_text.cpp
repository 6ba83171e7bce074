// SPDX-License-Identifier: LGPL-2.1-or-later
#include "character_text.h"

#include <cstdio>
#include <cstring>

#include "icv.h"

namespace icvconv {

bool is_ucs2le(const std::string& codeset) {
    char canonical[ICV_MAX_CODESET_NAME + 1];
    // find gives npos when there is no suffix, and substr then keeps the whole name.
    const std::string name = codeset.substr(0, codeset.find("//"));
    return icv_canonical_name(name.c_str(), canonical, sizeof canonical) == 0 &&
           std::strcmp(canonical, "UCS-2LE") == 0;
}

std::optional<std::uint32_t> ucs2le_code_point(std::string_view bytes) {
    if (bytes.size() != 2) return std::nullopt;
    // Through unsigned char, since a signed char would be sign-extended: 84 B5 gives 0x84 | 0xB5
    // << 8 = 0xB584.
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
    if (ucs2le_source)
        if (const std::optional<std::uint32_t> code_point = ucs2le_code_point(bytes))
            return code_point_name(*code_point);
    return "bytes " + hex_bytes(bytes);
}

void append_utf8(std::uint32_t code_point, std::string* text) {
    if (code_point < 0x80) {
        text->push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        // U+00E9 takes this branch: 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
        text->push_back(static_cast<char>(0xC0 | code_point >> 6));
        text->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        text->push_back(static_cast<char>(0xE0 | code_point >> 12));
        text->push_back(static_cast<char>(0x80 | (code_point >> 6 & 0x3F)));
        text->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        text->push_back(static_cast<char>(0xF0 | code_point >> 18));
        text->push_back(static_cast<char>(0x80 | (code_point >> 12 & 0x3F)));
        text->push_back(static_cast<char>(0x80 | (code_point >> 6 & 0x3F)));
        text->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

bool ucs2le_to_utf8(std::string_view bytes, std::string* text) {
    if (bytes.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const std::uint32_t code_point = *ucs2le_code_point(bytes.substr(i, 2));
        // A surrogate has no UTF-8 form. Units before it have already been appended, so after
        // false the text may hold a partial result.
        if (code_point >= 0xD800 && code_point <= 0xDFFF) return false;
        append_utf8(code_point, text);
    }
    return true;
}

bool printable(std::uint32_t code_point) {
    return code_point >= 0x20 && !(code_point >= 0x7F && code_point <= 0x9F) &&
           !(code_point >= 0xD800 && code_point <= 0xDFFF) && code_point <= 0x10FFFF;
}

}  // namespace icvconv

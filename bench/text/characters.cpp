// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/text/characters.h"

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace bench_text {

std::u16string utf16(std::string_view utf8) {
    std::u16string text;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        std::size_t length;
        if (byte < 0x80) {
            cp = byte;
            length = 1;
        } else if ((byte & 0xE0) == 0xC0) {
            cp = byte & 0x1F;
            length = 2;
        } else if ((byte & 0xF0) == 0xE0) {
            cp = byte & 0x0F;
            length = 3;
        } else {
            std::fprintf(stderr, "gen_bench_text: a character beyond U+FFFF in its input\n");
            std::exit(2);
        }
        for (std::size_t k = 1; k < length; ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        text.push_back(static_cast<char16_t>(cp));
        i += length;
    }
    return text;
}

std::string utf8(char16_t c) {
    std::string s;
    if (c < 0x80) {
        s.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (c >> 6)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xE0 | (c >> 12)));
        s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return s;
}

ksx1001_repertoire::ksx1001_repertoire() {
    iconv_t cd = iconv_open("EUC-KR", "UCS-2LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::perror("gen_bench_text: iconv_open EUC-KR");
        std::exit(2);
    }
    for (uint32_t c = 0x80; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        char out[8];
        char* in_cursor = in;
        char* out_cursor = out;
        size_t in_left = 2;
        size_t out_left = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        held_[c] = iconv(cd, &in_cursor, &in_left, &out_cursor, &out_left) !=
                       static_cast<size_t>(-1) &&
                   in_left == 0;
    }
    iconv_close(cd);
    for (uint32_t c = 0; c < 0x80; ++c) held_[c] = true;
}

std::vector<char16_t> ksx1001_repertoire::syllables() const {
    std::vector<char16_t> list;
    for (char16_t c = 0xAC00; c <= 0xD7A3; ++c) {
        if (holds(c)) list.push_back(c);
    }
    return list;
}

std::u16string number_text(uint32_t value, bool thousands_separator) {
    const std::string digits = std::to_string(value);
    std::u16string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (thousands_separator && i > 0 && (digits.size() - i) % 3 == 0) text.push_back(u',');
        text.push_back(static_cast<char16_t>(digits[i]));
    }
    return text;
}

}  // namespace bench_text

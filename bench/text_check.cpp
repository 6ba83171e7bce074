// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/text_check.h"

#include <iconv.h>
#include <unicode/ucnv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace bench {
namespace {

constexpr const char* iso2022kr = "ISO-2022-KR";

// The whole input through one descriptor of the C library, into `out`; false with `error`
// set when it stops.
bool libc_convert(const char* to, const char* from, const char* data, std::size_t size,
                  std::size_t room, std::string* out, std::string* error) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        *error = std::string("iconv_open(") + to + ", " + from + "): " + std::strerror(errno);
        return false;
    }
    out->assign(room, '\0');
    char* in_cursor = const_cast<char*>(data);
    std::size_t in_left = size;
    char* out_cursor = out->data();
    std::size_t out_left = out->size();
    const bool ok =
        iconv(cd, &in_cursor, &in_left, &out_cursor, &out_left) != static_cast<std::size_t>(-1) &&
        iconv(cd, nullptr, nullptr, &out_cursor, &out_left) != static_cast<std::size_t>(-1);
    if (!ok) {
        *error = std::string("the C library's ") + from + " to " + to + " stops at byte " +
                 std::to_string(size - in_left) + ": " + std::strerror(errno);
    }
    iconv_close(cd);
    out->resize(out->size() - out_left);
    return ok;
}

}  // namespace

// An odd last byte is dropped. The casts to unsigned char matter: for U+ACF5 the low byte F5 would
// otherwise be sign-extended where char is signed, and would overwrite the high byte.
std::u16string from_ucs2le(const char* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(data[2 * i]) |
                                        (static_cast<unsigned char>(data[2 * i + 1]) << 8));
    }
    return text;
}

// Low byte first by arithmetic, so the result does not depend on the byte order of the machine.
std::string to_ucs2le(const std::u16string& text) {
    std::string bytes(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return bytes;
}

bool read_back(const std::string& encoding, const char* data, std::size_t size,
               std::u16string* text, std::string* error) {
    if (encoding == "UCS-2LE") {
        *text = from_ucs2le(data, size);
        return true;
    }
    // No byte of these encodings becomes more than one UTF-16 code unit.
    std::string out;
    if (!libc_convert("UCS-2LE", encoding.c_str(), data, size, size * 2 + 16, &out, error)) {
        return false;
    }
    *text = from_ucs2le(out.data(), out.size());
    return true;
}

bool write_in(const std::string& encoding, const std::u16string& text, std::string* bytes,
              std::string* error) {
    const std::string ucs2le = to_ucs2le(text);
    if (encoding == "UCS-2LE") {
        *bytes = ucs2le;
        return true;
    }
    return libc_convert(encoding.c_str(), "UCS-2LE", ucs2le.data(), ucs2le.size(),
                        ucs2le.size() * 4 + 4096, bytes, error);
}

std::string first_difference(const std::u16string& expected, const std::u16string& actual) {
    std::size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
    // Empty means equal, so a caller can append the result to a message unconditionally.
    if (i == expected.size() && i == actual.size()) return {};
    char line[200];
    // One text is a prefix of the other, so there is no differing pair to show and the lengths are
    // given instead.
    if (i == expected.size() || i == actual.size()) {
        std::snprintf(line, sizeof line, "%zu characters where %zu were expected", actual.size(),
                      expected.size());
    } else {
        std::snprintf(line, sizeof line,
                      "character %zu of %zu is U+%04X where U+%04X was expected", i,
                      expected.size(), static_cast<unsigned>(actual[i]),
                      static_cast<unsigned>(expected[i]));
    }
    return line;
}

repertoire::repertoire(const std::string& encoding) : held_(0x10000, false) {
    iconv_t cd = iconv_open(encoding.c_str(), "UCS-2LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (c == 0x0E || c == 0x0F || c == 0x1B) continue;  // ISO-2022-KR's shifts and escape
        char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        char out[16];
        char* in_cursor = in;
        char* out_cursor = out;
        std::size_t in_left = 2;
        std::size_t out_left = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        held_[c] = iconv(cd, &in_cursor, &in_left, &out_cursor, &out_left) !=
                       static_cast<std::size_t>(-1) &&
                   in_left == 0;
    }
    iconv_close(cd);
}

std::u16string replaced_by_question_mark(const std::u16string& text, const repertoire& r) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) out.push_back(r.holds(c) ? c : u'?');
    return out;
}

// Each unit the charset lacks becomes twelve characters, its low byte first as in UCS-2LE: U+AC00
// gives "NI--00NI--AC".
std::u16string replaced_by_hex(const std::u16string& text, const repertoire& r) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        if (r.holds(c)) {
            out.push_back(c);
            continue;
        }
        for (unsigned byte : {static_cast<unsigned>(c & 0xFF), static_cast<unsigned>(c >> 8)}) {
            out += u"NI--";
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0xF]);
        }
    }
    return out;
}

icu_form::icu_form() : map_(0x10000) {
    for (uint32_t c = 0; c <= 0xFFFF; ++c) map_[c] = static_cast<char16_t>(c);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(iso2022kr, &status);
    iconv_t cd = iconv_open("UCS-2LE", iso2022kr);
    if (U_FAILURE(status) || cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int row = 0x21; row <= 0x7E; ++row) {
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            char in[] = {0x1B, '$', ')', 'C', 0x0E, static_cast<char>(row),
                         static_cast<char>(cell), 0x0F};
            UChar icu[8];
            status = U_ZERO_ERROR;
            const int32_t icu_length = ucnv_toUChars(cnv, icu, 8, in, sizeof in, &status);
            char libc[16];
            char* in_cursor = in;
            std::size_t in_left = sizeof in;
            char* out_cursor = libc;
            std::size_t out_left = sizeof libc;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const bool libc_ok = iconv(cd, &in_cursor, &in_left, &out_cursor, &out_left) !=
                                     static_cast<std::size_t>(-1) &&
                                 out_left == sizeof libc - 2;
            if (!libc_ok || U_FAILURE(status) || icu_length != 1) continue;
            const char16_t ours = static_cast<char16_t>(
                static_cast<unsigned char>(libc[0]) | (static_cast<unsigned char>(libc[1]) << 8));
            const char16_t theirs = static_cast<char16_t>(icu[0]);
            if (theirs == 0xFFFD || theirs == 0x1A || theirs == ours) continue;
            map_[ours] = theirs;
            differences_.emplace_back(ours, theirs);
        }
    }
    iconv_close(cd);
    ucnv_close(cnv);
}

std::u16string icu_form::apply(const std::u16string& text) const {
    std::u16string out(text);
    // The table has an entry for every 16-bit value, so the index needs no check and the length
    // stays the same.
    for (char16_t& c : out) c = map_[c];
    return out;
}

icu_form::view icu_form::for_pair(const std::string& from, const std::string& to,
                                  const std::u16string& text) const {
    view v;
    const std::u16string theirs = apply(text);
    if (theirs == text) return v;
    if (from == iso2022kr) {
        v.expected = theirs;
        return v;
    }
    if (to != iso2022kr) return v;
    std::string error;
    if (write_in(from, theirs, &v.input, &error)) return v;
    v.input.clear();
    v.expected = text;
    for (char16_t& c : v.expected) {
        if (map_[c] != c) c = u'?';
    }
    return v;
}

}  // namespace bench

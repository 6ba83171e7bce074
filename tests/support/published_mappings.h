// SPDX-License-Identifier: LGPL-2.1-or-later
// The published mappings in data/, read here independently of the table generators, and the
// KS X 1001 repertoire of the codecs built from them by the codecs' rules, re-applied here.
#ifndef ICV_TESTS_SUPPORT_PUBLISHED_MAPPINGS_H
#define ICV_TESTS_SUPPORT_PUBLISHED_MAPPINGS_H

#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>

namespace icv_test {

// Every two-byte entry of a charmap of the C library's format: code (lead * 256 + trail) ->
// code point.
inline std::map<uint32_t, uint32_t> read_two_byte_charmap(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    const std::regex entry(R"(^<U([0-9A-F]{4})>\s+/x([0-9a-f]{2})/x([0-9a-f]{2})\s)");
    std::map<uint32_t, uint32_t> code_to_cp;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, entry)) continue;
        const uint32_t code = std::stoul(m[2].str() + m[3].str(), nullptr, 16);
        code_to_cp[code] = std::stoul(m[1].str(), nullptr, 16);
    }
    return code_to_cp;
}

// The published KS X 1001 mapping: every two-byte entry of the C library's EUC-KR charmap,
// with the one code that KS X 1001:1998 does not have taken out. 8-bit code -> code point.
inline std::map<uint32_t, uint32_t> published_ksx1001() {
    std::map<uint32_t, uint32_t> code_to_cp =
        read_two_byte_charmap(ICV_SOURCE_DIR "/data/EUC-KR.charmap");
    code_to_cp.erase(0xA2E8);
    return code_to_cp;
}

inline constexpr uint32_t KSX1001_EXTRA_SYLLABLES[5] = {0xB894, 0xC330, 0xC3BC, 0xC4D4, 0xCB2C};

// The two-byte repertoire of the KS X 1001 codecs in 8-bit form: the published mapping, the
// Unicode 1.1 Hangul U+3400..U+3D2D encoding like the modern syllables, five extra syllables
// at 0xC9FA..0xC9FE both ways, and the user-defined rows 0xC9 and 0xFE as U+F700..U+F7BB
// (whose five last cells of row 0xC9 decode to the extra syllables).
struct ksx1001_repertoire {
    std::map<uint32_t, uint32_t> encode;  // code point -> code
    std::map<uint32_t, uint32_t> decode;  // code -> code point
};

inline ksx1001_repertoire expected_ksx1001_repertoire() {
    ksx1001_repertoire r;
    r.decode = published_ksx1001();
    for (const auto& [code, cp] : r.decode) r.encode[cp] = code;
    for (uint32_t n = 0; n < 2350; ++n)
        r.encode[0x3400 + n] = ((0xB0 + n / 94) << 8) | (0xA1 + n % 94);
    for (uint32_t k = 0; k < 188; ++k) {
        const uint32_t code = k < 94 ? 0xC9A1 + k : 0xFEA1 + (k - 94);
        r.encode[0xF700 + k] = code;
        r.decode[code] = 0xF700 + k;
    }
    for (uint32_t k = 0; k < 5; ++k) {
        r.encode[KSX1001_EXTRA_SYLLABLES[k]] = 0xC9FA + k;
        r.decode[0xC9FA + k] = KSX1001_EXTRA_SYLLABLES[k];
    }
    return r;
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_PUBLISHED_MAPPINGS_H

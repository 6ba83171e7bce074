// SPDX-License-Identifier: LGPL-2.1-or-later
// The ISO-2022-KR codec's repertoire, through the conversion slots of the module's
// iso2022kr_desc. The whole table is checked against the published EUC-KR mapping in data/,
// with this codec's rules applied here independently of the table generator.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/module_under_test.h"
#include "tests/support/published_mappings.h"

namespace icv_test {
namespace {

const encoding_desc& iso2022kr() { return *ucs2le_to_iso2022kr().iso2022kr; }
constexpr uint32_t kUntouched = 0x5EED;

// 0 when the code point is not representable.
uint32_t encode(uint32_t cp) {
    uint32_t inc = kUntouched;
    const int r = iso2022kr().ucs4_to_inc(&inc, &cp, 4);
    EXPECT_TRUE(r == 0 || r == 4) << std::hex << cp;
    if (r == 0) {
        EXPECT_EQ(inc, kUntouched) << "a failed conversion stores nothing";
        return 0;
    }
    return inc;
}

// 0 when the code has no code point (U+0000 only comes from the code 0).
uint32_t decode(uint32_t inc) {
    uint32_t cp = kUntouched;
    size_t len = 99;
    const int r = iso2022kr().inc_to_ucs4(&cp, &len, inc);
    EXPECT_TRUE(r == 0 || r == 4) << std::hex << inc;
    if (r == 0) {
        EXPECT_EQ(cp, kUntouched) << "a failed conversion stores nothing";
        EXPECT_EQ(len, 99u);
        return 0;
    }
    EXPECT_EQ(len, 4u);
    return cp;
}

TEST(ksx1001, listed_encodings) {
    const struct {
        uint32_t cp;
        uint32_t inc;  // 0: not representable
    } cases[] = {
        {0x0000, 0x00},   {0x007F, 0x7F},   {0x0080, 0},      {0x00A0, 0},
        {0x00A1, 0x222E}, {0x20AC, 0x2266}, {0x00AE, 0x2267}, {0xAC00, 0x3021},
        {0xD79D, 0x487E}, {0xFFE6, 0x235C}, {0x3400, 0x3021}, {0x3D2D, 0x487E},
        {0x3D2E, 0},      {0xB894, 0x497A}, {0xCB2C, 0x497E}, {0xF700, 0x4921},
        {0xF759, 0x497A}, {0xF75D, 0x497E}, {0xF75E, 0x7E21}, {0xF7BB, 0x7E7E},
        {0xF7BC, 0},      {0xF8FF, 0},      {0xE000, 0},      {0x10000, 0},
        {0x327E, 0},      {0x3164, 0x2454}, {0x00B7, 0x2124}, {0xFF5E, 0x2226},
        {0xB620, 0},      {0xFFFFFFFF, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(encode(c.cp), c.inc) << std::hex << "U+" << c.cp;
}

TEST(ksx1001, listed_decodings) {
    const struct {
        uint32_t inc;
        uint32_t cp;  // 0: no code point
    } cases[] = {
        {0x41, 0x41},     {0x00, 0x00},     {0x3021, 0xAC00}, {0x487E, 0xD79D},
        {0x497A, 0xB894}, {0x497B, 0xC330}, {0x497C, 0xC3BC}, {0x497D, 0xC4D4},
        {0x497E, 0xCB2C}, {0x4921, 0xF700}, {0x4979, 0xF758}, {0x7E21, 0xF75E},
        {0x7E7E, 0xF7BB}, {0x2268, 0},      {0x2266, 0x20AC}, {0x2454, 0x3164},
        {0x2121, 0x3000}, {0x2F21, 0},      {0x7D7E, 0x8A70},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.inc), c.cp) << std::hex << "code " << c.inc;
}

// Codes that several code points share decode to one of them only.
TEST(ksx1001, shared_codes_decode_to_the_modern_code_point) {
    for (uint32_t n = 0; n < 2350; ++n) {
        const uint32_t inc = encode(0x3400 + n);
        ASSERT_NE(inc, 0u) << n;
        EXPECT_EQ(inc, ((0x30 + n / 94) << 8) | (0x21 + n % 94)) << n;
        const uint32_t modern = decode(inc);
        EXPECT_GE(modern, 0xAC00u) << n;
        EXPECT_LE(modern, 0xD79Du) << n;
        EXPECT_EQ(encode(modern), inc) << n;
    }
    const uint32_t extras[] = {0xB894, 0xC330, 0xC3BC, 0xC4D4, 0xCB2C};
    for (uint32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(encode(0xF759 + k), 0x497A + k);
        EXPECT_EQ(encode(extras[k]), 0x497A + k);
        EXPECT_EQ(decode(0x497A + k), extras[k]);
    }
}

// Every BMP code point, encoded and decoded, against the mapping and the codec's own rules.
TEST(ksx1001, whole_repertoire_matches_the_published_mapping) {
    const std::map<uint32_t, uint32_t> code_to_cp = published_ksx1001();
    ASSERT_EQ(code_to_cp.size(), 8226u);
    const ksx1001_repertoire repertoire = expected_ksx1001_repertoire();

    std::map<uint32_t, uint32_t> expected_inc;  // code point -> internal code
    for (const auto& [cp, code] : repertoire.encode) expected_inc[cp] = code & 0x7F7F;
    for (uint32_t cp = 0; cp < 0x80; ++cp) expected_inc[cp] = cp;

    size_t representable = 0;
    for (uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
        const auto it = expected_inc.find(cp);
        const uint32_t want = it == expected_inc.end() ? 0 : it->second;
        const uint32_t got = encode(cp);
        if (got != want) {
            ADD_FAILURE() << std::hex << "U+" << cp << " encodes to " << got << ", want " << want;
            continue;
        }
        representable += got != 0 || cp == 0;
    }
    EXPECT_EQ(representable, 128u + 8226u + 2350u + 5u + 188u);

    // Decoding: every code of rows and cells 0x21..0x7E, and the single bytes.
    size_t decodable = 0;
    for (uint32_t row = 0x21; row <= 0x7E; ++row) {
        for (uint32_t cell = 0x21; cell <= 0x7E; ++cell) {
            const uint32_t inc = (row << 8) | cell;
            uint32_t want = 0;
            const auto it = repertoire.decode.find(inc | 0x8080);
            if (it != repertoire.decode.end()) want = it->second;
            const uint32_t got = decode(inc);
            if (got != want) {
                ADD_FAILURE() << std::hex << "code " << inc << " decodes to U+" << got
                              << ", want U+" << want;
                continue;
            }
            decodable += got != 0;
        }
    }
    EXPECT_EQ(decodable, 8226u + 2u * 94u);
    for (uint32_t inc = 0; inc < 0x80; ++inc) EXPECT_EQ(decode(inc), inc);
}

}  // namespace
}  // namespace icv_test

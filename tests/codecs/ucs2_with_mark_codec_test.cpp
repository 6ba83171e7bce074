// SPDX-License-Identifier: LGPL-2.1-or-later
// UCS-2, the codec with a byte-order mark, through the slots of ucs2_desc: it reads and writes
// as UTF-16 does (tests/codecs/utf16_codec_test.cpp), in the order its mark gives and
// big-endian without one, writing FF FE and little-endian units, but has no surrogate pairs:
// a surrogate is illegal on its own two bytes, a code point above U+FFFF has no form.
#include <gtest/gtest.h>

#include "encodings/UTF-16.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_steps.h"

namespace icv_test {
namespace {

const read_steps_case read_cases[] = {
    {"mark_big_endian", "FE FF 00 41 AC 00", "2:- 2:41 2:AC00"},
    {"mark_little_endian", "FF FE 41 00 00 AC", "2:- 2:41 2:AC00"},
    {"no_mark_is_big_endian", "00 41 AC 00", "2:41 2:AC00"},
    {"second_mark_is_a_character", "FF FE FF FE", "2:- 2:FEFF"},
    {"noncharacters", "00 41 FF FE FF FF", "2:41 2:FFFE 2:FFFF"},
    {"surrogate_pair_is_two_illegal_units", "D8 3D DE 00 00 41", "2:EILSEQ 2:EILSEQ 2:41"},
    {"lone_high_at_the_end", "00 41 D8 00", "2:41 2:EILSEQ"},
    {"half_a_unit", "00 41 00", "2:41 0:EINVAL"},
    {"nul", "00 00", "2:0"},
};

class ucs2_with_mark_read : public ::testing::TestWithParam<read_steps_case> {};

TEST_P(ucs2_with_mark_read, steps) {
    codec_state s(ucs2_desc);
    EXPECT_EQ(s.read_steps(bytes(GetParam().input)), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(cases, ucs2_with_mark_read, ::testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every scalar value of the BMP written after the mark, little-endian, and read back in both
// orders; surrogates and values above U+FFFF have no form.
TEST(ucs2_with_mark_repertoire, every_code_point_both_ways) {
    codec_state s(ucs2_desc);
    EXPECT_EQ(hex(s.write(0x41)), "FF FE 41 00");
    for (uint32_t cp = 0; cp <= 0x10010; ++cp) {
        const bool has = cp < 0x10000 && !(cp >= 0xD800 && cp <= 0xDFFF);
        bool representable = false;
        const std::string written = s.write(cp, 4, &representable);
        ASSERT_EQ(representable, has) << std::hex << cp;
        if (!has) continue;
        const std::string le{static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8)};
        const std::string be{static_cast<char>(cp >> 8), static_cast<char>(cp & 0xFF)};
        ASSERT_EQ(written, le) << std::hex << cp;
        codec_state little(ucs2_desc), big(ucs2_desc);
        const std::vector<uint32_t> want = {0x41, cp};
        ASSERT_EQ(little.read_code_points(bytes("FF FE 41 00") + le), want) << std::hex << cp;
        ASSERT_EQ(big.read_code_points(bytes("00 41") + be), want) << std::hex << cp;
    }
}

// The mark goes with the first character of a stream, only when that character fits whole.
TEST(ucs2_with_mark_write, mark_with_the_first_character_only) {
    codec_state s(ucs2_desc);
    EXPECT_EQ(s.write(0x41, 3), "");
    EXPECT_EQ(s.st._errno, E2BIG);
    EXPECT_EQ(hex(s.write(0xAC00, 4)), "FF FE 00 AC");
    EXPECT_EQ(hex(s.write(0xFEFF)), "FF FE");
    s.reset();
    EXPECT_EQ(hex(s.write(0x41)), "FF FE 41 00") << "a new stream, a new mark";
}

TEST(ucs2_with_mark_descriptor, slots) {
    EXPECT_EQ(ucs2_desc.non_id_chars[0], 0x3Fu);
    EXPECT_NE(ucs2_desc.save_udata, nullptr);
    EXPECT_NE(ucs2_desc.restore_udata, nullptr);
    EXPECT_EQ(ucs2_desc.reset_shift_state, nullptr);
    EXPECT_EQ(ucs2_desc.read_char, read_ucs2_marked_char);
    EXPECT_EQ(ucs2_desc.output_char, utf16_desc.output_char);
    EXPECT_NE(ucs2_desc.blocks, nullptr);
}

}  // namespace
}  // namespace icv_test

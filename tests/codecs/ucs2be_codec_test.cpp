// SPDX-License-Identifier: LGPL-2.1-or-later
// UCS-2BE through the slots of ucs2be_desc: UCS-2LE with the high byte first. Every code unit
// is read and every BMP code point written, against the rule applied here.
#include <gtest/gtest.h>

#include "encodings/UCS-2.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_steps.h"

namespace icv_test {
namespace {

const read_steps_case read_cases[] = {
    {"ascii", "00 41", "2:41"},
    {"hangul", "AC 00 00 41", "2:AC00 2:41"},
    {"nul", "00 00", "2:0"},
    {"private_use", "E0 00", "2:E000"},
    {"byte_order_mark_anywhere", "FE FF 00 41 FE FF", "2:- 2:41 2:-"},
    {"little_endian_mark_is_u_fffe", "FF FE 00 41", "2:EILSEQ 2:41"},
    {"noncharacter_ffff", "FF FF", "2:EILSEQ"},
    {"high_surrogate", "D8 00 DC 00", "2:EILSEQ 2:EILSEQ"},
    {"one_byte_left", "00 41 AC", "2:41 0:EINVAL"},
};

class ucs2be_read : public ::testing::TestWithParam<read_steps_case> {};

TEST_P(ucs2be_read, steps) {
    codec_state s(ucs2be_desc);
    EXPECT_EQ(s.read_steps(bytes(GetParam().input)), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(cases, ucs2be_read, ::testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ucs2be_descriptor, differs_from_ucs2le_only_in_the_byte_order) {
    EXPECT_EQ(ucs2be_desc.init_udata, ucs2le_desc.init_udata);
    EXPECT_EQ(ucs2be_desc.save_udata, nullptr);
    EXPECT_EQ(ucs2be_desc.restore_udata, nullptr);
    EXPECT_EQ(ucs2be_desc.reset_shift_state, nullptr);
    EXPECT_EQ(ucs2be_desc.inc_to_ucs4, ucs2le_desc.inc_to_ucs4);
    EXPECT_EQ(ucs2be_desc.ucs4_to_inc, ucs2le_desc.ucs4_to_inc);
    EXPECT_NE(ucs2be_desc.read_char, ucs2le_desc.read_char);
    EXPECT_NE(ucs2be_desc.output_char, ucs2le_desc.output_char);
    EXPECT_EQ(ucs2be_desc.non_id_chars_len, 4u);
    EXPECT_EQ(ucs2be_desc.non_id_chars[0], 0x3Fu);
}

// Every unit both ways: a BMP character reads as itself and is written high byte first; the
// mark reads as no character; U+FFFE, U+FFFF and the surrogates are illegal and have no form.
TEST(ucs2be_repertoire, every_code_unit_both_ways) {
    codec_state s(ucs2be_desc);
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const std::string be{static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
        const bool illegal = unit >= 0xFFFE || (unit >= 0xD800 && unit <= 0xDFFF);
        char want[16];
        std::snprintf(want, sizeof want, "2:%X", unit);
        const std::string expected = illegal ? "2:EILSEQ" : unit == 0xFEFF ? "2:-" : want;
        ASSERT_EQ(s.read_steps(be), expected) << std::hex << unit;

        bool representable = false;
        const std::string written = s.write(unit, 2, &representable);
        ASSERT_EQ(representable, !illegal) << std::hex << unit;
        if (!illegal) {
            ASSERT_EQ(hex(written), hex(be)) << std::hex << unit;
        }
    }
    bool representable = true;
    EXPECT_EQ(s.write(0x10000, 4, &representable), "");
    EXPECT_FALSE(representable);
}

TEST(ucs2be_write, nothing_without_room_for_both_bytes) {
    codec_state s(ucs2be_desc);
    EXPECT_EQ(s.write(0xAC00, 1), "");
    EXPECT_EQ(s.st._errno, E2BIG);
    EXPECT_EQ(hex(s.write(0xAC00, 2)), "AC 00");
}

}  // namespace
}  // namespace icv_test

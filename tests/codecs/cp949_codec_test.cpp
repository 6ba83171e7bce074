// SPDX-License-Identifier: LGPL-2.1-or-later
// CP949 through the slots of cp949_desc. Every byte pair and every BMP code point is checked
// against the published mappings (data/CP949.charmap for the extension, the EUC-KR rules for
// the rest) with the codec's rules applied here, not taken from the generated table.
#include <gtest/gtest.h>

#include <cstdio>

#include "encodings/CP949.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_steps.h"
#include "tests/support/double_byte_repertoire.h"
#include "tests/support/published_mappings.h"

namespace icv_test {
namespace {

const read_steps_case read_cases[] = {
    {"ascii", "41 00", "1:41 1:0"},
    {"first_extension_code", "81 41", "2:8141"},
    {"last_extension_code", "C6 52", "2:C652"},
    {"extension_trail_ranges", "81 5A 81 61 81 7A 81 81 81 FE", "2:815A 2:8161 2:817A 2:8181 2:81FE"},
    {"extension_on_a_ksx1001_lead", "A1 41 C5 A0", "2:A141 2:C5A0"},
    {"ksx1001", "B0 A1 A1 A1 FD FE", "2:B0A1 2:A1A1 2:FDFE"},
    {"user_defined_rows", "C9 A1 FE FE", "2:C9A1 2:FEFE"},
    {"extra_syllable_cell", "C9 FA", "2:C9FA"},
    {"after_the_last_extension_code", "C6 53 C6 A0", "1:EILSEQ 1:53 2:EILSEQ"},
    {"no_extension_on_c7", "C7 41", "1:EILSEQ 1:41"},
    {"trail_between_ranges", "81 5B 81 60 81 80", "1:EILSEQ 1:5B 1:EILSEQ 1:60 2:EILSEQ"},
    {"trail_ff", "81 FF", "2:EILSEQ"},
    {"later_addition_absent", "A2 E8", "2:EILSEQ"},
    {"lead_then_line_end", "B0 0A", "1:EILSEQ 1:A"},
    {"no_lead_80_ff", "80 FF 41", "1:EILSEQ 1:EILSEQ 1:41"},
    {"lead_at_the_end", "41 81", "1:41 0:EINVAL"},
    {"ksx1001_lead_at_the_end", "B0", "0:EINVAL"},
};

class cp949_read : public ::testing::TestWithParam<read_steps_case> {};

TEST_P(cp949_read, steps) {
    codec_state s(cp949_desc);
    EXPECT_EQ(s.read_steps(bytes(GetParam().input)), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(cases, cp949_read, ::testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(cp949_descriptor, stateless_with_the_euckr_writer) {
    EXPECT_EQ(cp949_desc.init_udata, nullptr);
    EXPECT_EQ(cp949_desc.save_udata, nullptr);
    EXPECT_EQ(cp949_desc.restore_udata, nullptr);
    EXPECT_EQ(cp949_desc.reset_shift_state, nullptr);
    EXPECT_EQ(cp949_desc.output_char, euckr_desc.output_char);
    EXPECT_EQ(cp949_desc.non_id_chars[0], 0x3Fu);
}

bool in_ksx1001_area(uint32_t code) {
    const uint32_t lead = code >> 8, trail = code & 0xFF;
    return lead >= 0xA1 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE;
}

// The repertoire by the rules: EUC-KR's, the charmap's extension on top (so that the five
// extra syllables write as their extension codes).
ksx1001_repertoire expected_cp949_repertoire() {
    const std::map<uint32_t, uint32_t> charmap =
        read_two_byte_charmap(ICV_SOURCE_DIR "/data/CP949.charmap");
    std::map<uint32_t, uint32_t> ksx1001_area;
    ksx1001_repertoire r = expected_ksx1001_repertoire();
    for (const auto& [code, cp] : charmap) {
        if (in_ksx1001_area(code)) {
            ksx1001_area[code] = cp;
            continue;
        }
        r.decode[code] = cp;
        r.encode[cp] = code;
    }
    EXPECT_EQ(ksx1001_area, published_ksx1001()) << "CP949's KS X 1001 part is EUC-KR's";
    return r;
}

TEST(cp949_repertoire, every_byte_pair_reads_as_the_published_mapping) {
    const auto is_lead = [](uint32_t lead) { return lead >= 0x81 && lead <= 0xFE; };
    EXPECT_EQ(check_every_byte_pair(cp949_desc, expected_cp949_repertoire(), is_lead),
              8226u + 188u + 8822u);
}

// The block functions read and write as the slots do, code by code (the pairs taken: the
// codes, and every ASCII byte but NUL before any byte).
TEST(cp949_blocks, agree_with_the_slots) {
    EXPECT_EQ(check_blocks_agree_with_characters(cp949_desc), 8226u + 188u + 8822u + 127u * 256u);
}

// Blocks of every size read what one character at a time reads, where four characters a step
// are read and where the reader falls back to one at a time.
TEST(cp949_blocks, read_in_blocks_as_one_by_one) {
    EXPECT_GT(check_blocks_read_as_one_by_one(cp949_desc, 26), 100000u);
}

TEST(cp949_repertoire, every_code_point_writes_as_the_published_mapping) {
    const ksx1001_repertoire repertoire = expected_cp949_repertoire();
    EXPECT_EQ(check_every_code_point(cp949_desc, repertoire),
              128u + 8226u + 2350u + 188u + 8822u);
    // Every modern syllable has a code.
    codec_state s(cp949_desc);
    for (uint32_t cp = 0xAC00; cp <= 0xD7A3; ++cp) ASSERT_EQ(s.write(cp).size(), 2u) << cp;
}

// Every code read comes back to the same bytes when written, except the five cells of row
// 0xC9 whose syllables write as their extension codes.
TEST(cp949_repertoire, round_trip_of_every_code) {
    EXPECT_EQ(check_round_trip(cp949_desc, expected_cp949_repertoire(), 0xC9FA, 0xC9FE), 5u);
    codec_state s(cp949_desc);
    EXPECT_EQ(hex(s.write(0xB894)), "8F 4F");
    EXPECT_EQ(hex(s.write(0x3400)), "B0 A1") << "the Unicode 1.1 alias";
}

TEST(cp949_write, a_double_byte_character_needs_both_bytes) {
    codec_state s(cp949_desc);
    EXPECT_EQ(s.write(0xAC02, 1), "");
    EXPECT_EQ(s.st._errno, E2BIG);
    EXPECT_EQ(hex(s.write(0xAC02, 2)), "81 41");
}

}  // namespace
}  // namespace icv_test

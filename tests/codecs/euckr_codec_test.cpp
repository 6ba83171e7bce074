// SPDX-License-Identifier: LGPL-2.1-or-later
// EUC-KR through the slots of euckr_desc. Every byte pair and every BMP code point is checked
// against the published mapping (data/EUC-KR.charmap) with the codec's rules applied here.
#include <gtest/gtest.h>

#include <cstdio>

#include "encodings/EUC-KR.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_steps.h"
#include "tests/support/double_byte_repertoire.h"
#include "tests/support/published_mappings.h"

namespace icv_test {
namespace {

const read_steps_case read_cases[] = {
    {"ascii", "41 00 7F", "1:41 1:0 1:7F"},
    {"hangul", "B0 A1 C8 FE", "2:B0A1 2:C8FE"},
    {"symbol_and_hanja", "A1 A1 FD FE", "2:A1A1 2:FDFE"},
    {"euro_and_registered", "A2 E6 A2 E7", "2:A2E6 2:A2E7"},
    {"later_addition_absent", "A2 E8 41", "2:EILSEQ 1:41"},
    {"user_defined_rows", "C9 A1 FE FE", "2:C9A1 2:FEFE"},
    {"extra_syllable", "C9 FA", "2:C9FA"},
    {"unassigned_row", "AD A1", "2:EILSEQ"},
    {"c1_control", "80 9F 41", "1:EILSEQ 1:EILSEQ 1:41"},
    {"no_lead_a0_ff", "A0 FF", "1:EILSEQ 1:EILSEQ"},
    {"lead_then_ascii", "B0 0A", "1:EILSEQ 1:A"},
    {"lead_then_c1", "B0 80 41", "2:EILSEQ 1:41"},
    {"lead_then_a0", "B0 A0", "2:EILSEQ"},
    {"lead_then_ff", "B0 FF", "2:EILSEQ"},
    {"lead_at_the_end", "41 B0", "1:41 0:EINVAL"},
    {"byte_81_leads_nothing", "81 41", "1:EILSEQ 1:41"},  // though it leads codes of supersets
};

class euckr_read : public ::testing::TestWithParam<read_steps_case> {};

TEST_P(euckr_read, steps) {
    codec_state s(euckr_desc);
    EXPECT_EQ(s.read_steps(bytes(GetParam().input)), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(cases, euckr_read, ::testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(euckr_descriptor, stateless) {
    EXPECT_EQ(euckr_desc.init_udata, nullptr);
    EXPECT_EQ(euckr_desc.save_udata, nullptr);
    EXPECT_EQ(euckr_desc.restore_udata, nullptr);
    EXPECT_EQ(euckr_desc.reset_shift_state, nullptr);
    EXPECT_EQ(euckr_desc.non_id_chars_len, 4u);
    EXPECT_EQ(euckr_desc.non_id_chars[0], 0x3Fu);
}

// Every lead byte with every byte after it: what the first read must give by the rules.
TEST(euckr_repertoire, every_byte_pair_reads_as_the_published_mapping) {
    const auto is_lead = [](uint32_t lead) { return lead >= 0xA1 && lead <= 0xFE; };
    EXPECT_EQ(check_every_byte_pair(euckr_desc, expected_ksx1001_repertoire(), is_lead),
              8226u + 188u);
}

// The block functions read and write as the slots do, code by code (the pairs taken: the
// codes, and every ASCII byte but NUL before any byte).
TEST(euckr_blocks, agree_with_the_slots) {
    EXPECT_EQ(check_blocks_agree_with_characters(euckr_desc), 8226u + 188u + 127u * 256u);
}

// Blocks of every size read what one character at a time reads, where four characters a step
// are read and where the reader falls back to one at a time.
TEST(euckr_blocks, read_in_blocks_as_one_by_one) {
    EXPECT_GT(check_blocks_read_as_one_by_one(euckr_desc, 26), 100000u);
}

TEST(euckr_repertoire, every_code_point_writes_as_the_published_mapping) {
    const ksx1001_repertoire repertoire = expected_ksx1001_repertoire();
    EXPECT_EQ(check_every_code_point(euckr_desc, repertoire),
              128u + 8226u + 2350u + 5u + 188u);
}

// Every code read comes back to the same bytes when written.
TEST(euckr_repertoire, round_trip_of_every_code) {
    const ksx1001_repertoire repertoire = expected_ksx1001_repertoire();
    codec_state s(euckr_desc);
    for (const auto& [code, cp] : repertoire.decode) {
        const std::string pair = two_bytes(code);
        const std::vector<uint32_t> read = s.read_code_points(pair);
        ASSERT_EQ(read.size(), 1u);
        ASSERT_EQ(hex(s.write(read[0])), hex(pair));
    }
    EXPECT_EQ(s.read_code_points(bytes("B0 A1")), std::vector<uint32_t>{0xAC00});
    EXPECT_EQ(hex(s.write(0x3400)), "B0 A1") << "the Unicode 1.1 alias";
}

TEST(euckr_write, a_double_byte_character_needs_both_bytes) {
    codec_state s(euckr_desc);
    EXPECT_EQ(s.write(0xAC00, 1), "");
    EXPECT_EQ(s.st._errno, E2BIG);
    EXPECT_EQ(s.write(0x41, 0), "");
    EXPECT_EQ(hex(s.write(0x41, 1)), "41");
}

}  // namespace
}  // namespace icv_test

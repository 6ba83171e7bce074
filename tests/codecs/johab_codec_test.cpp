// SPDX-License-Identifier: LGPL-2.1-or-later
// JOHAB through the slots of johab_desc. Every byte pair and every BMP code point is checked
// against the published mapping (data/JOHAB.charmap) with the codec's rules applied here, not
// taken from the generated table: the KS X 1001 repertoire of EUC-KR, moved.
#include <gtest/gtest.h>

#include <cstdio>

#include "encodings/JOHAB.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_steps.h"
#include "tests/support/double_byte_repertoire.h"
#include "tests/support/published_mappings.h"

namespace icv_test {
namespace {

// Codes as the charmap lists them: 가 0x8861, 각 0x8862, 힣 0xD3BD; ㄱ 0x8841, ㄳ 0x8444 (a
// final alone), ㅏ 0x8461; KS X 1001 0xA1A1 at 0xD931, 0xA1FE at 0xD9A0, 0xA2A1 at 0xD9A1,
// 0xCAA1 at 0xE031, 0xFDFE at 0xF9FE.
const read_steps_case read_cases[] = {
    {"ascii_backslash_included", "41 5C 7E 00", "1:41 1:5C 1:7E 1:0"},
    {"first_and_last_syllable", "88 61 D3 BD", "2:8861 2:D3BD"},
    {"syllable_on_an_ascii_trail", "88 62", "2:8862"},
    {"jamo_in_each_field", "88 41 84 44 84 61", "2:8841 2:8444 2:8461"},
    {"filler_and_old_jamo", "DA D4 DA D5", "2:DAD4 2:DAD5"},
    {"symbol_rows_of_a_lead", "D9 31 D9 A0 D9 A1", "2:D931 2:D9A0 2:D9A1"},
    {"hanja", "E0 31 F9 FE", "2:E031 2:F9FE"},
    {"user_defined_rows", "D8 31 D8 A0 D8 A1 D8 FE", "2:D831 2:D8A0 2:D8A1 2:D8FE"},
    {"extra_syllable_cell", "D8 9C", "2:D89C"},
    {"later_addition_absent", "D9 E8", "2:EILSEQ"},
    {"jamo_cells_of_row_0x24_unused", "DA A1 DA D3", "2:EILSEQ 2:EILSEQ"},
    {"three_fills", "84 41", "1:EILSEQ 1:41"},
    {"initial_consonant_in_the_final_field", "84 42", "1:EILSEQ 1:42"},
    {"initial_and_final_without_vowel", "88 44", "1:EILSEQ 1:44"},
    {"vowel_and_final_without_initial", "84 62", "1:EILSEQ 1:62"},
    {"unused_vowel_value", "8B C1", "2:EILSEQ"},
    {"unused_final_value", "88 92 88 72", "2:EILSEQ 1:EILSEQ 1:72"},
    {"no_final_value_zero", "88 80", "2:EILSEQ"},
    {"no_lead", "80 83 D4 D7 FA FF 41",
     "1:EILSEQ 1:EILSEQ 1:EILSEQ 1:EILSEQ 1:EILSEQ 1:EILSEQ 1:41"},
    {"symbol_trail_outside_the_ranges", "D9 30 D9 7F D9 80 D9 90 D9 FF",
     "1:EILSEQ 1:30 1:EILSEQ 1:7F 2:EILSEQ 2:EILSEQ 2:EILSEQ"},
    {"no_lead_between_symbols_and_hanja", "DF 31", "1:EILSEQ 1:31"},
    {"lead_then_line_end", "88 0A", "1:EILSEQ 1:A"},
    {"lead_at_the_end", "41 88", "1:41 0:EINVAL"},
    {"symbol_lead_at_the_end", "D9", "0:EINVAL"},
};

class johab_read : public ::testing::TestWithParam<read_steps_case> {};

TEST_P(johab_read, steps) {
    codec_state s(johab_desc);
    EXPECT_EQ(s.read_steps(bytes(GetParam().input)), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(cases, johab_read, ::testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(johab_descriptor, stateless_with_the_euckr_writer) {
    EXPECT_EQ(johab_desc.init_udata, nullptr);
    EXPECT_EQ(johab_desc.save_udata, nullptr);
    EXPECT_EQ(johab_desc.restore_udata, nullptr);
    EXPECT_EQ(johab_desc.reset_shift_state, nullptr);
    EXPECT_EQ(johab_desc.output_char, euckr_desc.output_char);
    EXPECT_EQ(johab_desc.non_id_chars[0], 0x3Fu);
}

// The charmap gives 0x5C to U+20A9 WON SIGN; the codec keeps it the backslash, as the other
// Korean codecs do, so that U+005C has a code and U+20A9 has none.
TEST(johab_single_bytes, backslash_not_won_sign) {
    codec_state s(johab_desc);
    EXPECT_EQ(s.read_code_points(bytes("5C")), std::vector<uint32_t>{0x5C});
    EXPECT_EQ(hex(s.write(0x5C)), "5C");
    bool has_form = true;
    EXPECT_EQ(s.write(0x20A9, 2, &has_form), "");
    EXPECT_FALSE(has_form);
}

// The annex's place for the user-defined rows: KS X 1001 row 0xC9 is the first row of lead
// 0xD8 (trail bytes 0x31..0x7E, then 0x91..0xA0), row 0xFE the second (0xA1..0xFE).
uint32_t johab_user_defined_code(uint32_t euckr_code) {
    const uint32_t cell = euckr_code & 0xFF;
    if (euckr_code >> 8 == 0xFE) return 0xD800 | cell;
    const uint32_t trail = cell - 0xA1 + 0x31;
    return 0xD800 | (trail > 0x7E ? trail + 0x12 : trail);
}

bool in_user_defined_rows(uint32_t euckr_code) {
    return euckr_code >> 8 == 0xC9 || euckr_code >> 8 == 0xFE;
}

// The repertoire by the rules: the charmap's two-byte codes less the one KS X 1001:1998 lacks;
// the user-defined rows of EUC-KR (the five extra syllables in their cells) on lead 0xD8; on
// writing, the Unicode 1.1 Hangul as the modern syllables, which keep their Hangul codes.
ksx1001_repertoire expected_johab_repertoire() {
    ksx1001_repertoire r;
    r.decode = read_two_byte_charmap(ICV_SOURCE_DIR "/data/JOHAB.charmap");
    EXPECT_EQ(r.decode[0xD9E8], 0x327Eu) << "the later addition, KS X 1001 0xA2E8";
    r.decode.erase(0xD9E8);
    for (const auto& [code, cp] : r.decode) r.encode[cp] = code;
    const ksx1001_repertoire euckr = expected_ksx1001_repertoire();
    for (const auto& [code, cp] : euckr.decode)
        if (in_user_defined_rows(code)) r.decode[johab_user_defined_code(code)] = cp;
    for (const auto& [cp, code] : euckr.encode) {
        if (cp >= 0xF700 && cp <= 0xF7BB) r.encode[cp] = johab_user_defined_code(code);
        if (cp >= 0x3400 && cp <= 0x3D2D) r.encode[cp] = r.encode.at(euckr.decode.at(code));
    }
    return r;
}

// The characters of each kind: KS X 1001's symbols but its 51 jamo, which have Hangul codes.
constexpr size_t syllables = 11172, jamo = 51, symbols = 988 - 51, hanja = 4888;
constexpr size_t user_defined = 188, unicode11_aliases = 2350;

TEST(johab_repertoire, every_byte_pair_reads_as_the_published_mapping) {
    const auto is_lead = [](uint32_t lead) {
        return (lead >= 0x84 && lead <= 0xD3) || (lead >= 0xD8 && lead <= 0xDE) ||
               (lead >= 0xE0 && lead <= 0xF9);
    };
    EXPECT_EQ(check_every_byte_pair(johab_desc, expected_johab_repertoire(), is_lead),
              syllables + jamo + symbols + hanja + user_defined);
}

// The block functions read and write as the slots do, code by code (the pairs taken: the
// codes, and every ASCII byte but NUL before any byte).
TEST(johab_blocks, agree_with_the_slots) {
    EXPECT_EQ(check_blocks_agree_with_characters(johab_desc),
              syllables + jamo + symbols + hanja + user_defined + 127u * 256u);
}

// Blocks of every size read what one character at a time reads, where four characters a step
// are read and where the reader falls back to one at a time.
TEST(johab_blocks, read_in_blocks_as_one_by_one) {
    EXPECT_GT(check_blocks_read_as_one_by_one(johab_desc, 26), 100000u);
}

TEST(johab_repertoire, every_code_point_writes_as_the_published_mapping) {
    const ksx1001_repertoire repertoire = expected_johab_repertoire();
    EXPECT_EQ(check_every_code_point(johab_desc, repertoire),
              128u + syllables + jamo + symbols + hanja + user_defined + unicode11_aliases);
    // Every modern syllable has a code.
    codec_state s(johab_desc);
    for (uint32_t cp = 0xAC00; cp <= 0xD7A3; ++cp) ASSERT_EQ(s.write(cp).size(), 2u) << cp;
}

// Every code read comes back to the same bytes when written, except the five user-defined
// cells whose syllables write as their Hangul codes.
TEST(johab_repertoire, round_trip_of_every_code) {
    EXPECT_EQ(check_round_trip(johab_desc, expected_johab_repertoire(), 0xD89C, 0xD8A0), 5u);
    codec_state s(johab_desc);
    EXPECT_EQ(hex(s.write(0xB894)), "9D E1") << "an extra syllable";
    EXPECT_EQ(hex(s.write(0xF759)), "D8 9C") << "its user-defined cell, as in EUC-KR";
    EXPECT_EQ(hex(s.write(0x3400)), "88 61") << "the Unicode 1.1 alias";
}

TEST(johab_write, a_double_byte_character_needs_both_bytes) {
    codec_state s(johab_desc);
    EXPECT_EQ(s.write(0xAC00, 1), "");
    EXPECT_EQ(s.st._errno, E2BIG);
    EXPECT_EQ(hex(s.write(0xAC00, 2)), "88 61");
    EXPECT_EQ(hex(s.write(0x41, 1)), "41");
}

}  // namespace
}  // namespace icv_test

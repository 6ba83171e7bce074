// SPDX-License-Identifier: LGPL-2.1-or-later
// Hexadecimal restoration: "IL--XX" and "NI--XX" groups in the input become the byte XX, also
// when a group is split across calls; what is held between calls, and how it is written out
// when the group does not complete.
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"

namespace icv_test {
namespace {

constexpr int restore_il = CONV_ILLEGAL_RESTORE_HEX;
constexpr int restore_ni = CONV_NON_ID_RESTORE_HEX;

struct restoration_case {
    const char* name;
    int flags;
    std::vector<std::u16string> calls;  // the input of each call, as text
    std::string expected;               // everything written, calls and final flush together
};

void PrintTo(const restoration_case& c, std::ostream* os) { *os << c.name; }

const restoration_case restoration_cases[] = {
    {"illegal_group", restore_il, {u"IL--41"}, "A"},
    {"group_of_the_other_prefix_is_text", restore_ni, {u"IL--41"}, "IL--41"},
    {"non_identical_group_lower_case", restore_ni, {u"NI--e9"}, "\xE9"},
    {"mixed_case_digits", restore_il, {u"IL--aF"}, "\xAF"},
    {"both_prefixes", restore_il | restore_ni, {u"NI--41IL--42"}, "AB"},
    {"not_a_digit", restore_il, {u"IL--4G"}, "IL--4G"},
    {"not_the_prefix", restore_il, {u"IL-_41"}, "IL-_41"},
    {"group_after_a_false_start", restore_il, {u"IIL--41"}, "IA"},
    {"text_around_groups", restore_il, {u"x IL--30IL--31 y"}, "x 01 y"},
    {"group_split_across_calls", restore_il, {u"IL-", u"-41"}, "A"},
    {"group_split_before_last_digit", restore_il, {u"xIL--4", u"1y"}, "xAy"},
    {"held_codes_flushed_as_text", restore_il, {u"IL-"}, "IL-"},
    {"held_codes_written_before_mismatch", restore_il, {u"IL", u"x"}, "ILx"},
    // A false start held by one call gives way to the group after it, as in one call.
    {"held_false_start", restore_il, {u"I", u"IL--41"}, "IA"},
    {"held_false_start_inside_the_other_prefix", restore_il | restore_ni, {u"NI", u"L--41"},
     "NA"},
    // Bytes that stand for no character neither continue a group nor break it.
    {"byte_order_mark_inside_a_group", restore_il, {u"IL\uFEFF--41"}, "A"},
};

class restoration : public ::testing::TestWithParam<restoration_case> {};

TEST_P(restoration, writes_the_bytes_the_groups_stand_for) {
    const restoration_case& c = GetParam();
    descriptor d(ucs2le_to_iso2022kr(), c.flags);
    std::string out;
    for (const std::u16string& call : c.calls) {
        const call_record r = d.convert(ucs2le(call));
        EXPECT_EQ(r.result, 0u);
        EXPECT_EQ(r.consumed, call.size() * 2) << "held input counts as consumed";
        out += r.output;
    }
    const call_record end = d.flush();
    EXPECT_EQ(end.result, 0u);
    out += end.output;
    EXPECT_EQ(hex(out), hex(c.expected));
    EXPECT_EQ(d.state()->restore_count, 0u);
}

INSTANTIATE_TEST_SUITE_P(cases, restoration, ::testing::ValuesIn(restoration_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(restoration_calls, split_group_writes_nothing_until_complete) {
    descriptor d(ucs2le_to_iso2022kr(), restore_il);
    const call_record first = d.convert(ucs2le(u"IL-"));
    EXPECT_EQ(first.output, "");
    EXPECT_EQ(first.result, 0u);
    EXPECT_EQ(first.consumed, 6u);
    EXPECT_EQ(d.state()->restore_count, 3u);
    const call_record second = d.convert(ucs2le(u"-41"));
    EXPECT_EQ(second.output, "A");
    EXPECT_EQ(d.state()->restore_count, 0u);
}

TEST(restoration_calls, held_codes_that_do_not_fit_stay_held) {
    descriptor d(ucs2le_to_iso2022kr(), restore_il);
    d.convert(ucs2le(u"IL"));
    const call_record full = d.convert(ucs2le(u"x"), 1);
    EXPECT_EQ(full.result, failed);
    EXPECT_EQ(full.error, E2BIG);
    EXPECT_EQ(full.output, "");
    EXPECT_EQ(full.consumed, 0u);
    EXPECT_EQ(d.state()->restore_count, 2u);
    EXPECT_EQ(d.convert(ucs2le(u"x"), 3).output, "ILx");
}

// The restored byte goes straight into the output, not through the writer, but only after the
// writer has shifted in: the byte stands outside double-byte text, and the writer goes on from
// the initial shift state.
TEST(restoration_calls, byte_is_written_shifted_in) {
    descriptor d(ucs2le_to_iso2022kr(), restore_il);
    const call_record r = d.convert(bytes("00 AC") + ucs2le(u"IL--41") + bytes("04 AC"));
    EXPECT_EQ(hex(r.output), "1B 24 29 43 0E 30 21 0F 41 0E 30 23");
    EXPECT_EQ(hex(d.flush().output), "0F");
}

// The shift-in and the byte fit together or not at all; the group stays held until they do.
TEST(restoration_calls, shift_in_and_byte_need_room_together) {
    descriptor d(ucs2le_to_iso2022kr(), restore_il);
    const std::string in = bytes("00 AC") + ucs2le(u"IL--41");
    const call_record full = d.convert(in, 8);
    EXPECT_EQ(hex(full.output), "1B 24 29 43 0E 30 21");
    EXPECT_EQ(full.error, E2BIG);
    EXPECT_EQ(full.consumed, 12u) << "the group's first five characters are held";
    EXPECT_EQ(d.state()->restore_count, 5u);
    const call_record rest = d.convert(in.substr(full.consumed), 2);
    EXPECT_EQ(hex(rest.output), "0F 41");
    EXPECT_EQ(rest.result, 0u);
    EXPECT_EQ(d.flush().output, "");
}

TEST(restoration_calls, complete_group_needs_one_byte_of_room) {
    descriptor d(ucs2le_to_iso2022kr(), restore_il);
    const call_record exact = d.convert(ucs2le(u"IL--41"), 1);
    EXPECT_EQ(exact.output, "A");
    EXPECT_EQ(exact.result, 0u);
    const call_record more = d.convert(ucs2le(u"IL--41B"), 1);
    EXPECT_EQ(more.output, "A");
    EXPECT_EQ(more.error, E2BIG);
    EXPECT_EQ(more.consumed, 12u);
}

TEST(restoration_calls, restored_byte_is_not_counted) {
    descriptor d(ucs2le_to_iso2022kr(), restore_ni);
    const call_record r = d.convert(ucs2le(u"NI--E9\u00E9"));
    EXPECT_EQ(hex(r.output), "E9 3F");
    EXPECT_EQ(r.result, 2u) << "only the unmappable U+00E9 counts";
}

TEST(restoration_calls, illegal_input_in_a_group_goes_to_its_policy) {
    const std::string in = ucs2le(u"IL-") + bytes("00 D8") + ucs2le(u"-41");
    descriptor stop(ucs2le_to_iso2022kr(), restore_il);
    const call_record r = stop.convert(in);
    EXPECT_EQ(r.output, "IL-");
    EXPECT_EQ(r.error, EILSEQ);
    EXPECT_EQ(r.consumed, 6u);
    descriptor hex_text(ucs2le_to_iso2022kr(), restore_il | CONV_ILLEGAL_REPLACE_HEX);
    EXPECT_EQ(hex_text.convert(in).output, "IL-IL--00IL--D8-41");
}

TEST(restoration_calls, held_codes_follow_the_current_bits) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    descriptor d(m, restore_il);
    d.convert(ucs2le(u"IL-"));
    int flags = restore_ni;
    ASSERT_EQ(m.iconvctl(d.cd(), 4, &flags), 0);
    EXPECT_EQ(d.convert(ucs2le(u"-41")).output, "IL--41");
}

// With both bits off the held codes can no longer become a byte: they are text, written before
// the next character.
TEST(restoration_calls, held_codes_are_text_once_both_bits_are_off) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    descriptor d(m, restore_il);
    d.convert(ucs2le(u"IL-"));
    int flags = 0;
    ASSERT_EQ(m.iconvctl(d.cd(), 4, &flags), 0);
    EXPECT_EQ(d.convert(ucs2le(u"AB")).output, "IL-AB");
    EXPECT_EQ(d.state()->restore_count, 0u);
    EXPECT_EQ(d.flush().output, "");
}

// A group split anywhere gives the same bytes as the whole input in one call.
TEST(restoration_calls, every_split_of_a_group_gives_the_same_bytes) {
    const std::string in = ucs2le(u"xIL--41yNI--e9z");
    for (size_t split = 0; split <= in.size(); split += 2) {
        descriptor d(ucs2le_to_iso2022kr(), restore_il | restore_ni);
        std::string out = d.convert(in.substr(0, split)).output;
        out += d.convert(in.substr(split)).output;
        out += d.flush().output;
        EXPECT_EQ(hex(out), hex("xAy\xE9z")) << "split at " << split;
    }
}

}  // namespace
}  // namespace icv_test

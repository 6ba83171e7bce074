// SPDX-License-Identifier: LGPL-2.1-or-later
// Conversion calls through the real module: results, errno, how far the pointers move, and what
// a call leaves for the next one.
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"

namespace icv_test {
namespace {

struct call_case {
    const char* name;
    const char* input;     // hexadecimal
    size_t room;           // output bytes available
    const char* expected;  // hexadecimal
    size_t result;
    int error;  // errno after the call
    size_t consumed;
};

void PrintTo(const call_case& c, std::ostream* os) { *os << c.name; }

class one_call : public ::testing::TestWithParam<call_case> {};

TEST_P(one_call, writes_consumes_and_reports_as_expected) {
    const call_case& c = GetParam();
    descriptor d(ucs2le_to_iso2022kr());
    const call_record r = d.convert(bytes(c.input), c.room);
    EXPECT_EQ(hex(r.output), hex(bytes(c.expected)));
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.consumed, c.consumed);
}

constexpr size_t ample = 4096;

const call_case call_cases[] = {
    {"no_input", "", ample, "", 0, 0, 0},
    {"ascii", "41 00 42 00 0A 00", ample, "41 42 0A", 0, 0, 6},
    {"first_korean_character_is_designated", "00 AC", ample, "1B 24 29 43 0E 30 21", 0, 0, 2},
    {"shift_in_before_ascii", "41 00 00 AC 42 00", ample, "41 1B 24 29 43 0E 30 21 0F 42", 0,
     0, 6},
    {"designator_and_shift_out_once", "00 AC 01 AC", ample, "1B 24 29 43 0E 30 21 30 22", 0, 0,
     4},
    {"shift_in_before_line_end", "00 AC 0A 00 00 AC", ample,
     "1B 24 29 43 0E 30 21 0F 0A 0E 30 21", 0, 0, 6},
    {"controls_are_plain_bytes", "0E 00 0F 00 1B 00", ample, "0E 0F 1B", 0, 0, 6},
    {"user_defined_row", "00 F7 BB F7", ample, "1B 24 29 43 0E 49 21 7E 7E", 0, 0, 4},
    {"nul_is_written", "00 00", ample, "00", 0, 0, 2},
    {"byte_order_mark_dropped", "FF FE 41 00", ample, "41", 0, 0, 4},
    {"byte_order_mark_dropped_anywhere", "41 00 FF FE 42 00", ample, "41 42", 0, 0, 6},
    {"only_a_byte_order_mark", "FF FE", ample, "", 0, 0, 2},
    {"unmappable_becomes_question_mark", "E9 00", ample, "3F", 2, 0, 2},
    {"unmappable_counted_per_input_byte", "E9 00 41 00 00 AC E9 00", ample,
     "3F 41 1B 24 29 43 0E 30 21 0F 3F", 4, 0, 8},
    {"beyond_the_repertoire_of_hangul", "20 B6", ample, "3F", 2, 0, 2},  // U+B620
    {"lone_surrogate", "00 D8 41 00", ample, "", failed, EILSEQ, 0},
    {"illegal_after_text", "41 00 00 AC FF DF", ample, "41 1B 24 29 43 0E 30 21", failed,
     EILSEQ, 4},
    {"reversed_byte_order_mark_is_illegal", "FE FF", ample, "", failed, EILSEQ, 0},
    {"noncharacter_ffff", "FF FF", ample, "", failed, EILSEQ, 0},
    {"cut_off_code_unit", "41 00 42", ample, "41", failed, EINVAL, 2},
    {"single_byte", "41", ample, "", failed, EINVAL, 0},
    {"no_room", "41 00", 0, "", failed, E2BIG, 0},
    {"room_ends_at_a_boundary", "41 00 42 00", 1, "41", failed, E2BIG, 2},
    {"room_ends_with_the_input", "41 00 42 00", 2, "41 42", 0, 0, 4},
    {"designated_character_needs_seven", "00 AC", 6, "", failed, E2BIG, 0},
    {"character_does_not_fit_after_text", "41 00 00 AC", 7, "41", failed, E2BIG, 2},
    {"shift_in_and_byte_need_two", "00 AC 41 00", 8, "1B 24 29 43 0E 30 21", failed, E2BIG, 2},
    {"unmappable_needs_room_for_replacement", "00 AC E9 00", 8, "1B 24 29 43 0E 30 21",
     failed, E2BIG, 2},
};

INSTANTIATE_TEST_SUITE_P(fresh_descriptor, one_call, ::testing::ValuesIn(call_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(conversion, null_descriptor_is_ebadf) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    const std::string in = bytes("41 00");
    const char* p = in.data();
    size_t left = in.size();
    char out[8];
    char* o = out;
    size_t room = sizeof out;
    errno = 0;
    EXPECT_EQ(m.iconv(nullptr, &p, &left, &o, &room), failed);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_EQ(m.generic_iconv(nullptr, &p, &left, &o, &room), failed);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(p, in.data());
    EXPECT_EQ(o, out);
}

// A character that did not fit is converted whole by the next call, as if the first had not
// been made: the writer did not record the designator.
TEST(conversion, character_after_e2big_is_written_whole_next_time) {
    descriptor d(ucs2le_to_iso2022kr());
    const std::string in = bytes("00 AC");
    EXPECT_EQ(d.convert(in, 6).error, E2BIG);
    const call_record r = d.convert(in, 7);
    EXPECT_EQ(hex(r.output), "1B 24 29 43 0E 30 21");
    EXPECT_EQ(r.result, 0u);
}

TEST(conversion, unmappable_character_is_counted_again_after_e2big) {
    descriptor d(ucs2le_to_iso2022kr());
    const std::string in = bytes("41 00 E9 00");
    const call_record first = d.convert(in, 1);
    EXPECT_EQ(first.error, E2BIG);
    EXPECT_EQ(first.consumed, 2u);
    const call_record again = d.convert(in.substr(2), 1);
    EXPECT_EQ(hex(again.output), "3F");
    EXPECT_EQ(again.result, 2u);
}

// The writer's shift state carries over from call to call; errors leave it as it stood after
// the last character written.
TEST(conversion, shift_state_carries_across_calls) {
    descriptor d(ucs2le_to_iso2022kr());
    EXPECT_EQ(hex(d.convert(bytes("00 AC")).output), "1B 24 29 43 0E 30 21");
    EXPECT_EQ(hex(d.convert(bytes("01 AC")).output), "30 22");
    EXPECT_EQ(d.convert(bytes("00 D8")).error, EILSEQ);
    EXPECT_EQ(hex(d.convert(bytes("04 AC 41 00")).output), "30 23 0F 41");
    EXPECT_EQ(hex(d.convert(bytes("07 AC")).output), "0E 30 24");
}

TEST(conversion, cut_off_code_unit_is_completed_by_the_next_call) {
    descriptor d(ucs2le_to_iso2022kr());
    const call_record first = d.convert(bytes("41 00 00"));
    EXPECT_EQ(first.error, EINVAL);
    EXPECT_EQ(first.consumed, 2u);
    EXPECT_EQ(hex(d.convert(bytes("00 AC")).output), "1B 24 29 43 0E 30 21");
}

TEST(conversion, illegal_input_stays_unconsumed_until_skipped) {
    descriptor d(ucs2le_to_iso2022kr());
    const std::string in = bytes("00 D8 41 00");
    EXPECT_EQ(d.convert(in).consumed, 0u);
    EXPECT_EQ(d.convert(in).error, EILSEQ);
    EXPECT_EQ(hex(d.convert(in.substr(2)).output), "41");
}

TEST(conversion, successful_call_clears_errno_and_the_pending_error) {
    descriptor d(ucs2le_to_iso2022kr());
    EXPECT_EQ(d.convert(bytes("00 D8")).error, EILSEQ);
    EXPECT_EQ(d.state()->_errno, EILSEQ);
    const call_record r = d.convert(bytes("41 00"));  // errno is poisoned before the call
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(d.state()->_errno, 0);
}

// Splitting the input anywhere, and giving the output any room a character needs, yields the
// same bytes as one call with ample room, as long as the caller presents unconsumed input again.
TEST(conversion, output_does_not_depend_on_how_the_call_is_split) {
    const std::string in = bytes(
        "48 00 69 00 20 00 5C D5 6D AD B4 C5 0A 00 00 4E E9 00 41 00 A1 00 00 F7 FF FE 9D D7");
    std::string whole;
    {
        descriptor d(ucs2le_to_iso2022kr());
        whole = d.convert(in).output;
        whole += d.flush().output;
    }
    for (size_t chunk = 1; chunk <= in.size(); ++chunk) {
        for (size_t room = 7; room <= 16; ++room) {  // 7: a designated character
            ASSERT_EQ(hex(convert_in_pieces(ucs2le_to_iso2022kr(), in, chunk, room)), hex(whole))
                << "chunk " << chunk << " room " << room;
        }
    }
}

}  // namespace
}  // namespace icv_test

// SPDX-License-Identifier: LGPL-2.1-or-later
// Sequences of calls on one descriptor, in both directions: conversions, flushes that fit or
// fail, resets without an output buffer and flag changes through _icv_iconvctl. Each sequence
// runs on twin descriptors, one through _icv_iconv and one through _generic_iconv; every call
// must give the expected bytes and result on both, and leave both in the same state.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "generic_iconv/iconv_common_impl.h"
#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"
#include "tests/support/visible_state.h"

namespace icv_test {
namespace {

constexpr size_t ample = 4096;
constexpr size_t everything = static_cast<size_t>(-1);

struct step {
    enum kind_t { convert, flush, reset, set_flags } kind;
    std::string input;   // convert
    size_t room;         // convert, flush
    int flags;           // set_flags
    std::string output;  // what the call writes
    int error;           // 0: the call succeeds (result 0)
    size_t consumed;     // convert; `everything`: the whole input
    size_t non_identical = 0;  // the result of a call that succeeds
};

step converts(std::string input, std::string output, int error = 0,
              size_t consumed = everything, size_t room = ample) {
    return {step::convert, std::move(input), room, 0, std::move(output), error, consumed};
}
// A conversion of the whole input that succeeds, `count` input bytes written non-identically.
step converts_non_identically(std::string input, std::string output, size_t count) {
    step s = converts(std::move(input), std::move(output));
    s.non_identical = count;
    return s;
}
step flushes(std::string output, int error = 0, size_t room = ample) {
    return {step::flush, "", room, 0, std::move(output), error, 0};
}
step resets_without_buffer() { return {step::reset, "", 0, 0, "", 0, 0}; }
step sets_flags(int flags) { return {step::set_flags, "", 0, flags, "", 0, 0}; }

enum class direction { to_iso2022kr, to_ucs2le, utf8_to_iso2022kr };

struct sequence_case {
    const char* name;
    direction dir;
    int flags;  // at open
    std::vector<step> steps;
};

void PrintTo(const sequence_case& c, std::ostream* os) { *os << c.name; }

constexpr int restore_il = CONV_ILLEGAL_RESTORE_HEX;
constexpr int restore_ni = CONV_NON_ID_RESTORE_HEX;
constexpr int hex_il = CONV_ILLEGAL_REPLACE_HEX;
constexpr auto to_iso = direction::to_iso2022kr;
constexpr auto to_ucs = direction::to_ucs2le;
constexpr auto from_utf8 = direction::utf8_to_iso2022kr;
constexpr int hex_ni = CONV_NON_ID_REPLACE_HEX;

const std::string designated_ga = bytes("1B 24 29 43 0E 30 21");  // U+AC00 from a fresh stream

// UTF-8 long enough for the blocks of the UTF-8 pair: U+AC00, then `groups` of "abc " and
// U+AC01; and what it becomes from a fresh stream.
std::string utf8_groups(size_t groups) {
    std::string text = bytes("EA B0 80");
    for (size_t i = 0; i < groups; ++i) text += "abc " + bytes("EA B0 81");
    return text;
}
std::string iso2022kr_groups(size_t groups) {
    std::string text = designated_ga;
    for (size_t i = 0; i < groups; ++i) text += bytes("0F") + "abc " + bytes("0E 30 22");
    return text;
}
const std::string plain_groups = [] {
    std::string text;
    for (int i = 0; i < 16; ++i) text += "abc ";
    return text;
}();

const sequence_case sequence_cases[] = {
    // UTF-8 in blocks: a sequence cut off by the end of the input, presented again with more;
    // room that ends inside a block, at a character; a character the codec lacks, under a
    // policy that is the loop's, inside a block.
    {"utf8_sequence_cut_off_after_blocks", from_utf8, 0,
     {converts(utf8_groups(20) + bytes("EA B0"), iso2022kr_groups(20), EINVAL, 143),
      converts(bytes("EA B0 80 78"), bytes("30 21 0F 78")), flushes("")}},
    {"utf8_room_ends_inside_a_block", from_utf8, 0,
     {converts(utf8_groups(20), iso2022kr_groups(20).substr(0, 50), E2BIG, 40, 50),
      converts(utf8_groups(20).substr(40), iso2022kr_groups(20).substr(50)),
      flushes(bytes("0F"))}},
    {"utf8_lacking_character_inside_a_block", from_utf8, hex_ni,
     {converts_non_identically(
          bytes("EA B0 80") + plain_groups + bytes("EA B0 82") + plain_groups,
          designated_ga + bytes("0F") + plain_groups + "NI--EANI--B0NI--82" + plain_groups, 3),
      flushes("")}},

    // Codes held when both restoration bits are cleared are text, written before what follows.
    {"held_codes_come_before_the_next_text", to_iso, restore_il,
     {converts(ucs2le(u"IL-"), ""), sets_flags(0), converts(ucs2le(u"xyz"), "IL-xyz"),
      flushes("")}},
    {"held_codes_are_flushed_when_nothing_follows", to_iso, restore_il,
     {converts(ucs2le(u"IL-"), ""), sets_flags(0), flushes("IL-")}},
    {"held_codes_that_do_not_fit_stay_held", to_iso, restore_il,
     {converts(ucs2le(u"IL-"), ""), sets_flags(0), converts(ucs2le(u"xyz"), "", E2BIG, 0, 2),
      converts(ucs2le(u"xyz"), "IL-", E2BIG, 0, 3), converts(ucs2le(u"xyz"), "xyz"),
      flushes("")}},
    // Held codes that fill the room exactly: the next character is still read, and E2BIG comes
    // only when it must write something; a mark or a designator needs no room, a cut-off
    // character gives EINVAL.
    {"held_codes_fill_the_room_before_a_mark", to_iso, restore_ni,
     {converts(ucs2le(u"N"), ""), sets_flags(0), converts(bytes("FF FE"), "N", 0, everything, 1),
      flushes("")}},
    {"held_codes_fill_the_room_before_a_character", to_iso, restore_ni,
     {converts(ucs2le(u"N"), ""), sets_flags(0), converts(ucs2le(u"A"), "N", E2BIG, 0, 1),
      converts(ucs2le(u"A"), "A", 0, everything, 1), flushes("")}},
    {"held_codes_fill_the_room_before_a_designator", to_ucs, restore_il,
     {converts("I", ""), sets_flags(0),
      converts(bytes("1B 24 29 43"), ucs2le(u"I"), 0, everything, 2),
      converts(bytes("0E 30 21"), bytes("00 AC"))}},
    {"held_codes_fill_the_room_before_a_cut_off_character", to_ucs, restore_il,
     {converts("I", ""), sets_flags(0), converts(bytes("1B 24"), ucs2le(u"I"), EINVAL, 0, 2),
      converts(bytes("1B 24 29 43 41"), ucs2le(u"A"))}},
    {"held_codes_come_before_korean_text", to_iso, restore_il,
     {converts(ucs2le(u"IL"), ""), sets_flags(hex_il), converts(bytes("00 AC"), "IL" + designated_ga),
      flushes(bytes("0F"))}},
    {"held_codes_come_before_the_next_text_to_ucs2le", to_ucs, restore_il,
     {converts("IL", ""), sets_flags(0), converts("A", ucs2le(u"ILA")), flushes("")}},
    // A flush that fails leaves the stream as it was: going on, or flushing again with room,
    // gives what the calls would give without it.
    {"one_call_that_restores_after_korean_text", to_ucs, restore_il,
     {converts(bytes("0E 30 21 0F 49 4C 2D 2D 34 31"), bytes("00 AC 41")), flushes("")}},
    {"going_on_after_a_failed_flush", to_ucs, restore_il,
     {converts(bytes("0E 30 21 0F 49 4C"), bytes("00 AC")), flushes("", E2BIG, 0),
      converts(bytes("2D 2D 34 31"), bytes("41")), flushes("")}},
    {"flushing_again_after_a_failed_flush", to_ucs, restore_il,
     {converts(bytes("0E 30 21 0F 49 4C"), bytes("00 AC")), flushes("", E2BIG, 0),
      flushes("", E2BIG, 3), flushes(ucs2le(u"IL")), converts(bytes("30 21"), ucs2le(u"0!"))}},
    {"going_on_after_a_failed_flush_to_iso2022kr", to_iso, restore_il,
     {converts(bytes("00 AC") + ucs2le(u"IL"), designated_ga), flushes("", E2BIG, 2),
      converts(ucs2le(u"--41"), bytes("0F 41")), flushes("")}},
    {"going_on_after_a_failed_shift_return", to_iso, 0,
     {converts(bytes("00 AC"), designated_ga), converts(bytes("41 00 01 AC 04 AC"),
      bytes("0F 41 0E 30 22 30 23")), flushes("", E2BIG, 0), converts(bytes("07 AC"),
      bytes("30 24")), flushes(bytes("0F"))}},
    // The reset that ends a stream forgets the bytes the old stream showed in hexadecimal text;
    // within a stream they still give the next character's context.
    {"fresh_descriptor_shows_the_byte_alone", to_ucs, hex_il,
     {converts(bytes("80"), ucs2le(u"IL--80"))}},
    {"flush_forgets_the_raw_byte_record", to_ucs, hex_il,
     {converts(bytes("41 0E"), bytes("41 00")), flushes(""),
      converts(bytes("80"), ucs2le(u"IL--80"))}},
    {"reset_without_buffer_forgets_the_raw_byte_record", to_ucs, hex_il,
     {converts(bytes("41 0E"), bytes("41 00")), resets_without_buffer(),
      converts(bytes("80"), ucs2le(u"IL--80"))}},
    {"shift_before_the_end_of_a_call_is_context", to_ucs, hex_il,
     {converts(bytes("41 0E"), bytes("41 00")), converts(bytes("80"), ucs2le(u"IL--0EIL--80"))}},
    // Runs of characters leave the state the per-character loop leaves, snapshots included
    // (compared after every step): codes held, bits cleared, a run, a flush, more text.
    {"run_after_held_codes_and_cleared_bits", to_ucs, restore_il,
     {converts("IL", ""), sets_flags(0),
      converts(bytes("0E 30 21 30 22 30 24"), ucs2le(u"IL") + bytes("00 AC 01 AC 07 AC")),
      flushes("", 0, 3), converts(bytes("30 25"), ucs2le(u"0%"))}},
    {"restoration_after_a_run_and_a_failed_flush", to_ucs, 0,
     {converts(bytes("41 0E 30 21 30 22"), bytes("41 00 00 AC 01 AC")), sets_flags(restore_ni),
      converts(bytes("0F 4E 49"), ""), flushes("", E2BIG, 3),
      converts(bytes("2D 2D 65 39 30 21"), bytes("E9 30 00 21 00"))}},
    // A designator changes the designation only: after it, shifted-out text stays double-byte.
    {"designator_while_shifted_out", to_ucs, 0,
     {converts(bytes("1B 24 29 43 0E 30 21 1B 24 29 43") + "<script>" + bytes("0F 0A"),
               bytes("00 AC 0D C2 0A 8A 31 66 7F 7A 0A 00"))}},
    {"designator_while_shifted_out_then_shift_in", to_ucs, 0,
     {converts(bytes("0E 30 21 1B 24 29 43 0F 41"), bytes("00 AC 41 00"))}},
    {"line_end_after_designator_while_shifted_out", to_ucs, 0,
     {converts(bytes("0E 30 21 1B 24 29 43 0A"), bytes("00 AC"), EILSEQ, 7)}},
    {"designator_split_while_shifted_out", to_ucs, 0,
     {converts(bytes("0E 30 21 1B 24"), bytes("00 AC"), EINVAL, 3),
      converts(bytes("1B 24 29 43 30 22"), bytes("01 AC"))}},
    // A complete designator at the end of the input is consumed on its own.
    {"stream_ends_on_a_designator", to_ucs, 0,
     {converts("abc\n" + bytes("1B 24 29 43"), ucs2le(u"abc\n")), flushes("")}},
    {"designator_at_the_end_while_shifted_out", to_ucs, 0,
     {converts(bytes("0E 30 21 1B 24 29 43"), bytes("00 AC")), converts(bytes("30 22"),
      bytes("01 AC"))}},
    {"designator_alone_then_korean", to_ucs, 0,
     {converts(bytes("1B 24 29 43"), ""), converts(bytes("0E 30 21"), bytes("00 AC"))}},
    {"designator_cut_off", to_ucs, 0,
     {converts(bytes("41 1B 24 29"), bytes("41 00"), EINVAL, 1)}},
    {"designator_at_the_end_is_context_of_hex_text", to_ucs, hex_il,
     {converts(bytes("1B 24 29 43"), ""),
      converts(bytes("80"), ucs2le(u"IL--1BIL--24IL--29IL--43IL--80"))}},
    {"designator_and_byte_in_one_call", to_ucs, hex_il,
     {converts(bytes("1B 24 29 43 80"), ucs2le(u"IL--1BIL--24IL--29IL--43IL--80"))}},
};

class call_sequence : public ::testing::TestWithParam<sequence_case> {};

std::string describe(const step& s, size_t index) {
    static const char* const kinds[] = {"convert", "flush", "reset", "set_flags"};
    return "step " + std::to_string(index) + " (" + kinds[s.kind] + " " + hex(s.input) + ")";
}

TEST_P(call_sequence, gives_the_same_through_both_conversion_functions) {
    const sequence_case& c = GetParam();
    static const module_under_test utf8_pair(ICV_BUILD_DIR "/modules/UTF-8%ISO2022-KR.so",
                                             "utf8_desc");
    const bool ucs2_source = c.dir == direction::to_iso2022kr;
    const bool partner_is_source = c.dir != direction::to_ucs2le;
    const partner_state partner =
        c.dir == direction::utf8_to_iso2022kr ? partner_state::unicode_stream
                                              : partner_state::unicode_word;
    const module_under_test& m = c.dir == direction::utf8_to_iso2022kr ? utf8_pair
                                 : ucs2_source                        ? ucs2le_to_iso2022kr()
                                                                      : iso2022kr_to_ucs2le();
    const conversion_function functions[] = {conversion_function::icv_iconv,
                                             conversion_function::generic_iconv};
    descriptor twins[] = {descriptor(m, c.flags), descriptor(m, c.flags)};

    for (size_t i = 0; i < c.steps.size(); ++i) {
        const step& s = c.steps[i];
        for (size_t t = 0; t < 2; ++t) {
            const std::string where = describe(s, i) + (t == 0 ? " _icv_iconv" : " _generic_iconv");
            void* const cd = twins[t].cd();
            if (s.kind == step::set_flags) {
                int flags = s.flags;
                ASSERT_EQ(m.iconvctl(cd, CTL_SET_BEHAVIOR, &flags), 0) << where;
                continue;
            }
            if (s.kind == step::reset) {
                ASSERT_EQ(call_conversion(m, functions[t], cd, nullptr, nullptr, nullptr, nullptr),
                          0u)
                    << where;
                continue;
            }
            const call_record r = s.kind == step::convert
                                      ? convert(m, cd, s.input, s.room, functions[t])
                                      : flush(m, cd, s.room, functions[t]);
            EXPECT_EQ(hex(r.output), hex(s.output)) << where;
            EXPECT_EQ(r.result, s.error == 0 ? s.non_identical : failed) << where;
            if (s.kind == step::convert) {
                EXPECT_EQ(r.error, s.error) << where;
                EXPECT_EQ(r.consumed, s.consumed == everything ? s.input.size() : s.consumed)
                    << where;
            } else if (s.error != 0) {
                EXPECT_EQ(r.error, s.error) << where;  // a flush that succeeds leaves errno
            }
        }
        const std::string states[] = {visible_state(twins[0].state(), partner_is_source, partner),
                                      visible_state(twins[1].state(), partner_is_source, partner)};
        EXPECT_TRUE(states[0] == states[1])
            << describe(s, i) << ": the two conversion functions leave different states\n  "
            << hex(states[0]) << "\n  " << hex(states[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(cases, call_sequence, ::testing::ValuesIn(sequence_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace icv_test

// SPDX-License-Identifier: LGPL-2.1-or-later
// What the module does with illegal input and with characters ISO-2022-KR lacks, under each
// combination of policy flags, through _icv_iconv.
#include <gtest/gtest.h>

#include <cerrno>

#include "encodings/registry.h"
#include "generic_iconv/conversion.h"
#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"

// The registry's output bounds (encodings/registry.h), which the framework gives callers,
// assume what the loop makes of one character: a prefix and two digits per byte of
// hexadecimal text, at most TRANSLIT_CAPACITY transliterated code points.
static_assert(icv_registry::most_transliterated_code_points == icv::TRANSLIT_CAPACITY);
static_assert(icv_registry::hex_text_characters_per_byte ==
              sizeof GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX / sizeof(uint32_t) + 2);
static_assert(icv_registry::hex_text_characters_per_byte ==
              sizeof GENERIC_NON_ID_UCS4_REPLACE_PREFIX / sizeof(uint32_t) + 2);

namespace icv_test {
namespace {

constexpr size_t ample = 4096;
constexpr int ill_discard = CONV_ILLEGAL_DISCARD;
constexpr int ill_hex = CONV_ILLEGAL_REPLACE_HEX;
constexpr int ill_question = STR_REPLACE_INVALID;
constexpr int ni_discard = CONV_NON_ID_DISCARD;
constexpr int ni_hex = CONV_NON_ID_REPLACE_HEX;
constexpr int ni_translit = CONV_NON_ID_TRANSLITERATE;
constexpr int ni_c = CONV_NON_ID_ESCAPE_C;
constexpr int ni_java = CONV_NON_ID_ESCAPE_JAVA;
constexpr int ni_xml = CONV_NON_ID_ESCAPE_XML;

struct policy_case {
    const char* name;
    int flags;
    const char* input;  // hexadecimal
    size_t room;
    std::string expected;  // hexadecimal
    size_t result;
    int error;
    size_t consumed;
};

void PrintTo(const policy_case& c, std::ostream* os) { *os << c.name; }

std::string text(std::string_view s) { return hex(s); }
const std::string designated_ga = "1B 24 29 43 0E 30 21";

const policy_case policy_cases[] = {
    // Illegal input: the first bit set of discard, "?", hexadecimal text decides.
    {"illegal_stops_without_policy", 0, "00 D8 41 00", ample, "", failed, EILSEQ, 0},
    {"illegal_discarded", ill_discard, "00 D8 41 00", ample, text("A"), 0, 0, 4},
    {"illegal_question_mark", ill_question, "00 D8 41 00", ample, text("?A"), 0, 0, 4},
    {"illegal_hex", ill_hex, "00 D8 41 00", ample, text("IL--00IL--D8A"), 0, 0, 4},
    {"discard_before_question_mark", ill_discard | ill_question, "00 D8 41 00", ample, text("A"),
     0, 0, 4},
    {"question_mark_before_hex", ill_question | ill_hex, "00 D8 41 00", ample, text("?A"), 0, 0, 4},
    {"discard_before_hex", ill_discard | ill_hex, "00 D8 41 00", ample, text("A"), 0, 0, 4},
    {"every_illegal_unit_hex", ill_hex, "FF FF FE FF 00 DC", ample,
     text("IL--FFIL--FFIL--FEIL--FFIL--00IL--DC"), 0, 0, 6},
    {"illegal_hex_shifts_in", ill_hex, "00 AC 00 D8", ample,
     designated_ga + " 0F " + text("IL--00IL--D8"), 0, 0, 4},
    {"illegal_hex_needs_all_its_room", ill_hex, "00 D8", 11, "", failed, E2BIG, 0},
    {"illegal_hex_fits_exactly", ill_hex, "00 D8", 12, text("IL--00IL--D8"), 0, 0, 2},
    {"illegal_is_never_counted", ill_question, "00 D8 E9 00", ample, text("??"), 2, 0, 4},
    {"illegal_not_transliterated", ni_translit, "00 D8", ample, "", failed, EILSEQ, 0},
    {"non_id_policies_leave_illegal_alone", ni_discard | ni_hex, "00 D8", ample, "", failed,
     EILSEQ, 0},
    // A cut-off code unit on an ordinary descriptor is no policy case.
    {"cut_off_unit_is_einval_under_hex", ill_hex, "41 00 42", ample, text("A"), failed, EINVAL, 2},
    {"cut_off_unit_is_einval_under_discard", ill_discard, "41 00 42", ample, text("A"), failed,
     EINVAL, 2},

    // Unmappable characters: counted first (2 per UCS-2 character), then discard, hex, "?".
    {"unmappable_question_mark", 0, "E9 00", ample, text("?"), 2, 0, 2},
    {"unmappable_hex", ni_hex, "E9 00", ample, text("NI--E9NI--00"), 2, 0, 2},
    {"unmappable_discarded", ni_discard, "E9 00", ample, "", 2, 0, 2},
    {"non_id_discard_before_hex", ni_discard | ni_hex, "E9 00", ample, "", 2, 0, 2},
    {"two_unmappable_counted", ni_hex, "E9 00 20 B6", ample, text("NI--E9NI--00NI--20NI--B6"), 4,
     0, 4},
    {"unmappable_hex_shifts_in", ni_hex, "00 AC E9 00", ample,
     designated_ga + " 0F " + text("NI--E9NI--00"), 2, 0, 4},
    {"unmappable_hex_needs_all_its_room", ni_hex, "41 00 E9 00", 12, text("A"), failed, E2BIG, 2},
    {"illegal_policies_leave_unmappable_alone", ill_discard | ill_hex, "E9 00", ample, text("?"), 2,
     0, 2},

    // Escapes by code point take the place of "?", after discard and hexadecimal text; of the
    // three forms the first bit set decides. Each is counted as the character's input bytes.
    {"escape_c", ni_c, "E9 00 84 B5", ample, text("\\u00E9\\uB584"), 4, 0, 4},
    {"escape_java", ni_java, "E9 00", ample, text("\\u00E9"), 2, 0, 2},
    {"escape_xml", ni_xml, "E9 00 84 B5", ample, text("&#x00E9;&#xB584;"), 4, 0, 4},
    {"escape_shifts_in", ni_xml, "00 AC 84 B5 00 AC", ample,
     designated_ga + " 0F " + text("&#xB584;") + " 0E 30 21", 2, 0, 6},
    {"escape_needs_all_its_room", ni_c, "41 00 E9 00", 6, text("A"), failed, E2BIG, 2},
    {"escape_fits_exactly", ni_c, "41 00 E9 00", 7, text("A\\u00E9"), 2, 0, 4},
    {"c_escape_before_xml", ni_c | ni_xml, "E9 00", ample, text("\\u00E9"), 2, 0, 2},
    {"discard_before_escape", ni_discard | ni_c, "E9 00", ample, "", 2, 0, 2},
    {"hex_before_escape", ni_hex | ni_xml, "E9 00", ample, text("NI--E9NI--00"), 2, 0, 2},
    {"escapes_leave_illegal_alone", ni_c | ni_java | ni_xml, "41 00 00 D8", ample, text("A"),
     failed, EILSEQ, 2},
    {"illegal_hex_beside_escapes", ill_hex | ni_xml, "00 D8 E9 00", ample,
     text("IL--00IL--D8&#x00E9;"), 2, 0, 4},

    // Neither kind: the byte-order mark, NUL.
    {"byte_order_mark_under_every_policy", 0x5B03, "FF FE 41 00", ample, text("A"), 0, 0, 4},
    {"nul_written_on_ordinary_descriptor", STR_IGNORE_NULL, "41 00 00 00 42 00", ample,
     "41 00 42", 0, 0, 6},
};

class policy : public ::testing::TestWithParam<policy_case> {};

TEST_P(policy, writes_counts_and_consumes_as_expected) {
    const policy_case& c = GetParam();
    descriptor d(ucs2le_to_iso2022kr(), c.flags);
    const call_record r = d.convert(bytes(c.input), c.room);
    EXPECT_EQ(hex(r.output), hex(bytes(c.expected)));
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.consumed, c.consumed);
}

INSTANTIATE_TEST_SUITE_P(flags, policy, ::testing::ValuesIn(policy_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A replacement that did not fit is decided again by the next call, and counted again there.
TEST(policy_across_calls, replacement_retried_and_counted_again_after_e2big) {
    descriptor d(ucs2le_to_iso2022kr(), ni_hex);
    const std::string in = bytes("E9 00");
    const call_record full = d.convert(in, 11);
    EXPECT_EQ(full.error, E2BIG);
    EXPECT_EQ(full.consumed, 0u);
    const call_record r = d.convert(in, 12);
    EXPECT_EQ(r.output, "NI--E9NI--00");
    EXPECT_EQ(r.result, 2u);
}

TEST(policy_across_calls, flags_changed_between_calls_apply_to_the_next_character) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    descriptor d(m);
    const std::string in = bytes("00 D8 E9 00");
    EXPECT_EQ(d.convert(in).error, EILSEQ);
    int discard = 1;
    ASSERT_EQ(m.iconvctl(d.cd(), 5, &discard), 0);
    const call_record r = d.convert(in);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.result, 2u);
    EXPECT_EQ(r.consumed, 4u);
}

// A reader of a stateful encoding may leave the bytes that hexadecimal text should show; the
// UCS-2 reader never does, so the test leaves the record itself.
TEST(raw_byte_record, hex_text_shows_the_record_and_the_engine_clears_it) {
    descriptor d(ucs2le_to_iso2022kr(), ill_hex);
    iconv_state* st = d.state();
    const unsigned char record[] = {0x1B, 0x24, 0x29, 0x43, 0x0E, 0x30, 0x0A};
    std::copy(std::begin(record), std::end(record), st->raw_bytes);
    st->raw_len = sizeof record;
    const call_record r = d.convert(bytes("00 D8 00 D8"));
    EXPECT_EQ(r.output, "IL--1BIL--24IL--29IL--43IL--0EIL--30IL--0A" "IL--00IL--D8");
    EXPECT_EQ(st->raw_len, 0u);
}

TEST(raw_byte_record, kept_over_bytes_that_stand_for_no_character) {
    descriptor d(ucs2le_to_iso2022kr(), ill_hex);
    iconv_state* st = d.state();
    st->raw_bytes[0] = 0x0E;
    st->raw_len = 1;
    EXPECT_EQ(d.convert(bytes("FF FE")).consumed, 2u);
    EXPECT_EQ(st->raw_len, 1u);
    EXPECT_EQ(d.convert(bytes("00 D8")).output, "IL--0E");
}

TEST(raw_byte_record, kept_when_the_call_fails) {
    descriptor d(ucs2le_to_iso2022kr(), ill_hex);
    iconv_state* st = d.state();
    st->raw_bytes[0] = 0x0E;
    st->raw_len = 1;
    EXPECT_EQ(d.convert(bytes("00 D8"), 5).error, E2BIG);
    EXPECT_EQ(st->raw_len, 1u);
}

}  // namespace
}  // namespace icv_test

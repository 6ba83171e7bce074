// SPDX-License-Identifier: LGPL-2.1-or-later
// The byte-order mark at the output's start (CONV_MARK_KEEP, CONV_MARK_ADD) and a new input on
// the same output (the control request NEW_INPUT), through the engine's general path over the
// codecs of the build's modules: any two of them make a pair here, Unicode to Unicode included.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/bytes.h"
#include "tests/support/codecs.h"
#include "tests/support/module_under_test.h"

namespace icv_test {
namespace {

constexpr int keep = CONV_MARK_KEEP;
constexpr int add = CONV_MARK_ADD;
constexpr int new_input_request = ICV_MODULE_CTL_NEW_INPUT;

// The descriptor of a codec of the registry, from a module of the build that has it.
const encoding_desc& codec(const std::string& canonical) {
    static std::map<std::string, std::unique_ptr<module_under_test>> loaded;
    std::unique_ptr<module_under_test>& m = loaded[canonical];
    for (const pair& p : pairs) {
        if (m || (p.from != canonical && p.to != canonical)) continue;
        m = std::make_unique<module_under_test>(module_path(p.from, p.to),
                                                codec_named(canonical).descriptor().c_str());
    }
    if (!m) throw std::invalid_argument("no module of the build has " + canonical);
    return *m->partner;
}

// A descriptor of the UCS-2LE module's engine for the pair, with `flags`.
std::unique_ptr<descriptor> open_pair(const std::string& from, const std::string& to, int flags) {
    auto d = std::make_unique<descriptor>(ucs2le_to_iso2022kr(), codec(from), codec(to));
    d->state()->flags = static_cast<uint32_t>(flags);
    return d;
}

// Converts the inputs one after the other, a new input between them, and ends the stream.
std::string convert_inputs(const descriptor& d, const std::vector<std::string>& inputs) {
    std::string output;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (i > 0) {
            int unused = 0;
            EXPECT_EQ(ucs2le_to_iso2022kr().iconvctl(d.cd(), new_input_request, &unused), 0);
        }
        const call_record r = d.convert(inputs[i]);
        EXPECT_EQ(r.consumed, inputs[i].size()) << "input " << i << ": errno " << r.error;
        output += r.output;
    }
    return output + d.flush().output;
}

struct mark_row {
    const char* name;
    const char* from;
    const char* to;
    int flags;
    const char* input;  // hexadecimal
    const char* expected;
};

void PrintTo(const mark_row& row, std::ostream* os) { *os << row.name; }

class output_mark : public ::testing::TestWithParam<mark_row> {};

TEST_P(output_mark, begins_the_output_where_the_target_takes_one) {
    const mark_row& row = GetParam();
    const auto d = open_pair(row.from, row.to, row.flags);
    EXPECT_EQ(hex(convert_inputs(*d, {bytes(row.input)})), hex(bytes(row.expected)));
}

INSTANTIATE_TEST_SUITE_P(
    rows, output_mark,
    ::testing::Values(
        // Without a flag a mark at the start of the input is dropped.
        mark_row{"dropped_by_default", "UTF-8", "UTF-16LE", 0, "EF BB BF 41", "41 00"},
        mark_row{"kept", "UTF-8", "UTF-16LE", keep, "EF BB BF 41", "FF FE 41 00"},
        mark_row{"kept_from_utf16le", "UTF-16LE", "UTF-8", keep, "FF FE 41 00", "EF BB BF 41"},
        // UTF-16 takes its byte order from the mark; kept, it is the target's mark.
        mark_row{"kept_from_big_endian_utf16", "UTF-16", "UTF-8", keep, "FE FF 00 41",
                 "EF BB BF 41"},
        mark_row{"kept_from_ucs2be", "UCS-2BE", "UTF-16LE", keep, "FE FF 00 41", "FF FE 41 00"},
        mark_row{"kept_only_when_the_input_has_one", "UTF-8", "UTF-16LE", keep, "41", "41 00"},
        mark_row{"added", "UTF-8", "UTF-16BE", add, "41", "FE FF 00 41"},
        mark_row{"added_once_for_an_input_with_a_mark", "UTF-8", "UCS-2BE", add, "EF BB BF 41",
                 "FE FF 00 41"},
        mark_row{"added_to_utf8", "UTF-16LE", "UTF-8", add, "41 00", "EF BB BF 41"},
        mark_row{"kept_and_added_once", "UTF-8", "UTF-16LE", keep | add, "EF BB BF 41",
                 "FF FE 41 00"},
        // A second U+FEFF is a character, kept or not.
        mark_row{"a_later_feff_is_a_character", "UTF-8", "UTF-16LE", keep, "EF BB BF EF BB BF 41",
                 "FF FE FF FE 41 00"},
        // UTF-16 writes a mark of its own; none is added to it.
        mark_row{"utf16_writes_its_own_once", "UTF-8", "UTF-16", add, "41", "FF FE 41 00"},
        mark_row{"utf16_keeps_its_own_once", "UTF-8", "UTF-16", keep, "EF BB BF 41",
                 "FF FE 41 00"},
        // A target without U+FEFF takes no mark; a designator is no mark to keep.
        mark_row{"none_in_iso2022kr", "UTF-8", "ISO2022-KR", add, "41", "41"},
        mark_row{"none_kept_in_euckr", "UTF-16LE", "EUC-KR", keep, "FF FE 41 00", "41"},
        mark_row{"designator_is_no_mark", "ISO2022-KR", "UTF-8", keep, "1B 24 29 43 41", "41"},
        // The mark goes with the first character, after bytes that stand for none.
        mark_row{"added_before_the_first_character", "ISO2022-KR", "UTF-8", add,
                 "1B 24 29 43 0E 30 21 0F", "EF BB BF EA B0 80"},
        mark_row{"nothing_for_an_empty_input", "UTF-8", "UTF-16LE", add, "", ""},
        // Before text that restoration holds or gives back.
        mark_row{"added_before_restored_text", "UTF-8", "UTF-16LE", add | CONV_NON_ID_RESTORE_HEX,
                 "4E 6F", "FF FE 4E 00 6F 00"},
        mark_row{"kept_before_restored_text", "UTF-8", "UTF-16LE",
                 keep | CONV_ILLEGAL_RESTORE_HEX, "EF BB BF 49 4C 2D 2D 34 31",
                 "FF FE 41"}),
    [](const auto& info) { return std::string(info.param.name); });

// The mark is a unit of its own, written before anything else of the stream; under KEEP the
// input's mark goes with it, decided by the call that reads it.
TEST(output_mark_across_calls, comes_before_the_first_character_in_any_call) {
    const auto d = open_pair("UTF-8", "UTF-16LE", add);
    const call_record no_room = d->convert("A", 1);
    EXPECT_EQ(no_room.error, E2BIG);
    EXPECT_EQ(no_room.output, "");
    const call_record mark_only = d->convert("A", 3);
    EXPECT_EQ(mark_only.error, E2BIG);
    EXPECT_EQ(hex(mark_only.output), hex(bytes("FF FE")));
    EXPECT_EQ(mark_only.consumed, 0u);
    EXPECT_EQ(hex(d->convert("AB", 4).output), hex(bytes("41 00 42 00")));

    const auto kept = open_pair("UTF-8", "UTF-16LE", keep);
    EXPECT_EQ(kept->convert(bytes("EF BB")).error, EINVAL);  // not decided yet
    EXPECT_EQ(hex(kept->convert(bytes("EF BB BF")).output), hex(bytes("FF FE")));
    EXPECT_EQ(hex(kept->convert("A").output), "41 00");
}

TEST(output_mark_across_calls, belongs_to_each_stream_and_only_to_its_start) {
    const auto d = open_pair("UTF-8", "UTF-16LE", 0);
    EXPECT_EQ(hex(d->convert("A").output), "41 00");
    d->state()->flags = add;  // too late for this stream
    EXPECT_EQ(hex(d->convert("B").output), "42 00");
    EXPECT_EQ(d->flush().output, "");
    EXPECT_EQ(hex(d->convert("C").output), hex(bytes("FF FE 43 00")));  // a new stream
}

struct input_row {
    const char* name;
    const char* from;
    const char* to;
    int flags;
    std::vector<std::string> inputs;  // hexadecimal, each a stream of its own
    const char* expected;
};

void PrintTo(const input_row& row, std::ostream* os) { *os << row.name; }

class new_input : public ::testing::TestWithParam<input_row> {};

TEST_P(new_input, is_read_afresh_while_the_output_goes_on) {
    const input_row& row = GetParam();
    std::vector<std::string> inputs;
    for (const std::string& input : row.inputs) inputs.push_back(bytes(input));
    const auto d = open_pair(row.from, row.to, row.flags);
    EXPECT_EQ(hex(convert_inputs(*d, inputs)), hex(bytes(row.expected)));
}

INSTANTIATE_TEST_SUITE_P(
    rows, new_input,
    ::testing::Values(
        // Each input's mark is a mark, and gives that input's byte order.
        input_row{"each_mark_is_a_mark", "UTF-16", "UTF-8", 0, {"FF FE 41 00", "FF FE 42 00"},
                  "41 42"},
        input_row{"each_input_its_byte_order", "UTF-16", "UTF-8", 0,
                  {"FF FE 41 00", "00 42", "FF FE 43 00"}, "41 42 43"},
        // No shift state carries over into the next input.
        input_row{"shift_state_ends_with_its_input", "ISO2022-KR", "UTF-8", 0,
                  {"1B 24 29 43 0E 30 21", "30 21"}, "EA B0 80 30 21"},
        // The output is one stream: one designator, one mark.
        input_row{"one_designation_for_the_output", "UCS-2LE", "ISO2022-KR", 0,
                  {"00 AC", "01 AC"}, "1B 24 29 43 0E 30 21 30 22 0F"},
        input_row{"one_utf16_mark_for_the_output", "ISO2022-KR", "UTF-16", 0, {"41", "42"},
                  "FF FE 41 00 42 00"},
        // Only the first input's mark is kept: the others' stand inside the output.
        input_row{"only_the_first_mark_kept", "UTF-16LE", "UTF-8", keep,
                  {"FF FE 41 00", "FF FE 42 00"}, "EF BB BF 41 42"},
        input_row{"a_mark_after_an_empty_input_is_the_first", "UTF-16LE", "UTF-8", keep,
                  {"", "FF FE 42 00"}, "EF BB BF 42"},
        // Hexadecimal text cut off by the end of its input is text.
        input_row{"no_restoration_across_inputs", "UCS-2LE", "ISO2022-KR",
                  CONV_NON_ID_RESTORE_HEX,
                  {"4E 00 49 00 2D 00 2D 00", "34 00 31 00 4E 00 49 00 2D 00 2D 00 34 00 31 00"},
                  "4E 49 2D 2D 34 31 41"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace icv_test

// SPDX-License-Identifier: LGPL-2.1-or-later
// The same bytes give the same conversion however the calls cut them: every pair of the
// framework, whole input against every split, under every policy, restoration included; and the
// tool, fed in pieces of every small size. What a split may change is only where a call ends;
// the bytes written, the result, the error and the offset where the conversion stops are the
// whole input's.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "encodings/registry.h"
#include "icv.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_samples.h"
#include "tests/support/codecs.h"
#include "tests/support/process_runner.h"

namespace icv_test {
namespace {

constexpr size_t failed = static_cast<size_t>(-1);

// --- the texts -------------------------------------------------------------------------------

// The texts of a source codec paired with ISO-2022-KR, from its samples
// (tests/codec_samples.def): its ASCII, its "가", and bytes of its own that are no character,
// begin one that the input cuts off, or stand for none.
struct source_codec {
    std::string name;
    codec_sample sample;
    std::string mark;  // a byte-order mark where the codec takes one, at least at the start
};

// The bytes of every 16-bit unit the other way round.
std::string units_swapped(std::string text) {
    for (size_t i = 0; i + 1 < text.size(); i += 2) std::swap(text[i], text[i + 1]);
    return text;
}

// Texts in one source codec: characters, marks, illegal bytes, cut-off ends and hexadecimal
// groups, with the false starts and partial groups that a split may cut. A codec that writes a
// mark first reads its texts after it.
std::vector<std::string> texts_in(const source_codec& source) {
    const codec_sample& c = source.sample;
    const auto e = [&c](std::string_view ascii) { return c.ascii(ascii); };
    std::vector<std::string> cut_offs = {c.ga.substr(0, c.ga.size() - 1)};
    for (size_t size = 1; size < c.astral.size(); ++size) cut_offs.push_back(c.astral.substr(0, size));
    std::vector<std::string> texts = {
        e("abc") + c.ga + c.illegal + c.ga + e("d"),
        e("xIL--41y") + c.ga + e("NI--e9z"),
        e("IIL--41NIL--42NI-NNI--43"),
        e("IL-") + c.illegal + e("-41"),
    };
    for (const std::string& cut_off : cut_offs) {
        texts.push_back(c.ga + e("IL--4") + cut_off);
        texts.push_back(e("a") + c.ga + e("IL") + cut_off);
    }
    texts.push_back(source.mark + e("aIL--41") + source.mark + e("b"));
    if (!c.lacking.empty())
        texts.push_back(e("a") + c.lacking + c.ga + e("NI--") + c.lacking + e("IL--4") +
                        c.lacking);
    for (std::string& text : texts) text = c.mark + text;
    return texts;
}

// Every codec of the build's pairs to ISO-2022-KR: every codec. One whose 16-bit units are
// big-endian without a mark is also read so.
std::vector<source_codec> source_codecs() {
    std::vector<source_codec> sources;
    for (const pair& p : pairs_to("ISO2022-KR")) {
        const codec_sample& sample = sample_of(p.from);
        sources.push_back({std::string(p.from), sample, sample.dropped_mark});
        if (codec_named(p.from).characters == icv_registry::character_rule::utf16_marked) {
            codec_sample unmarked = sample;
            for (std::string* text : {&unmarked.a, &unmarked.ga, &unmarked.illegal,
                                      &unmarked.lacking, &unmarked.astral})
                *text = units_swapped(*text);
            unmarked.mark = "";
            sources.push_back({std::string(p.from), unmarked, units_swapped(sample.dropped_mark)});
        }
    }
    return sources;
}

// ISO-2022-KR texts: designators and shifts before refused or cut-off bytes, designators while
// shifted out, unknown escapes, and hexadecimal groups in either mode.
const std::string iso2022kr_texts[] = {
    bytes("61 62 63 1B 24 29 43 0E 80 30 21 0F"),
    bytes("1B 24 29 43 49 1B 24 41"),
    bytes("1B 24 29 43 0E 30 21 0F") + "IIL--41NIL--42N" + bytes("0E 30 22 0F"),
    bytes("0E 30 21 1B 24 29 43 30 22 0F 0A 1B 24 29 43 0F 0E 0A"),
    bytes("1B 24 29 43 0E 30 21 0F") + "IL" + bytes("1B 24"),
    bytes("41 0E 0F 0E 30"),
    bytes("61 1B 24 41 62 0E 49 4C 2D 2D 34 31 0F") + "IL--4" + bytes("0E 30 21 0F"),
    "NI--e9" + bytes("1B 24 29 43 0E 33 2A 0F") + "IL--" + bytes("0E 0F") + "41",
    bytes("41 0E 2F 21 30 21 0F 0E 2F") + "IL",
};

constexpr int policies[] = {
    0,
    ICV_ILLEGAL_DISCARD | ICV_NON_ID_DISCARD,
    ICV_STR_REPLACE_INVALID,
    ICV_ILLEGAL_REPLACE_HEX | ICV_NON_ID_REPLACE_HEX,
    ICV_ILLEGAL_RESTORE_HEX,
    ICV_NON_ID_RESTORE_HEX | ICV_ILLEGAL_DISCARD,
    ICV_ILLEGAL_REPLACE_HEX | ICV_ILLEGAL_RESTORE_HEX,
    ICV_ILLEGAL_REPLACE_HEX | ICV_NON_ID_REPLACE_HEX | ICV_ILLEGAL_RESTORE_HEX |
        ICV_NON_ID_RESTORE_HEX,
    ICV_STR_REPLACE_INVALID | ICV_NON_ID_ESCAPE_JAVA | ICV_MARK_ADD,
    ICV_ILLEGAL_REPLACE_HEX | ICV_NON_ID_ESCAPE_XML | ICV_MARK_KEEP | ICV_NON_ID_RESTORE_HEX,
};

// --- a conversion in calls -------------------------------------------------------------------

enum class stop { end, illegal, incomplete };

struct stream {
    std::string output;        // the calls' and the end of the stream's
    stop how = stop::end;
    size_t stopped_at = 0;     // input offset of the refused or cut-off bytes
    size_t non_identical = 0;  // the calls' results added up
    bool every_call_counted = true;
};

std::string describe(const stream& s) {
    static const char* const stops[] = {"end", "EILSEQ", "EINVAL"};
    return hex(s.output) + " (" + stops[static_cast<int>(s.how)] + " at " +
           std::to_string(s.stopped_at) + ", " + std::to_string(s.non_identical) +
           " non-identical)";
}

// Converts `input` on a fresh descriptor as a correct caller would: each call is given the
// input up to the next of `ends` after what is still unconsumed; a character cut off by a call
// is presented again with the next; the conversion stops at the first EILSEQ, or at EINVAL at
// the end of the input; then the stream is ended.
stream convert_in_calls(const char* to, const char* from, int flags, const std::string& input,
                        const std::vector<size_t>& ends) {
    icv_t cd = icv_open(to, from);
    if (cd == reinterpret_cast<icv_t>(-1)) throw std::runtime_error("icv_open failed");
    if (icv_ctl(cd, ICV_SET_BEHAVIOR, &flags) != 0) throw std::runtime_error("icv_ctl failed");
    stream s;
    std::vector<char> buffer(input.size() * 24 + 64);
    std::string in_copy = input;
    char* out = buffer.data();
    size_t out_left = buffer.size();
    size_t pos = 0;
    for (size_t end : ends) {
        if (end <= pos && end != input.size()) continue;
        char* in = in_copy.data() + pos;
        size_t in_left = end - pos;
        const size_t result = icv(cd, &in, &in_left, &out, &out_left);
        const int error = errno;
        pos = end - in_left;
        if (result != failed) {
            s.non_identical += result;
            continue;
        }
        s.every_call_counted = false;
        if (error == EINVAL && end < input.size()) continue;
        if (error != EILSEQ && error != EINVAL) throw std::runtime_error("unexpected errno");
        s.how = error == EILSEQ ? stop::illegal : stop::incomplete;
        s.stopped_at = pos;
        break;
    }
    if (icv(cd, nullptr, nullptr, &out, &out_left) != 0) throw std::runtime_error("end failed");
    icv_close(cd);
    s.output.assign(buffer.data(), out);
    return s;
}

bool same(const stream& a, const stream& b) {
    return a.output == b.output && a.how == b.how && a.stopped_at == b.stopped_at &&
           (!a.every_call_counted || !b.every_call_counted || a.non_identical == b.non_identical);
}

// Every split into two calls, and the calls of every size from one byte to four.
void expect_every_split_as_whole(const char* to, const char* from, const std::string& input) {
    for (int flags : policies) {
        const stream whole = convert_in_calls(to, from, flags, input, {input.size()});
        const std::string where = std::string(from) + " to " + to + ", flags " +
                                  std::to_string(flags) + ", input " + hex(input);
        for (size_t split = 1; split < input.size(); ++split) {
            const stream parts = convert_in_calls(to, from, flags, input, {split, input.size()});
            EXPECT_TRUE(same(parts, whole)) << where << ", split at " << split << ":\n  "
                                            << describe(parts) << "\nwhole:\n  "
                                            << describe(whole);
        }
        for (size_t size = 1; size <= 4; ++size) {
            std::vector<size_t> ends;
            for (size_t end = size; end < input.size(); end += size) ends.push_back(end);
            ends.push_back(input.size());
            const stream parts = convert_in_calls(to, from, flags, input, ends);
            EXPECT_TRUE(same(parts, whole)) << where << ", calls of " << size << " bytes:\n  "
                                            << describe(parts) << "\nwhole:\n  "
                                            << describe(whole);
        }
    }
}

// Every pair module of the build is one of the pairs of registry/pairs.def, which the tests
// below take.
TEST(whole_against_split, covers_every_pair_module_of_the_build) {
    size_t modules = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ICV_BUILD_DIR "/modules")) {
        const std::string file = entry.path().filename().string();
        const size_t percent = file.find('%');
        if (percent == std::string::npos || entry.path().extension() != ".so") continue;
        const std::string from = file.substr(0, percent);
        const std::string to = file.substr(percent + 1, file.size() - percent - 4);
        ++modules;
        EXPECT_TRUE(has_pair(from, to)) << file;
    }
    EXPECT_EQ(modules, std::size(pairs));
}

TEST(whole_against_split, every_source_to_iso2022kr) {
    for (const source_codec& c : source_codecs())
        for (const std::string& text : texts_in(c))
            expect_every_split_as_whole("ISO-2022-KR", c.name.c_str(), text);
}

TEST(whole_against_split, iso2022kr_to_every_target) {
    for (const pair& p : pairs_from("ISO2022-KR"))
        for (const std::string& text : iso2022kr_texts)
            expect_every_split_as_whole(std::string(p.to).c_str(), "ISO-2022-KR", text);
}

// Between two codecs neither of which is ISO-2022-KR, the representative pairs (every codec a
// source and a target of one), through the block path.
TEST(whole_against_split, pairs_without_iso2022kr) {
    for (const pair& p : representative_pairs()) {
        if (p.from == "ISO2022-KR" || p.to == "ISO2022-KR") continue;
        for (const source_codec& c : source_codecs()) {
            if (c.name != p.from) continue;
            for (const std::string& text : texts_in(c))
                expect_every_split_as_whole(std::string(p.to).c_str(), c.name.c_str(), text);
        }
    }
}

// --- what the splits must agree on ------------------------------------------------------------

struct stated_case {
    std::string name;
    std::string from;
    std::string to;
    int flags;
    std::string input;
    std::string output;  // the calls' and the end of the stream's
    stop how;
    size_t stopped_at;
};

void PrintTo(const stated_case& c, std::ostream* os) { *os << c.name; }

std::vector<stated_case> stated_cases() {
  std::vector<stated_case> cases;
  // The designator and the shift before a refused byte are consumed: the error stands at the
  // byte, in every target.
  for (const pair& p : pairs_from("ISO2022-KR")) {
    const codec_sample& to = sample_of(p.to);
    cases.push_back({"refused_byte_after_designator_and_shift_to_" + std::string(p.to_prefix),
                     "ISO-2022-KR", std::string(p.to), 0,
                     bytes("61 62 63 1B 24 29 43 0E 80 30 21 0F"), to.mark + to.ascii("abc"),
                     stop::illegal, 8});
  }
  const stated_case stated[] = {
    {"pair_without_character_after_shift", "ISO-2022-KR", "UTF-8", 0,
     bytes("61 0E 2F 21 0F"), "a", stop::illegal, 2},
    {"cut_off_pair_after_designator_and_shift", "ISO-2022-KR", "UTF-16", 0,
     bytes("61 1B 24 29 43 0E 30"), bytes("FF FE 61 00"), stop::incomplete, 6},
    // Bytes of a designator read with an earlier call are no illegal input of their own.
    {"unknown_escape_after_designator_and_character", "ISO-2022-KR", "UTF-8",
     ICV_ILLEGAL_REPLACE_HEX | ICV_ILLEGAL_RESTORE_HEX, bytes("1B 24 29 43 49 1B 24 41"),
     "IIL--1BIL--24A", stop::end, 0},
    // A restored byte stands outside double-byte text.
    {"restored_byte_between_korean_characters", "UTF-8", "ISO-2022-KR", ICV_NON_ID_RESTORE_HEX,
     bytes("EA B0 80") + "NI--41" + bytes("EB 82 98"),
     bytes("1B 24 29 43 0E 30 21 0F 41 0E 33 2A 0F"), stop::end, 0},
    // A false start gives way to the group after it, wherever the calls cut them.
    {"false_starts_before_groups", "UTF-16LE", "ISO-2022-KR",
     ICV_ILLEGAL_RESTORE_HEX | ICV_NON_ID_RESTORE_HEX,
     sample_of("UTF-16LE").ascii("IIL--41NIL--42NNI--43"), "IANBNC", stop::end, 0},
    // A call that ends inside a character holds the group, which the rest may complete; at the
    // end of the input the group is text.
    {"group_cut_inside_a_character", "UTF-16LE", "ISO-2022-KR", ICV_ILLEGAL_RESTORE_HEX,
     sample_of("UTF-16LE").ascii("IL--41"), "A", stop::end, 0},
    {"group_cut_off_by_the_end", "UTF-8", "ISO-2022-KR", ICV_ILLEGAL_RESTORE_HEX,
     "IL--4" + bytes("EA B0"), "IL--4", stop::incomplete, 5},
  };
  cases.insert(cases.end(), std::begin(stated), std::end(stated));
  return cases;
}

class stated : public ::testing::TestWithParam<stated_case> {};

TEST_P(stated, whole_and_every_split_give_the_stated_conversion) {
    const stated_case& c = GetParam();
    for (size_t split = 0; split <= c.input.size(); ++split) {
        const stream s = convert_in_calls(c.to.c_str(), c.from.c_str(), c.flags, c.input,
                                          {split, c.input.size()});
        EXPECT_EQ(hex(s.output), hex(c.output)) << "split at " << split;
        EXPECT_EQ(s.how, c.how) << "split at " << split;
        EXPECT_EQ(s.stopped_at, c.stopped_at) << "split at " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(cases, stated, ::testing::ValuesIn(stated_cases()),
                         [](const auto& info) { return info.param.name; });

// --- the tool ----------------------------------------------------------------------------------

const char* const icvconv_program = ICV_BUILD_DIR "/bin/icvconv";

// icvconv with its standard input fed `feed` bytes per write; each read returns one write.
test_support::process_result run_icvconv(const char* from, const char* to,
                                         const std::vector<std::string>& options,
                                         const std::string& input, size_t feed) {
    test_support::process_request request;
    request.program = icvconv_program;
    request.arguments = {"-f", from, "-t", to};
    request.arguments.insert(request.arguments.end(), options.begin(), options.end());
    request.stdin_data = input;
    request.feed_chunk = feed;
    return test_support::run_process(request);
}

const std::vector<std::string> tool_policies[] = {
    {},
    {"--illegal=hex", "--unmappable=hex"},
    {"--illegal=hex", "--restore-hex=both"},
    {"-c", "--restore-hex=both"},
};

// What the tool writes, says and exits with, fed whole and in pieces of one to three bytes.
void expect_every_feed_as_whole(const char* from, const char* to, const std::string& input) {
    for (const std::vector<std::string>& options : tool_policies) {
        const test_support::process_result whole =
            run_icvconv(from, to, options, input, input.size());
        for (size_t feed = 1; feed <= 3 && feed < input.size(); ++feed) {
            const test_support::process_result parts = run_icvconv(from, to, options, input, feed);
            const std::string where = std::string(from) + " to " + to + " " +
                                      (options.empty() ? "" : options.back()) + ", input " +
                                      hex(input) + ", fed " + std::to_string(feed) + " at a time";
            EXPECT_EQ(parts.exit_status, whole.exit_status) << where;
            EXPECT_EQ(parts.standard_error, whole.standard_error) << where;
            EXPECT_EQ(hex(parts.standard_output), hex(whole.standard_output)) << where;
        }
    }
}

TEST(tool_fed_in_pieces, every_source_to_iso2022kr) {
    for (const source_codec& c : source_codecs()) {
        const std::vector<std::string> texts = texts_in(c);
        for (size_t i : {2, 3, 5})
            expect_every_feed_as_whole(c.name.c_str(), "ISO-2022-KR", texts[i]);
    }
}

// To every target that has all of ISO-2022-KR's characters: where the target lacks one and the
// input ends inside a character, the tool's last call fails and loses its count, which an
// earlier call that a piece of the input ended had counted.
TEST(tool_fed_in_pieces, iso2022kr_to_every_target) {
    for (const pair& p : pairs_from("ISO2022-KR")) {
        if (p.to == "ASCII") continue;
        for (size_t i : {0, 1, 4, 6})
            expect_every_feed_as_whole("ISO-2022-KR", std::string(p.to).c_str(),
                                       iso2022kr_texts[i]);
    }
}

// The faults of the rows above, as the tool shows them, fed whole and a byte at a time.
TEST(tool_fed_in_pieces, gives_the_stated_conversion) {
    const struct {
        const char* name;
        const char* from;
        const char* to;
        std::vector<std::string> options;
        std::string input;
        std::string output;
        int exit_status;
        const char* error;
    } rows[] = {
        {"refused_byte_after_designator_and_shift", "ISO-2022-KR", "UTF-8", {},
         bytes("61 62 63 1B 24 29 43 0E 80 30 21 0F"), "abc", 1,
         "icvconv: cannot convert: illegal input at byte 8 of standard input\n"},
        {"unknown_escape_after_designator_and_character", "ISO-2022-KR", "UTF-8",
         {"--illegal=hex", "--restore-hex=illegal"}, bytes("1B 24 29 43 49 1B 24 41"),
         "IIL--1BIL--24A", 0, ""},
        {"restored_byte_between_korean_characters", "UTF-8", "ISO-2022-KR",
         {"--restore-hex=unmappable"}, bytes("EA B0 80") + "NI--41" + bytes("EB 82 98"),
         bytes("1B 24 29 43 0E 30 21 0F 41 0E 33 2A 0F"), 0, ""},
    };
    for (const auto& row : rows) {
        for (size_t feed : {row.input.size(), size_t{1}}) {
            const test_support::process_result got =
                run_icvconv(row.from, row.to, row.options, row.input, feed);
            const std::string where = std::string(row.name) + ", fed " + std::to_string(feed);
            EXPECT_EQ(got.exit_status, row.exit_status) << where;
            EXPECT_EQ(got.standard_error, row.error) << where;
            EXPECT_EQ(hex(got.standard_output), hex(row.output)) << where;
        }
    }
}

}  // namespace
}  // namespace icv_test

// SPDX-License-Identifier: LGPL-2.1-or-later
// icvconv with the modules of the representative pairs (tests/support/codecs.h: those with
// ISO-2022-KR, and every codec to and from one without it), on texts made of the codecs'
// samples (tests/codec_samples.def) and of what the codecs write: every trouble option gives
// what one call of the library with the same flags gives; characters cut by the reads and
// output larger than the input by the most the pair allows come out whole and counted.
// tests/modules/pair_modules_test.cpp takes every pair through the library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "icv.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_samples.h"
#include "tests/support/codec_texts.h"
#include "tests/support/codecs.h"
#include "tests/support/process_runner.h"
#include "tests/support/whole_conversion.h"

namespace {

using icv_test::bytes;
using icv_test::hex;
using test_support::process_request;
using test_support::process_result;
using test_support::run_process;

const char* const icvconv_program = ICV_BUILD_DIR "/bin/icvconv";

// The library's result for one call over the whole text with `flags`.
icv_test::whole_conversion library_result(const char* to, const char* from, int flags,
                                          const std::string& input) {
    icv_t cd = icv_open(to, from);
    if (cd == reinterpret_cast<icv_t>(-1)) throw std::runtime_error("icv_open failed");
    if (icv_ctl(cd, ICV_SET_BEHAVIOR, &flags) != 0) throw std::runtime_error("icv_ctl failed");
    // Hexadecimal text as UTF-16 is the most: twelve bytes per input byte.
    const icv_test::whole_conversion r =
        icv_test::convert_whole(cd, input, icv_test::end_of_stream::always, 12);
    icv_close(cd);
    return r;
}

process_result run_icvconv(std::vector<std::string> arguments, const std::string& input,
                           size_t feed_chunk) {
    process_request request;
    request.program = icvconv_program;
    request.arguments = std::move(arguments);
    request.stdin_data = input;
    request.feed_chunk = feed_chunk;  // 0 would read /dev/null
    return run_process(request);
}

struct direction {
    std::string from;
    std::string to;
    std::string text;  // every kind of trouble the pair can meet, and hexadecimal text
};

void PrintTo(const direction& d, std::ostream* os) { *os << d.from << " to " << d.to; }

const std::string designator = bytes("1B 24 29 43");

// IL-- text of the bytes, and NI-- text of the first with IL-- text of the rest.
std::string hex_text(const char* kind, const std::string& data) {
    std::string text;
    for (unsigned char byte : data) text += kind + hex(std::string(1, static_cast<char>(byte)));
    return text;
}

// A character the target lacks, where the source has one: its own bytes in the source, and what
// the source writes before it at the start of a stream.
struct lacking_character {
    std::string start;
    std::string bytes;
};

lacking_character lacking_of(const icv_test::pair& p) {
    const icv_test::linked_codec& from = icv_test::linked_codec_named(p.from);
    const std::optional<char32_t> c = icv_test::lacking_in(from, icv_test::linked_codec_named(p.to));
    if (!c) return {};
    return {icv_test::stream_start(*from.descriptor, *c), icv_test::own_bytes(*from.descriptor, *c)};
}

// The source's illegal input, "B", a character the target lacks, "가" and hexadecimal text of
// both kinds; from ISO-2022-KR, ISO-2022-KR with illegal bytes shifted out and in. The
// hexadecimal text is of the target's own bytes (a character it lacks, or "A", and "가"), which
// restoration writes into the output.
std::vector<direction> directions() {
    std::vector<direction> made;
    for (const icv_test::pair& p : icv_test::representative_pairs()) {
        const icv_test::codec_sample& c = icv_test::sample_of(p.from);
        const icv_test::codec_sample& t = icv_test::sample_of(p.to);
        const std::string restored = t.lacking.empty() ? t.a : t.lacking;
        std::string hex_texts = " " + hex_text("IL--", restored);
        if (!t.ga.empty())
            hex_texts += " NI--" + hex(t.ga.substr(0, 1)) + hex_text("IL--", t.ga.substr(1));
        const std::string text =
            p.from == "ISO2022-KR"
                ? "A" + designator + bytes("0E 30 21 FF 0F FF") + "B"
                : c.mark + c.a + c.illegal + c.b + lacking_of(p).bytes + c.ga;
        made.push_back({std::string(p.from), std::string(p.to), text + c.ascii(hex_texts + "\n")});
    }
    return made;
}

struct option_row {
    std::vector<std::string> options;
    int flags;
};

const option_row option_rows[] = {
    {{"-c"}, ICV_ILLEGAL_DISCARD | ICV_NON_ID_DISCARD},
    {{"--illegal=discard"}, ICV_ILLEGAL_DISCARD},
    {{"--illegal=replace"}, ICV_STR_REPLACE_INVALID},
    {{"--illegal=hex"}, ICV_ILLEGAL_REPLACE_HEX},
    {{"--illegal=hex", "--unmappable=discard"}, ICV_ILLEGAL_REPLACE_HEX | ICV_NON_ID_DISCARD},
    {{"--illegal=hex", "--unmappable=hex"}, ICV_ILLEGAL_REPLACE_HEX | ICV_NON_ID_REPLACE_HEX},
    {{"--illegal=hex", "--unmappable=escape=c"}, ICV_ILLEGAL_REPLACE_HEX | ICV_NON_ID_ESCAPE_C},
    {{"--illegal=discard", "--unmappable=escape=java"},
     ICV_ILLEGAL_DISCARD | ICV_NON_ID_ESCAPE_JAVA},
    {{"--illegal=replace", "--unmappable=escape=xml"}, ICV_STR_REPLACE_INVALID | ICV_NON_ID_ESCAPE_XML},
    {{"-c", "--restore-hex=illegal"},
     ICV_ILLEGAL_DISCARD | ICV_NON_ID_DISCARD | ICV_ILLEGAL_RESTORE_HEX},
    {{"-c", "--restore-hex=both"},
     ICV_ILLEGAL_DISCARD | ICV_NON_ID_DISCARD | ICV_ILLEGAL_RESTORE_HEX | ICV_NON_ID_RESTORE_HEX},
};

class icvconv_pair : public ::testing::TestWithParam<direction> {};

// Each option as the library's flags, with the input fed whole and a byte at a time.
TEST_P(icvconv_pair, every_trouble_option_gives_the_library_result) {
    const direction& d = GetParam();
    for (const option_row& row : option_rows) {
        std::vector<std::string> arguments = {"-s", "-f", d.from, "-t", d.to};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        const icv_test::whole_conversion want =
            library_result(d.to.c_str(), d.from.c_str(), row.flags, d.text);
        ASSERT_EQ(want.consumed, d.text.size()) << row.options.back();
        for (size_t chunk : {d.text.size(), size_t{1}, size_t{3}}) {
            const process_result got = run_icvconv(arguments, d.text, chunk);
            EXPECT_EQ(got.exit_status, 0) << row.options.back() << " " << got.standard_error;
            EXPECT_EQ(hex(got.standard_output), hex(want.output))
                << row.options.back() << ", fed " << chunk << " bytes at a time";
        }
    }
}

// Without a policy illegal input stops the tool, after the text before it.
TEST_P(icvconv_pair, illegal_input_stops_by_default) {
    const direction& d = GetParam();
    const process_result got = run_icvconv({"-f", d.from, "-t", d.to}, d.text, d.text.size());
    EXPECT_EQ(got.exit_status, 1);
    const icv_test::whole_conversion want = library_result(d.to.c_str(), d.from.c_str(), 0, d.text);
    EXPECT_EQ(want.error, EILSEQ);
    EXPECT_EQ(hex(got.standard_output), hex(want.output));
    EXPECT_NE(got.standard_error.find("illegal input at byte"), std::string::npos)
        << got.standard_error;
}

INSTANTIATE_TEST_SUITE_P(pairs, icvconv_pair, ::testing::ValuesIn(directions()),
                         [](const auto& info) {
                             return icv_test::case_name(info.param.from + "_to_" + info.param.to);
                         });

// Output many times the input, over many blocks, for the representative pairs: characters the
// target lacks and illegal bytes as hexadecimal text, six characters per input byte, and
// escapes. A call given more input than its room holds would fail and lose the count, so the
// warning's count shows the bound was kept.
TEST(icvconv_bounds, hexadecimal_text_of_large_inputs_is_whole_and_counted) {
    struct row {
        std::string from;
        std::string to;
        std::vector<std::string> options;
        int flags;            // what the options ask of the library
        std::string start;    // once, before the units
        std::string unit;
        std::string warning;  // "" when nothing is counted
    };
    std::vector<row> rows;
    const auto counted = [](const std::string& to, const char* outcome) {
        return "icvconv: warning: 200000 characters could not be represented in " + to +
               " and were " + outcome + "\n";
    };
    for (const icv_test::pair& p : icv_test::representative_pairs()) {
        const std::string from(p.from), to(p.to);
        const icv_test::codec_sample& c = icv_test::sample_of(p.from);
        const lacking_character lacking = lacking_of(p);
        if (!lacking.bytes.empty()) {
            rows.push_back({from, to, {"--unmappable=hex"}, ICV_NON_ID_REPLACE_HEX, lacking.start,
                            lacking.bytes, counted(to, "written as hexadecimal text")});
            rows.push_back({from, to, {"-s", "--unmappable=hex"}, ICV_NON_ID_REPLACE_HEX,
                            lacking.start, lacking.bytes, ""});
            // Escapes: "&#x00E9;" and the like, eight characters for one.
            rows.push_back({from, to, {"--unmappable=escape=xml"}, ICV_NON_ID_ESCAPE_XML,
                            lacking.start, lacking.bytes,
                            counted(to, "written in the form &#xXXXX;")});
        }
        // Twelve characters for a character above U+FFFF, as a surrogate pair.
        if (!c.astral.empty() && !icv_test::linked_codec_named(p.to).has(U'\U0001F600'))
            rows.push_back({from, to, {"--unmappable=escape=java"}, ICV_NON_ID_ESCAPE_JAVA,
                            c.mark, c.astral, counted(to, "written in the form \\uXXXX")});
        // Illegal input followed by "B", so that none is cut off by the end of the input.
        rows.push_back({from, to, {"--illegal=hex"}, ICV_ILLEGAL_REPLACE_HEX, c.mark,
                        c.illegal + c.b, ""});
    }
    for (const row& r : rows) {
        std::string input = r.start;
        for (int i = 0; i < 200000; ++i) input += r.unit;
        std::vector<std::string> arguments = {"-f", r.from, "-t", r.to};
        arguments.insert(arguments.end(), r.options.begin(), r.options.end());
        const icv_test::whole_conversion want =
            library_result(r.to.c_str(), r.from.c_str(), r.flags, input);
        const process_result got = run_icvconv(arguments, input, 65536);
        const std::string where = r.from + " to " + r.to + " " + r.options.back();
        EXPECT_EQ(got.exit_status, 0) << where << " " << got.standard_error;
        EXPECT_EQ(got.standard_output.size(), want.output.size()) << where;
        EXPECT_TRUE(got.standard_output == want.output) << where;
        // The tool cannot cut ISO-2022-KR between characters (where one ends depends on the
        // shift state), so a call may end inside one and lose the count of the call.
        if (r.from != "ISO2022-KR") {
            EXPECT_EQ(got.standard_error, r.warning) << where;
        }
    }
}

}  // namespace

namespace {

// The warning counts characters for every source the framework can cut between characters,
// however the reads and the calls cut the input: a call that ended inside a character would
// fail and lose its count. Each line holds characters ISO-2022-KR has and `lacking` it lacks
// (the source's sample of one, and one above U+FFFF where the source has it), in sizes that
// differ, so that blocks and calls end at every place of a character.
TEST(icvconv_warning, counts_the_characters_the_target_lacks_however_the_input_is_cut) {
    struct row {
        std::string from;
        std::string start;  // once, before the lines
        std::string line;
        int lacking;
    };
    std::vector<row> rows;
    for (const icv_test::pair& p : icv_test::pairs_to("ISO2022-KR")) {
        const icv_test::codec_sample& c = icv_test::sample_of(p.from);
        rows.push_back({std::string(p.from), c.mark,
                        c.ascii("a") + c.ga + c.lacking + c.astral + c.ascii("\n"),
                        !c.lacking.empty() + !c.astral.empty()});
    }
    // UTF-16 without a mark is big-endian.
    rows.push_back({"UTF-16", "", bytes("00 61 AC 00 AC 02 D8 3D DE 00 00 0A"), 2});
    const struct {
        int lines;
        size_t feed_chunk;  // 0: all of it at once
    } feeds[] = {{40000, 0}, {40000, 4093}, {700, 1}, {700, 3}};
    for (const auto& row : rows) {
        for (const auto& feed : feeds) {
            std::string input = row.start;
            for (int i = 0; i < feed.lines; ++i) input += row.line;
            const icv_test::whole_conversion want =
                library_result("ISO-2022-KR", row.from.c_str(), 0, input);
            ASSERT_EQ(want.consumed, input.size()) << row.from;
            const process_result got =
                run_icvconv({"-f", row.from, "-t", "ISO-2022-KR"}, input,
                            feed.feed_chunk == 0 ? input.size() : feed.feed_chunk);
            const std::string where = row.from + " " + hex(row.start) + ", " +
                                      std::to_string(feed.lines) + " lines fed " +
                                      std::to_string(feed.feed_chunk) + " bytes at a time";
            EXPECT_EQ(got.exit_status, 0) << where;
            const std::string warning =
                row.lacking == 0 ? ""
                                 : "icvconv: warning: " + std::to_string(feed.lines * row.lacking) +
                                       " characters could not be represented in ISO-2022-KR and "
                                       "were replaced by \"?\"\n";
            EXPECT_EQ(got.standard_error, warning) << where;
            EXPECT_EQ(got.standard_output.size(), want.output.size()) << where;
            EXPECT_TRUE(got.standard_output == want.output) << where;
        }
    }
}

}  // namespace

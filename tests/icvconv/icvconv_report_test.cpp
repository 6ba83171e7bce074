// SPDX-License-Identifier: LGPL-2.1-or-later
// icvconv --report, through the real tool and modules, from every source codec: each line
// names exactly the bytes that did not come out as themselves, and stands at the line and
// column where the character is, lines ending at the source's own line feed and columns
// counting characters as the module reads them.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "encodings/registry.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_samples.h"
#include "tests/support/codecs.h"
#include "tests/support/process_runner.h"
#include "tests/support/scratch_directory.h"

namespace {

using icv_test::bytes;
using test_support::process_request;
using test_support::process_result;

const std::string icvconv_program = ICV_BUILD_DIR "/bin/icvconv";

struct report_row {
    std::string name;
    std::string source;
    std::string target;
    std::string input;
    std::vector<std::string> options;  // --report=- is added
    std::string report;                // the lines on standard error ("-:" is the input)
    std::string output;
};

void PrintTo(const report_row& row, std::ostream* os) { *os << row.name; }

process_result convert(const report_row& row) {
    process_request request;
    request.program = icvconv_program;
    request.arguments = {"-s", "-f", row.source, "-t", row.target, "--report=-"};
    request.arguments.insert(request.arguments.end(), row.options.begin(), row.options.end());
    request.stdin_data = row.input;
    request.feed_chunk = 1 << 16;  // one write
    return test_support::run_process(request);
}

// "-:1:2: ..." for the lines of standard input.
std::string lines(const std::string& text) {
    std::string named;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        named += "standard input" + text.substr(start + 1, end - start);
    return named;
}

class ReportLines : public ::testing::TestWithParam<report_row> {};

TEST_P(ReportLines, NameTheBytesAtTheirLineAndColumn) {
    const report_row& row = GetParam();
    const process_result result = convert(row);
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error, lines(row.report));
    EXPECT_EQ(icv_test::hex(result.standard_output), icv_test::hex(row.output));
}

const std::string designator = "\x1b$)C";

// Illegal input ends where the module sees the next character begin; that character is no part
// of the line, whatever the policy does with the illegal bytes.
INSTANTIATE_TEST_SUITE_P(
    BytesFromEverySource, ReportLines,
    ::testing::Values(
        report_row{"Utf8CutSequenceAsHexText", "UTF-8", "ISO-2022-KR", "a\xe2\x82" "b\n",
                   {"--illegal=hex"}, "-:1:2: byte 1: illegal bytes E2 82 written as \"IL--E2IL--82\"\n",
                   "aIL--E2IL--82b\n"},
        report_row{"Utf8CutSequenceReplaced", "UTF-8", "ISO-2022-KR", "a\xe2\x82" "b\n",
                   {"--illegal=replace"}, "-:1:2: byte 1: illegal bytes E2 82 replaced by \"?\"\n",
                   "a?b\n"},
        report_row{"Utf8CutSequenceDropped", "UTF-8", "ISO-2022-KR", "a\xe2\x82" "b\n",
                   {"--illegal=discard"}, "-:1:2: byte 1: illegal bytes E2 82 dropped\n", "ab\n"},
        report_row{"Utf8LeadBeforeAsciiAndAStrayByte", "UTF-8", "ISO-2022-KR",
                   "\xc3(\xf0\x9f\x98x\x80y", {"--illegal=hex"},
                   "-:1:1: byte 0: illegal bytes C3 written as \"IL--C3\"\n"
                   "-:1:3: byte 2: illegal bytes F0 9F 98 written as \"IL--F0IL--9FIL--98\"\n"
                   "-:1:5: byte 6: illegal bytes 80 written as \"IL--80\"\n",
                   "IL--C3(IL--F0IL--9FIL--98xIL--80y"},
        report_row{"Utf16LeUnpairedSurrogates", "UTF-16LE", "ISO-2022-KR",
                   bytes("3D D8 62 00 00 DC 63 00"), {"--illegal=hex"},
                   "-:1:1: byte 0: illegal bytes 3D D8 written as \"IL--3DIL--D8\"\n"
                   "-:1:3: byte 4: illegal bytes 00 DC written as \"IL--00IL--DC\"\n",
                   "IL--3DIL--D8bIL--00IL--DCc"},
        report_row{"Utf16BeUnpairedSurrogate", "UTF-16BE", "ISO-2022-KR", bytes("D8 3D 00 62"),
                   {"--illegal=replace"}, "-:1:1: byte 0: illegal bytes D8 3D replaced by \"?\"\n",
                   "?b"},
        // The mark is no character: the column after it is the first.
        report_row{"Utf16AfterItsMark", "UTF-16", "ISO-2022-KR", bytes("FF FE 3D D8 62 00"),
                   {"--illegal=discard"}, "-:1:1: byte 2: illegal bytes 3D D8 dropped\n", "b"},
        // Dropped with what follows it: the character after it is a loss of its own.
        report_row{"Utf16LeDroppedBeforeALoss", "UTF-16LE", "ISO-2022-KR",
                   bytes("61 00 3D D8 E9 00 61 00"), {"-c"},
                   "-:1:2: byte 2: illegal bytes 3D D8 dropped\n"
                   "-:1:3: byte 4: bytes E9 00 dropped\n",
                   "aa"},
        // An escape is text written for the character, as hexadecimal text is.
        report_row{"Utf8EscapedAsInC", "UTF-8", "ISO-2022-KR",
                   "a\xc3\xa9\xf0\x9f\x98\x80", {"--unmappable=escape=c"},
                   "-:1:2: byte 1: bytes C3 A9 written as \"\\u00E9\"\n"
                   "-:1:3: byte 3: bytes F0 9F 98 80 written as \"\\U0001F600\"\n",
                   "a\\u00E9\\U0001F600"},
        report_row{"Utf16LeEscapedAsInJava", "UTF-16LE", "ISO-2022-KR",
                   bytes("3D D8 00 DE 0A 00 E9 00"), {"--unmappable=escape=java"},
                   "-:1:1: byte 0: bytes 3D D8 00 DE written as \"\\uD83D\\uDE00\"\n"
                   "-:2:1: byte 6: bytes E9 00 written as \"\\u00E9\"\n",
                   "\\uD83D\\uDE00\n\\u00E9"},
        report_row{"Ucs2LeSurrogate", "UCS-2LE", "ISO-2022-KR", bytes("00 D8 62 00"),
                   {"--illegal=hex"}, "-:1:1: byte 0: illegal bytes 00 D8 written as \"IL--00IL--D8\"\n",
                   "IL--00IL--D8b"},
        report_row{"Ucs2BeSurrogate", "UCS-2BE", "ISO-2022-KR", bytes("D8 00 00 62"),
                   {"--illegal=hex"}, "-:1:1: byte 0: illegal bytes D8 00 written as \"IL--D8IL--00\"\n",
                   "IL--D8IL--00b"},
        // Shifted out, one byte is refused; a broken escape sequence ends before the byte the
        // module reads as a character of its own.
        report_row{"Iso2022KrShiftedOutAndABrokenEscape", "ISO-2022-KR", "UCS-2LE",
                   "a" + designator + "\x0e\x30\x21\x80\x0f" "b\x1b$X", {"--illegal=hex"},
                   "-:1:3: byte 8: illegal bytes 80 written as \"IL--80\"\n"
                   "-:1:5: byte 11: illegal bytes 1B 24 written as \"IL--1BIL--24\"\n",
                   icv_test::ucs2le(u"a\uAC00IL--80bIL--1BIL--24X")},
        report_row{"Iso2022KrDropped", "ISO-2022-KR", "UCS-2LE",
                   "a" + designator + "\x0e\x30\x21\x80\x0f" "b\x1b$X", {"--illegal=discard"},
                   "-:1:3: byte 8: illegal bytes 80 dropped\n"
                   "-:1:5: byte 11: illegal bytes 1B 24 dropped\n",
                   icv_test::ucs2le(u"a\uAC00bX")}),
    [](const ::testing::TestParamInfo<report_row>& info) { return info.param.name; });

// Lines end at the source's line feed, not at a 0A byte inside a character; columns count the
// characters before on the line, as the module reads them (marks, designators and shifts are
// none).
INSTANTIATE_TEST_SUITE_P(
    PlacesInEverySource, ReportLines,
    ::testing::Values(
        // U+AC0A holds a 0A byte.
        report_row{"Utf16Le", "UTF-16LE", "ISO-2022-KR",
                   icv_test::ucs2le(u"A\uAC0AB\u00E9\n\u00E9"), {},
                   "-:1:4: byte 6: bytes E9 00 replaced by \"?\"\n"
                   "-:2:1: byte 10: bytes E9 00 replaced by \"?\"\n",
                   "A" + designator + bytes("0E 30 27 0F") + "B?\n?"},
        report_row{"Utf16BeWithASurrogatePair", "UTF-16BE", "ISO-2022-KR",
                   bytes("00 41 0A 41 D8 3D DE 00 00 E9 00 0A 00 E9"), {},
                   "-:1:2: byte 2: bytes 0A 41 replaced by \"?\"\n"
                   "-:1:3: byte 4: bytes D8 3D DE 00 replaced by \"?\"\n"
                   "-:1:4: byte 8: bytes 00 E9 replaced by \"?\"\n"
                   "-:2:1: byte 12: bytes 00 E9 replaced by \"?\"\n",
                   "A???\n?"},
        report_row{"Utf16InTheOrderOfItsMark", "UTF-16", "ISO-2022-KR",
                   bytes("FF FE 41 00 0A AC E9 00 0A 00 E9 00"), {},
                   "-:1:3: byte 6: bytes E9 00 replaced by \"?\"\n"
                   "-:2:1: byte 10: bytes E9 00 replaced by \"?\"\n",
                   "A" + designator + bytes("0E 30 27 0F") + "?\n?"},
        report_row{"Utf16BigEndianWithoutAMark", "UTF-16", "ISO-2022-KR",
                   bytes("00 41 AC 0A 00 E9 00 0A 00 E9"), {},
                   "-:1:3: byte 4: bytes 00 E9 replaced by \"?\"\n"
                   "-:2:1: byte 8: bytes 00 E9 replaced by \"?\"\n",
                   "A" + designator + bytes("0E 30 27 0F") + "?\n?"},
        report_row{"Ucs2Be", "UCS-2BE", "ISO-2022-KR", bytes("0A 0A 00 E9 00 0A 0A 00 00 E9"), {},
                   "-:1:1: byte 0: bytes 0A 0A replaced by \"?\"\n"
                   "-:1:2: byte 2: bytes 00 E9 replaced by \"?\"\n"
                   "-:2:1: byte 6: bytes 0A 00 replaced by \"?\"\n"
                   "-:2:2: byte 8: bytes 00 E9 replaced by \"?\"\n",
                   "??\n??"},
        report_row{"Ucs2LeWithMarks", "UCS-2LE", "ISO-2022-KR",
                   icv_test::ucs2le(u"\uFEFFa\uFEFF\u00E9\n\u0A00\u00E9"), {},
                   "-:1:2: byte 6: U+00E9 \"\u00E9\" replaced by \"?\"\n"
                   "-:2:1: byte 10: U+0A00 \"\u0A00\" replaced by \"?\"\n"
                   "-:2:2: byte 12: U+00E9 \"\u00E9\" replaced by \"?\"\n",
                   "a?\n??"},
        // A mark at the start is none; one later is a character.
        report_row{"Utf8", "UTF-8", "ISO-2022-KR",
                   "\xef\xbb\xbf\xed\x95\x9c\xc3\xa9\n\xef\xbb\xbf\xc3\xa9", {},
                   "-:1:2: byte 6: bytes C3 A9 replaced by \"?\"\n"
                   "-:2:1: byte 9: bytes EF BB BF replaced by \"?\"\n"
                   "-:2:2: byte 12: bytes C3 A9 replaced by \"?\"\n",
                   designator + bytes("0E 47 51 0F") + "?\n??"},
        report_row{"EucKr", "EUC-KR", "ISO-2022-KR", "\xb0\xa1\xb0\xa1\xff\n\xb0\xa1\xff",
                   {"--illegal=replace"},
                   "-:1:3: byte 4: illegal bytes FF replaced by \"?\"\n"
                   "-:2:2: byte 8: illegal bytes FF replaced by \"?\"\n",
                   designator + bytes("0E 30 21 30 21 0F") + "?\n" + bytes("0E 30 21 0F") + "?"},
        report_row{"Iso2022Kr", "ISO-2022-KR", "UCS-2LE",
                   designator + "\x0e\x30\x21\x30\x21\x0f" "a\x80\n\x0e\x30\x21\x0f\x80",
                   {"--illegal=replace"},
                   "-:1:4: byte 11: illegal bytes 80 replaced by \"?\"\n"
                   "-:2:2: byte 17: illegal bytes 80 replaced by \"?\"\n",
                   icv_test::ucs2le(u"\uAC00\uAC00a?\n\uAC00?")}),
    [](const ::testing::TestParamInfo<report_row>& info) { return info.param.name; });

// Every double-byte source, with its samples (tests/codec_samples.def): a lead byte before a
// space is illegal alone, before a byte that is no trail both are; a character ISO-2022-KR
// lacks, where the source has one, is named by its bytes, at its place on each line.
std::vector<report_row> double_byte_rows() {
    std::vector<report_row> rows;
    const std::string ga = icv_test::sample_of("ISO2022-KR").ga;  // shifted out and back in
    for (const icv_test::pair& p : icv_test::pairs_to("ISO2022-KR")) {
        if (icv_test::codec_named(p.from).characters != icv_registry::character_rule::double_byte)
            continue;
        const icv_test::codec_sample& c = icv_test::sample_of(p.from);
        const std::string name = icv_test::case_name(p.from);
        const std::string lead = c.ga.substr(0, 1);
        const std::string il = "IL--" + icv_test::hex(lead);
        rows.push_back({name + "LeadAloneOrWithItsByte", c.canonical, "ISO-2022-KR",
                        lead + " " + lead + "\xff" + c.ga, {"--illegal=hex"},
                        "-:1:1: byte 0: illegal bytes " + icv_test::hex(lead) + " written as \"" +
                            il + "\"\n-:1:3: byte 2: illegal bytes " + icv_test::hex(lead) +
                            " FF written as \"" + il + "IL--FF\"\n",
                        il + " " + il + "IL--FF" + designator + ga});
        if (c.lacking.empty()) continue;
        const std::string lost = "bytes " + icv_test::hex(c.lacking) + " replaced by \"?\"\n";
        rows.push_back({name + "LackingOnEachLine", c.canonical, "ISO-2022-KR",
                        c.ga + c.lacking + "\n" + c.lacking, {},
                        "-:1:2: byte " + std::to_string(c.ga.size()) + ": " + lost + "-:2:1: byte " +
                            std::to_string(c.ga.size() + c.lacking.size() + 1) + ": " + lost,
                        designator + ga + "?\n?"});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(BytesFromEveryDoubleByteSource, ReportLines,
                         ::testing::ValuesIn(double_byte_rows()),
                         [](const ::testing::TestParamInfo<report_row>& info) {
                             return info.param.name;
                         });

// Each input of a run is a stream of its own: its lines count from 1, its mark is a mark and
// gives it its byte order, whatever the input before it had.
TEST(ReportedPlacesAcrossInputs, CountEachInputFromItsStart) {
    const icv_test::scratch_directory scratch("icvconv_report");
    const std::string first = (scratch.path() / "first").string();
    const std::string second = (scratch.path() / "second").string();
    const std::string third = (scratch.path() / "third").string();
    std::ofstream(first, std::ios::binary) << bytes("FF FE 41 00 E9 00 0A 00 E9 00");
    std::ofstream(second, std::ios::binary) << bytes("FF FE E9 00 0A 00 41 00 E9 00");
    std::ofstream(third, std::ios::binary) << bytes("00 E9 00 0A 00 41 00 E9");
    process_request request;
    request.program = icvconv_program;
    request.arguments = {"-s",  "-f",  "UTF-16", "-t", "ISO-2022-KR", "--report=-",
                         first, second, third};
    const process_result result = test_support::run_process(request);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error,
              first + ":1:2: byte 4: bytes E9 00 replaced by \"?\"\n" +
              first + ":2:1: byte 8: bytes E9 00 replaced by \"?\"\n" +
              second + ":1:1: byte 2: bytes E9 00 replaced by \"?\"\n" +
              second + ":2:2: byte 8: bytes E9 00 replaced by \"?\"\n" +
              third + ":1:1: byte 0: bytes 00 E9 replaced by \"?\"\n" +
              third + ":2:2: byte 6: bytes 00 E9 replaced by \"?\"\n");
    EXPECT_EQ(icv_test::hex(result.standard_output), icv_test::hex("A?\n??\nA??\nA?"));
}

}  // namespace

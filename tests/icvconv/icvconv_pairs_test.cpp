// icvconv with the modules of the new codecs: every trouble option gives what one call of the
// library with the same flags gives; characters cut by the reads and output larger than the
// input by the most the pair allows come out whole and counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "icv.h"
#include "tests/support/bytes.h"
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
    const char* from;
    const char* to;
    std::string text;  // every kind of trouble the pair can meet, and hexadecimal text
};

void PrintTo(const direction& d, std::ostream* os) { *os << d.from << " to " << d.to; }

const direction directions[] = {
    {"UTF-8", "ISO-2022-KR",
     "A" + bytes("E3 81") + "B" + bytes("C3 A9 EA B0 80") + " IL--41 NI--C3NI--A9\n"},
    {"EUC-KR", "ISO-2022-KR", "A" + bytes("A2 E8") + "B" + bytes("B0 A1") + " IL--41\n"},
    {"CP949", "ISO-2022-KR",
     "A" + bytes("A2 E8") + "B" + bytes("81 41 B0 A1") + " IL--41 NI--81NI--41\n"},
    {"UTF-16LE", "ISO-2022-KR",
     bytes("41 00 00 DC 42 00 E9 00 00 AC 20 00 49 00 4C 00 2D 00 2D 00 34 00 31 00 0A 00")},
    {"ISO-2022-KR", "UTF-8",
     "A" + bytes("1B 24 29 43 0E 30 21 0F FF") + "B IL--C3IL--A9 NI--EAIL--B0IL--80\n"},
    {"ISO-2022-KR", "UTF-16",
     "A" + bytes("1B 24 29 43 0E 30 21 0F FF") + "B IL--41IL--00\n"},
    {"ISO-2022-KR", "CP949", "A" + bytes("1B 24 29 43 0E 30 21 FF 0F") + "B IL--81IL--41\n"},
};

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
        const icv_test::whole_conversion want = library_result(d.to, d.from, row.flags, d.text);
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
    const icv_test::whole_conversion want = library_result(d.to, d.from, 0, d.text);
    EXPECT_EQ(want.error, EILSEQ);
    EXPECT_EQ(hex(got.standard_output), hex(want.output));
    EXPECT_NE(got.standard_error.find("illegal input at byte"), std::string::npos)
        << got.standard_error;
}

INSTANTIATE_TEST_SUITE_P(pairs, icvconv_pair, ::testing::ValuesIn(directions),
                         [](const auto& info) {
                             std::string name = std::string(info.param.from) + "_to_" +
                                                info.param.to;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// Output many times the input, over many blocks: characters ISO-2022-KR lacks and illegal
// bytes as hexadecimal text, six bytes per input byte, and ISO-2022-KR's illegal bytes as
// UTF-16 text, twelve bytes each. A call given more input than its room holds would fail and
// lose the count, so the warning's count shows the bound was kept.
TEST(icvconv_bounds, hexadecimal_text_of_large_inputs_is_whole_and_counted) {
    const struct {
        const char* from;
        const char* to;
        std::vector<std::string> options;
        int flags;  // what the options ask of the library
        std::string unit;
        const char* warning;  // "" when nothing is counted
    } rows[] = {
        {"UTF-16LE", "ISO-2022-KR", {"--unmappable=hex"}, ICV_NON_ID_REPLACE_HEX, bytes("E9 00"),
         "icvconv: warning: 200000 characters could not be represented in ISO-2022-KR and "
         "were written as hexadecimal text\n"},
        {"UTF-8", "ISO-2022-KR", {"-s", "--unmappable=hex"}, ICV_NON_ID_REPLACE_HEX,
         bytes("C3 A9"), ""},
        {"UTF-8", "ISO-2022-KR", {"--illegal=hex"}, ICV_ILLEGAL_REPLACE_HEX, bytes("FF FE"), ""},
        {"ISO-2022-KR", "UTF-16", {"--illegal=hex"}, ICV_ILLEGAL_REPLACE_HEX, bytes("FF 80"), ""},
        // Escapes: eight bytes for two, twelve for four.
        {"UTF-16LE", "ISO-2022-KR", {"--unmappable=escape=xml"}, ICV_NON_ID_ESCAPE_XML,
         bytes("E9 00"),
         "icvconv: warning: 200000 characters could not be represented in ISO-2022-KR and "
         "were written in the form &#xXXXX;\n"},
        {"UTF-8", "ISO-2022-KR", {"--unmappable=escape=java"}, ICV_NON_ID_ESCAPE_JAVA,
         bytes("F0 9F 98 80"),
         "icvconv: warning: 200000 characters could not be represented in ISO-2022-KR and "
         "were written in the form \\uXXXX\n"},
    };
    for (const auto& row : rows) {
        std::string input;
        for (int i = 0; i < 200000; ++i) input += row.unit;
        std::vector<std::string> arguments = {"-f", row.from, "-t", row.to};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        const icv_test::whole_conversion want =
            library_result(row.to, row.from, row.flags, input);
        const process_result got = run_icvconv(arguments, input, 65536);
        EXPECT_EQ(got.exit_status, 0) << row.from << " " << got.standard_error;
        EXPECT_EQ(got.standard_output.size(), want.output.size()) << row.from << " to " << row.to;
        EXPECT_TRUE(got.standard_output == want.output) << row.from << " to " << row.to;
        EXPECT_EQ(got.standard_error, row.warning);
    }
}

}  // namespace

namespace {

// The help names every codeset a module pairs with ISO-2022-KR, and the aliases users type.
TEST(icvconv_help, names_the_codesets) {
    const process_result got = run_icvconv({"--help"}, "", 1);
    EXPECT_EQ(got.exit_status, 0);
    for (const char* name : {"UTF-8", "UTF-16,", "UTF-16LE", "UTF-16BE", "UCS-2LE", "UCS-2BE",
                             "EUC-KR", "CP949", "UTF8", "EUCKR", "UHC", "ks_c_5601-1987"})
        EXPECT_NE(got.standard_output.find(name), std::string::npos) << name;
}

}  // namespace

namespace {

// The warning counts characters for every source the framework can cut between characters,
// however the reads and the calls cut the input: a call that ended inside a character would
// fail and lose its count. Each line holds characters ISO-2022-KR has and `lacking` it lacks
// (a Hangul syllable outside KS X 1001, and an emoji where the source has it), in sizes that
// differ, so that blocks and calls end at every place of a character.
TEST(icvconv_warning, counts_the_characters_the_target_lacks_however_the_input_is_cut) {
    const struct {
        const char* from;
        std::string start;  // once, before the lines
        std::string line;
        int lacking;
    } rows[] = {
        {"UTF-8", "", "a" + bytes("EA B0 80 EA B0 82 F0 9F 98 80") + "\n", 2},
        {"UTF-16LE", "", bytes("61 00 00 AC 02 AC 3D D8 00 DE 0A 00"), 2},
        {"UTF-16", bytes("FF FE"), bytes("61 00 00 AC 02 AC 3D D8 00 DE 0A 00"), 2},
        {"UTF-16", "", bytes("00 61 AC 00 AC 02 D8 3D DE 00 00 0A"), 2},
        {"UCS-2BE", "", bytes("00 61 AC 00 AC 02 00 0A"), 1},
        {"UCS-2LE", "", bytes("61 00 00 AC 02 AC 0A 00"), 1},
        {"CP949", "", "a" + bytes("B0 A1 81 41") + "\n", 1},
    };
    const struct {
        int lines;
        size_t feed_chunk;  // 0: all of it at once
    } feeds[] = {{40000, 0}, {40000, 4093}, {700, 1}, {700, 3}};
    for (const auto& row : rows) {
        for (const auto& feed : feeds) {
            std::string input = row.start;
            for (int i = 0; i < feed.lines; ++i) input += row.line;
            const icv_test::whole_conversion want = library_result("ISO-2022-KR", row.from, 0,
                                                                   input);
            ASSERT_EQ(want.consumed, input.size()) << row.from;
            const process_result got =
                run_icvconv({"-f", row.from, "-t", "ISO-2022-KR"}, input,
                            feed.feed_chunk == 0 ? input.size() : feed.feed_chunk);
            const std::string where = std::string(row.from) + " " + hex(row.start) + ", " +
                                      std::to_string(feed.lines) + " lines fed " +
                                      std::to_string(feed.feed_chunk) + " bytes at a time";
            EXPECT_EQ(got.exit_status, 0) << where;
            EXPECT_EQ(got.standard_error,
                      "icvconv: warning: " + std::to_string(feed.lines * row.lacking) +
                          " characters could not be represented in ISO-2022-KR and were "
                          "replaced by \"?\"\n")
                << where;
            EXPECT_EQ(got.standard_output.size(), want.output.size()) << where;
            EXPECT_TRUE(got.standard_output == want.output) << where;
        }
    }
}

}  // namespace

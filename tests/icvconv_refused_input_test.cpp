// Where icvconv says the input was refused. The source reader takes designators and shift bytes
// together with the character after them, and the conversion stops its input pointer at the
// start of that unit; the message, and the report, name the byte that was refused (as the C
// library's iconv and ICU's uconv do: position 8 for the first case below), adding where the
// sequence that holds it begins when that is earlier.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/process_runner.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using test_support::process_request;
using test_support::process_result;
using test_support::run_process;
using icv_test::ucs2le;

const std::string icvconv_program = ICV_BUILD_DIR "/bin/icvconv";

std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
    for (size_t at; (at = text.find(placeholder)) != std::string::npos;)
        text.replace(at, placeholder.size(), value);
    return text;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RefusedInput : public ::testing::Test {
protected:
    std::string write_file(const std::string& name, const std::string& bytes) const {
        const fs::path path = scratch_.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::string scratch_path(const std::string& name) const {
        return (scratch_.path() / name).string();
    }

    static process_result icvconv(const std::vector<std::string>& arguments) {
        process_request request;
        request.program = icvconv_program;
        request.arguments = arguments;
        return run_process(request);
    }

    icv_test::scratch_directory scratch_{"icvconv_refused_input_test"};
};

const std::string long_ascii(70'000, 'a');  // longer than the tool's block of input

// ISO-2022-KR input converted to UCS-2LE, once as it is and once with --report=FILE: the same
// exit status, message and output both times, and the report's line.
TEST_F(RefusedInput, MessageAndReportNameTheRefusedByte) {
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> options;
        int exit_status;
        std::string error;   // "{in}" stands for the input's path
        std::string output;  // UCS-2LE
        std::string report;  // the same placeholder
    } cases[] = {
        {"AfterADesignator", "abc\n\x1b$)C\xB0\xA1\n", {}, 1,
         "icvconv: cannot convert: illegal input at byte 8 of {in}\n", ucs2le(u"abc\n"),
         "{in}:2:5: byte 8: illegal bytes B0: the conversion stopped here\n"},
        {"AfterDesignatorsAndShifts", "ab\x1b$)C\x1b$)C\x0e\x0e\x1b$)C\x0f\x80z", {}, 1,
         "icvconv: cannot convert: illegal input at byte 17 of {in}\n", ucs2le(u"ab"),
         "{in}:1:18: byte 17: illegal bytes 80: the conversion stopped here\n"},
        {"AfterShiftingIn", "ab\x0e\x30\x21\x0f\x80", {}, 1,
         "icvconv: cannot convert: illegal input at byte 6 of {in}\n", ucs2le(u"ab\uAC00"),
         "{in}:1:7: byte 6: illegal bytes 80: the conversion stopped here\n"},
        {"SecondByteOfAPair", "ab\x1b$)C\x0e\x30\x0a", {}, 1,
         "icvconv: cannot convert: illegal input at byte 8 of {in} (in the sequence that begins "
         "at byte 7)\n",
         ucs2le(u"ab"),
         "{in}:1:9: byte 8: illegal bytes 0A (in the sequence 30 0A that begins at byte 7): the "
         "conversion stopped here\n"},
        {"BrokenDesignator", "ab\x1b$X", {}, 1,
         "icvconv: cannot convert: illegal input at byte 4 of {in} (in the sequence that begins "
         "at byte 2)\n",
         ucs2le(u"ab"),
         "{in}:1:5: byte 4: illegal bytes 58 (in the sequence 1B 24 58 that begins at byte 2): "
         "the conversion stopped here\n"},
        {"OneByteOnItsOwn", "a\x80", {}, 1,
         "icvconv: cannot convert: illegal input at byte 1 of {in}\n", ucs2le(u"a"),
         "{in}:1:2: byte 1: illegal bytes 80: the conversion stopped here\n"},
        {"CutAfterADesignator", "ab\x1b$)C\x0e\x30", {}, 1,
         "icvconv: cannot convert: incomplete character at byte 7 of {in}\n", ucs2le(u"ab"),
         "{in}:1:8: byte 7: incomplete character, bytes 30: the conversion stopped here\n"},
        {"CutDesignator", "ab\x1b$)C\x0e\x30\x21\x1b$", {}, 1,
         "icvconv: cannot convert: incomplete character at byte 9 of {in}\n",
         ucs2le(u"ab\uAC00"),
         "{in}:1:10: byte 9: incomplete character, bytes 1B 24: the conversion stopped here\n"},
        {"DesignatorAcrossTwoBlocks", long_ascii + "\x1b$)C\xB0", {}, 1,
         "icvconv: cannot convert: illegal input at byte 70004 of {in}\n",
         ucs2le(std::u16string(long_ascii.begin(), long_ascii.end())),
         "{in}:1:70005: byte 70004: illegal bytes B0: the conversion stopped here\n"},
        {"StoppingAtLossToo", "abc\n\x1b$)C\xB0\xA1\n", {"--unmappable=stop"}, 1,
         "icvconv: cannot convert: illegal input at byte 8 of {in}\n", ucs2le(u"abc\n"),
         "{in}:2:5: byte 8: illegal bytes B0: the conversion stopped here\n"},
        // Under a policy that goes on, the designator is no illegal input of its own.
        {"Replaced", "abc\n\x1b$)C\xB0\xA1\n", {"--illegal=replace"}, 0, "",
         ucs2le(u"abc\n??\n"),
         "{in}:2:5: byte 8: illegal bytes B0 replaced by \"?\"\n"
         "{in}:2:6: byte 9: illegal bytes A1 replaced by \"?\"\n"},
        {"Dropped", "abc\n\x1b$)C\xB0\xA1\n", {"--illegal=discard"}, 0, "", ucs2le(u"abc\n\n"),
         "{in}:2:5: byte 8: illegal bytes B0 dropped\n"
         "{in}:2:6: byte 9: illegal bytes A1 dropped\n"},
        {"HexadecimalText", "abc\n\x1b$)C\xB0\xA1\n", {"--illegal=hex"}, 0, "",
         ucs2le(u"abc\nIL--1BIL--24IL--29IL--43IL--B0IL--A1\n"),
         "{in}:2:5: byte 8: illegal bytes B0 written as \"IL--1BIL--24IL--29IL--43IL--B0\"\n"
         "{in}:2:6: byte 9: illegal bytes A1 written as \"IL--A1\"\n"},
    };
    const std::string report = scratch_path("report.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = write_file("in", c.input);
        std::vector<std::string> arguments{"-f", "ISO-2022-KR", "-t", "UCS-2LE"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        for (const bool reported : {false, true}) {
            SCOPED_TRACE(reported ? "with --report" : "without --report");
            std::vector<std::string> run = arguments;
            if (reported) run.push_back("--report=" + report);
            run.push_back(in);
            const process_result result = icvconv(run);
            EXPECT_EQ(result.exit_status, c.exit_status);
            EXPECT_EQ(result.standard_error, replaced(c.error, "{in}", in));
            EXPECT_TRUE(result.standard_output == c.output)
                << "output: " << testing::PrintToString(result.standard_output);
            if (reported) {
                EXPECT_EQ(read_file(report), replaced(c.report, "{in}", in));
            }
        }
    }
}

// Through a pipe in writes of one byte, every read ends inside the unit: the byte named is the
// same.
TEST_F(RefusedInput, SameByteWhenTheUnitArrivesInPieces) {
    process_request request;
    request.program = icvconv_program;
    request.arguments = {"-f", "ISO-2022-KR", "-t", "UCS-2LE"};
    request.stdin_data = "abc\n\x1b$)C\x0e\x30\x0a";
    request.feed_chunk = 1;
    const process_result result = run_process(request);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error,
              "icvconv: cannot convert: illegal input at byte 10 of standard input (in the "
              "sequence that begins at byte 9)\n");
    EXPECT_TRUE(result.standard_output == ucs2le(u"abc\n"));
}

// The second of two inputs: offsets count from its own start.
TEST_F(RefusedInput, OffsetsCountFromTheStartOfTheirInput) {
    const std::string first = write_file("first", "x\x1b$)C\x0e\x30\x21\x0f\n");
    const std::string second = write_file("second", "ab\x1b$)C\xB0");
    const process_result result =
        icvconv({"-f", "ISO-2022-KR", "-t", "UCS-2LE", first, second});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error,
              "icvconv: cannot convert: illegal input at byte 6 of " + second + "\n");
    EXPECT_TRUE(result.standard_output == ucs2le(u"x\uAC00\nab"));
}

}  // namespace

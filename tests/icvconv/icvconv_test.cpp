// SPDX-License-Identifier: LGPL-2.1-or-later
// icvconv as a user runs it: a child process, its exit status, standard error and the bytes it
// writes. Expected output comes from the framework itself, converting the same input in one
// call with ample room: whatever the tool's blocks, reads and buffers, the bytes must be those.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/registry.h"
#include "icv.h"
#include "tests/support/build_paths.h"
#include "tests/support/bytes.h"
#include "tests/support/codecs.h"
#include "tests/support/mixed_text.h"
#include "tests/support/process_runner.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_conversion.h"

namespace {

namespace fs = std::filesystem;
using test_support::process_request;
using test_support::process_result;
using test_support::run_process;

const std::string icvconv_program = ICV_BUILD_DIR "/bin/icvconv";
constexpr size_t failed = static_cast<size_t>(-1);

using icv_test::ucs2le;

const std::string unpaired_surrogate = ucs2le(u"\xDC00");

struct reference_result {
    std::string output;
    size_t non_identical_bytes = 0;
};

// The conversion of the whole input through the framework: one call with room for everything,
// then the end of the stream.
reference_result reference_conversion(const std::string& input) {
    reference_result reference;
    icv_t cd = icv_open("ISO-2022-KR", "UCS-2LE");
    EXPECT_NE(cd, reinterpret_cast<icv_t>(-1));
    const icv_test::whole_conversion whole = icv_test::convert_whole(cd, input);
    EXPECT_NE(whole.result, failed) << std::strerror(whole.error);
    EXPECT_NE(whole.end_result, failed);
    icv_close(cd);
    reference.non_identical_bytes = whole.result;
    reference.output = whole.output;
    return reference;
}

// Deterministic text of `characters` UCS-2 characters: runs of ASCII and of Korean (all in
// KS X 1001), line breaks, byte-order marks (which stand for nothing), and, when asked,
// characters ISO-2022-KR lacks.
std::string mixed_text(size_t characters, bool with_unmappable) {
    using icv_test::text_piece;
    return ucs2le(icv_test::mixed_text(
        characters, 12345,
        {{{45, text_piece::ascii_letter},
          {90, text_piece::korean},
          {95, text_piece::line_end},
          {97, text_piece::byte_order_mark},
          {100, with_unmappable ? text_piece::lacking : text_piece::space}},
         40,
         u"\u0E01\u4E02\u00E9"}));
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string unmappable_warning(size_t characters, std::string_view target = "ISO-2022-KR") {
    return "icvconv: warning: " + std::to_string(characters) +
           (characters == 1 ? " character" : " characters") + " could not be represented in " +
           std::string(target) + (characters == 1 ? " and was" : " and were") +
           " replaced by \"?\"\n";
}

std::string error_line(const std::string& message) { return "icvconv: " + message + "\n"; }

// What the tool says after a bad option, and the values --unmappable takes.
#define HINT "Try 'icvconv --help' for more information.\n"
#define UNMAPPABLE_VALUES \
    "(replace, discard, hex, escape=c, escape=java, escape=xml, translit or stop)"

class IcvconvTest : public ::testing::Test {
protected:
    std::string write_file(const std::string& name, const std::string& bytes) const {
        const fs::path path = scratch_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::string scratch_path(const std::string& name) const { return (scratch_ / name).string(); }

    // A copy of the module under a pair name whose source the tool knows nothing about.
    std::vector<std::pair<std::string, std::string>> test_pair_environment() const {
        const fs::path directory = scratch_ / "modules";
        fs::create_directories(directory);
        fs::copy_file(icv_test::module_path("UCS-2LE", "ISO2022-KR"),
                      directory / "TEST-FROM%TEST-TO.so",
                      fs::copy_options::overwrite_existing);
        return {{"ICV_MODULE_PATH", directory.string()}};
    }

    static process_result icvconv(std::vector<std::string> arguments,
                                  const std::string& stdin_path = {}) {
        process_request request;
        request.program = icvconv_program;
        request.arguments = std::move(arguments);
        request.stdin_path = stdin_path;
        return run_process(request);
    }

    icv_test::scratch_directory scratch_directory_{"icvconv_test"};
    const fs::path scratch_ = scratch_directory_.path();
};

// ------------------------------------------------------------------------------------------

struct form_case {
    const char* name;
    std::vector<std::string> arguments;  // "{in}" and "{out}" stand for the files
    bool input_on_stdin;
    bool output_to_file;
};

void PrintTo(const form_case& c, std::ostream* os) { *os << c.name; }

class InvocationForms : public IcvconvTest, public ::testing::WithParamInterface<form_case> {};

TEST_P(InvocationForms, ConvertTheSameBytes) {
    const form_case& c = GetParam();
    const std::string in = write_file("in.ucs2", ucs2le(u"A\uAC00"));
    const std::string out = scratch_path("out.txt");
    std::vector<std::string> arguments;
    for (std::string argument : c.arguments) {
        for (const auto& [placeholder, path] : {std::pair{"{in}", &in}, std::pair{"{out}", &out}})
            if (const size_t at = argument.find(placeholder); at != std::string::npos)
                argument.replace(at, std::strlen(placeholder), *path);
        arguments.push_back(argument);
    }

    const process_result result = icvconv(arguments, c.input_on_stdin ? in : std::string());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, "");
    const std::string expected("\x41\x1B\x24\x29\x43\x0E\x30\x21\x0F");
    if (c.output_to_file) {
        EXPECT_EQ(result.standard_output, "");
        EXPECT_EQ(read_file(out), expected);
    } else {
        EXPECT_EQ(result.standard_output, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, InvocationForms,
    ::testing::Values(
        form_case{"FileArgument", {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "{in}"}, false, false},
        form_case{"StandardInput", {"-f", "UCS-2LE", "-t", "ISO-2022-KR"}, true, false},
        form_case{"Dash", {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "-"}, true, false},
        form_case{"OutputFile", {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "-o", "{out}", "{in}"},
                  false, true},
        form_case{"LongForms",
                  {"--from-code=ucs-2le", "--to-code=csISO2022KR", "--output={out}", "{in}"},
                  false, true},
        form_case{"LongFormsWithSeparateValues",
                  {"--from-code", "UCS-2LE", "--to-code", "ISO2022-KR", "--output", "{out}",
                   "{in}"},
                  false, true},
        form_case{"GroupedShortOptions", {"-sfUCS-2LE", "-tISO-2022-KR", "{in}"}, false, false},
        form_case{"OptionsAfterTheFile", {"{in}", "-f", "UCS-2LE", "-t", "ISO-2022-KR"}, false,
                  false},
        form_case{"AfterDoubleDash", {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "--", "{in}"}, false,
                  false},
        form_case{"AbbreviatedLongOptions",
                  {"--from=UCS-2LE", "--to=ISO-2022-KR", "--out={out}", "--sil", "{in}"}, false,
                  true},
        form_case{"AbbreviationsWithSeparateValues",
                  {"--fr", "UCS-2LE", "--to", "ISO-2022-KR", "--ou", "{out}", "{in}"}, false,
                  true},
        form_case{"OptionsAndFilesMixed",
                  {"-f", "UCS-2LE", "{in}", "-t", "ISO-2022-KR", "-s"}, false, false}),
    [](const ::testing::TestParamInfo<form_case>& info) { return info.param.name; });

// ------------------------------------------------------------------------------------------

TEST_F(IcvconvTest, LargeInputMatchesTheOneCallConversionByteForByte) {
    // Several megabytes: many input blocks, many output drains, and block boundaries that fall
    // inside runs of two-byte characters and next to shifts.
    const std::string input = mixed_text(1'600'003, true);
    const reference_result reference = reference_conversion(input);
    ASSERT_GT(reference.non_identical_bytes, 0u);
    const std::string in = write_file("large.ucs2", input);
    const std::string out = scratch_path("large.out");

    const process_result result =
        icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", "-o", out, in});
    EXPECT_EQ(result.exit_status, 0);
    const std::string output = read_file(out);
    ASSERT_EQ(output.size(), reference.output.size());
    EXPECT_TRUE(output == reference.output) << "the output differs from the reference";
    EXPECT_EQ(result.standard_error, unmappable_warning(reference.non_identical_bytes / 2));
}

struct small_writes_case {
    const char* name;
    size_t bytes_per_write;
    bool known_source;  // UCS-2LE, or the same module under a name the tool does not know
};

void PrintTo(const small_writes_case& c, std::ostream* os) { *os << c.name; }

class SmallWrites : public IcvconvTest, public ::testing::WithParamInterface<small_writes_case> {};

// Every read of the tool returns exactly one write of the feeder, so characters are cut at
// read boundaries over and over.
TEST_P(SmallWrites, CarryCutCharactersToTheNextRead) {
    const small_writes_case& c = GetParam();
    // The tool counts exactly only where it knows the source's character size: with an unknown
    // one, a cut character ends a call in EINVAL, which reports no count.
    const std::string input = mixed_text(3000, c.known_source);
    const reference_result reference = reference_conversion(input);

    process_request request;
    request.program = icvconv_program;
    if (c.known_source) {
        request.arguments = {"-f", "UCS-2LE", "-t", "ISO-2022-KR"};
    } else {
        request.arguments = {"-f", "TEST-FROM", "-t", "TEST-TO"};
        request.environment = test_pair_environment();
    }
    request.stdin_data = input;
    request.feed_chunk = c.bytes_per_write;
    const process_result result = run_process(request);

    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_TRUE(result.standard_output == reference.output)
        << "output of " << result.standard_output.size() << " bytes, reference "
        << reference.output.size();
    if (c.known_source) {
        ASSERT_GT(reference.non_identical_bytes, 0u);
        EXPECT_EQ(result.standard_error, unmappable_warning(reference.non_identical_bytes / 2));
    } else {
        EXPECT_EQ(result.standard_error, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, SmallWrites,
    ::testing::Values(small_writes_case{"OneByte", 1, true},
                      small_writes_case{"ThreeBytes", 3, true},
                      small_writes_case{"FiveBytes", 5, true},
                      small_writes_case{"ThreeBytesUnknownSource", 3, false}),
    [](const ::testing::TestParamInfo<small_writes_case>& info) { return info.param.name; });

TEST_F(IcvconvTest, OutputStateContinuesAcrossFiles) {
    // The first input leaves the output shifted out; the second goes on in Hangul. The output
    // is one stream: one designation, no shift back between the files.
    const std::string first = ucs2le(u"A\uAC00");
    const std::string second = ucs2le(u"\uB098B");
    const std::string expected = reference_conversion(first + second).output;
    const std::string first_file = write_file("first.ucs2", first);
    const std::string second_file = write_file("second.ucs2", second);

    const process_result from_files =
        icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", first_file, second_file});
    EXPECT_EQ(from_files.exit_status, 0);
    EXPECT_EQ(from_files.standard_output, expected);

    const process_result with_stdin =
        icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", first_file, "-"}, second_file);
    EXPECT_EQ(with_stdin.exit_status, 0);
    EXPECT_EQ(with_stdin.standard_output, expected);
}

// ------------------------------------------------------------------------------------------

struct bad_input_case {
    const char* name;
    std::vector<std::string> files;  // their contents; converted in order
    bool on_stdin;                   // the single file is given as standard input
    size_t failing_file;
    std::string converted;  // the input whose conversion must be the output
    const char* problem;
    size_t offset;
};

void PrintTo(const bad_input_case& c, std::ostream* os) { *os << c.name; }

class BadInput : public IcvconvTest, public ::testing::WithParamInterface<bad_input_case> {};

TEST_P(BadInput, WritesWhatCameBeforeEndsTheStreamAndNamesTheSpot) {
    const bad_input_case& c = GetParam();
    std::vector<std::string> arguments{"-f", "UCS-2LE", "-t", "ISO-2022-KR"};
    std::vector<std::string> paths;
    for (size_t i = 0; i < c.files.size(); ++i)
        paths.push_back(write_file("input" + std::to_string(i), c.files[i]));
    if (!c.on_stdin) arguments.insert(arguments.end(), paths.begin(), paths.end());

    const process_result result = icvconv(arguments, c.on_stdin ? paths.front() : std::string());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(result.standard_output == reference_conversion(c.converted).output)
        << "output: " << testing::PrintToString(result.standard_output);
    const std::string where = c.on_stdin ? "standard input" : paths[c.failing_file];
    EXPECT_EQ(result.standard_error, error_line(std::string("cannot convert: ") + c.problem +
                                                " at byte " + std::to_string(c.offset) + " of " +
                                                where));
}

const std::string long_valid_text = mixed_text(150'001, false);

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadInput,
    ::testing::Values(
        bad_input_case{"IllegalWhileShiftedOut",
                       {ucs2le(u"A\uAC00B\uB098") + unpaired_surrogate + ucs2le(u"C")},
                       false, 0, ucs2le(u"A\uAC00B\uB098"), "illegal input", 8},
        bad_input_case{"IllegalAfterAscii", {ucs2le(u"AB") + ucs2le(u"\xD800") + ucs2le(u"C")},
                       false, 0, ucs2le(u"AB"), "illegal input", 4},
        bad_input_case{"IllegalFirst", {unpaired_surrogate + ucs2le(u"A")}, false, 0, "",
                       "illegal input", 0},
        bad_input_case{"IllegalOnStandardInput",
                       {ucs2le(u"\uAC00") + unpaired_surrogate}, true, 0, ucs2le(u"\uAC00"),
                       "illegal input", 2},
        bad_input_case{"IllegalFarIntoTheInput", {long_valid_text + unpaired_surrogate}, false,
                       0, long_valid_text, "illegal input", long_valid_text.size()},
        bad_input_case{"IllegalInTheSecondFile",
                       {ucs2le(u"\uAC00"), ucs2le(u"A") + unpaired_surrogate}, false, 1,
                       ucs2le(u"\uAC00A"), "illegal input", 2},
        bad_input_case{"IncompleteLastByte", {ucs2le(u"\uAC00") + "x"}, false, 0,
                       ucs2le(u"\uAC00"), "incomplete character", 2},
        bad_input_case{"IncompleteAtTheEndOfTheFirstFile",
                       {ucs2le(u"A") + "x", ucs2le(u"B")}, false, 0, ucs2le(u"A"),
                       "incomplete character", 2},
        bad_input_case{"IncompleteFarIntoTheInput", {long_valid_text + "x"}, false, 0,
                       long_valid_text, "incomplete character", long_valid_text.size()}),
    [](const ::testing::TestParamInfo<bad_input_case>& info) { return info.param.name; });

// ------------------------------------------------------------------------------------------

struct trouble_case {
    const char* name;
    std::vector<std::string> arguments;  // "{in}" and "{dir}" stand for paths
    const char* expected_error;          // with the same placeholders
};

void PrintTo(const trouble_case& c, std::ostream* os) { *os << c.name; }

class Trouble : public IcvconvTest, public ::testing::WithParamInterface<trouble_case> {};

TEST_P(Trouble, ExitsWithStatusTwoAndSaysWhy) {
    const std::string original = ucs2le(u"A\uAC00");
    const std::string in = write_file("in.ucs2", original);
    const std::string directory = scratch_path("a-directory");
    fs::create_directories(directory);
    const auto substitute = [&](std::string text) {
        for (const auto& [placeholder, value] :
             {std::pair<std::string, std::string>{"{in}", in},
              {"{dir}", directory},
              {"{ENOENT}", std::strerror(ENOENT)},
              {"{ENOSPC}", std::strerror(ENOSPC)}}) {
            for (size_t at; (at = text.find(placeholder)) != std::string::npos;)
                text.replace(at, placeholder.size(), value);
        }
        return text;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments)
        arguments.push_back(substitute(argument));

    const process_result result = icvconv(arguments);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error, substitute(GetParam().expected_error));
    EXPECT_EQ(read_file(in), original) << "the input was changed";
}

#define CONVERT "-f", "UCS-2LE", "-t", "ISO-2022-KR"

INSTANTIATE_TEST_SUITE_P(
    Cases, Trouble,
    ::testing::Values(
        trouble_case{"UnknownConversion",
                     {"-f", "UCS-2LE", "-t", "KLINGON", "{in}"},
                     "icvconv: conversion from UCS-2LE to KLINGON is not supported\n"
                     "icvconv: unknown codeset KLINGON\n"
                     "Try 'icvconv -l' for the conversions and names it knows.\n"},
        trouble_case{"RefusedName",
                     {"-f", "UCS-2LE", "-t", "../../x", "{in}"},
                     "icvconv: conversion from UCS-2LE to ../../x is not supported\n"
                     "icvconv: unknown codeset ../../x\n"
                     "Try 'icvconv -l' for the conversions and names it knows.\n"},
        trouble_case{"UnwritableOutput",
                     {CONVERT, "-o", "{dir}/no/such/out", "{in}"},
                     "icvconv: cannot open {dir}/no/such/out: {ENOENT}\n"},
        trouble_case{"FullDisk",
                     {CONVERT, "-o", "/dev/full", "{in}"},
                     "icvconv: cannot write to /dev/full: {ENOSPC}\n"},
        trouble_case{"OutputIsAnInputAndNotARegularFile",
                     {CONVERT, "-o", "/dev/stdin"},
                     "icvconv: output file /dev/stdin is also an input\n"},
        trouble_case{"UnknownShortOption", {CONVERT, "-x", "{in}"},
                     "icvconv: invalid option -- 'x'\n" HINT},
        trouble_case{"UnknownLongOption", {CONVERT, "--frobnicate", "{in}"},
                     "icvconv: unrecognized option '--frobnicate'\n" HINT},
        trouble_case{"MissingValue", {"-t", "ISO-2022-KR", "-f"},
                     "icvconv: option requires an argument -- 'f'\n" HINT},
        trouble_case{"MissingLongValue", {"-f", "UCS-2LE", "--to-code"},
                     "icvconv: option '--to-code' requires an argument\n" HINT},
        trouble_case{"ValueForAFlag", {CONVERT, "--silent=yes", "{in}"},
                     "icvconv: option '--silent' doesn't allow an argument\n" HINT},
        trouble_case{"AmbiguousAbbreviation", {CONVERT, "--ver", "{in}"},
                     "icvconv: option '--ver' is ambiguous; possibilities: '--version' "
                     "'--verbose'\n" HINT},
        trouble_case{"AbbreviationWithABadValue", {CONVERT, "--unm=stopp", "{in}"},
                     "icvconv: invalid --unmappable 'stopp' " UNMAPPABLE_VALUES "\n" HINT},
        trouble_case{"ValueForAnAbbreviatedFlag", {CONVERT, "--sil=1", "{in}"},
                     "icvconv: option '--silent' doesn't allow an argument\n" HINT},
        trouble_case{"UnknownOptionAfterQuestionMark", {"-?", "--frobnicate"},
                     "icvconv: unrecognized option '--frobnicate'\n" HINT}),
    [](const ::testing::TestParamInfo<trouble_case>& info) { return info.param.name; });

#undef CONVERT

// ------------------------------------------------------------------------------------------

struct warning_case {
    const char* name;
    std::u16string text;
    std::vector<std::string> arguments;  // the input file is appended
    bool test_pair;                      // the module under a name the tool does not know
    std::string expected_error;
};

void PrintTo(const warning_case& c, std::ostream* os) { *os << c.name; }

class UnmappableWarning : public IcvconvTest,
                          public ::testing::WithParamInterface<warning_case> {};

TEST_P(UnmappableWarning, CountsWhatHadNoFormInTheTarget) {
    const warning_case& c = GetParam();
    const std::string input = ucs2le(c.text);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(write_file("in.ucs2", input));
    process_request request;
    request.program = icvconv_program;
    request.arguments = arguments;
    if (c.test_pair) request.environment = test_pair_environment();
    const process_result result = run_process(request);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, c.expected_error);
    EXPECT_EQ(result.standard_output, reference_conversion(input).output);
}

const std::u16string three_unmappable = u"a\u0E01b\u4E02\uAC00\u00E9";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnmappableWarning,
    ::testing::Values(
        warning_case{"Several", three_unmappable, {"-f", "UCS-2LE", "-t", "ISO-2022-KR"}, false,
                     unmappable_warning(3)},
        warning_case{"One", u"a\u0E01b", {"-f", "ucs-2le", "-t", "iso-2022-kr"}, false,
                     unmappable_warning(1, "iso-2022-kr")},
        warning_case{"None", u"a\uAC00b", {"-f", "UCS-2LE", "-t", "ISO-2022-KR"}, false, ""},
        warning_case{"Silent", three_unmappable, {"-s", "-f", "UCS-2LE", "-t", "ISO-2022-KR"},
                     false, ""},
        warning_case{"SilentLong", three_unmappable,
                     {"--silent", "-f", "UCS-2LE", "-t", "ISO-2022-KR"}, false, ""},
        warning_case{"UnknownSourceCountsBytes", three_unmappable,
                     {"-f", "TEST-FROM", "-t", "TEST-TO"}, true,
                     "icvconv: warning: 6 input bytes could not be represented in TEST-TO and "
                     "were replaced by \"?\"\n"}),
    [](const ::testing::TestParamInfo<warning_case>& info) { return info.param.name; });

// ------------------------------------------------------------------------------------------

TEST_F(IcvconvTest, ListsTheLoadableConversionsSorted) {
    process_request request;
    request.program = icvconv_program;
    request.arguments = {"-l"};
    request.environment = test_pair_environment();
    const process_result result = run_process(request);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, "");

    // The codesets of which every ordered pair converts, as a group; the other pairs, sorted;
    // an empty line; each codeset of the registry with its aliases.
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = result.standard_output.find('\n', start)) !=
                                std::string::npos;
         start = end + 1)
        lines.push_back(result.standard_output.substr(start, end - start));
    const auto blank = std::find(lines.begin(), lines.end(), "");
    ASSERT_NE(blank, lines.end());
    ASSERT_GE(lines.size(), 2u);
    const std::string every_pair = "Every ordered pair of these " +
                                   std::to_string(std::size(icv_test::codecs)) + " codesets";
    EXPECT_EQ(lines[0].substr(0, every_pair.size()), every_pair) << lines[0];
    std::set<std::string> group;
    auto line = lines.begin() + 1;
    for (; line != blank && line->substr(0, 2) == "  "; ++line) {
        EXPECT_LE(line->size(), 78u);
        std::istringstream words(*line);
        for (std::string word; words >> word;) group.insert(word);
    }
    for (const icv_test::pair& p : icv_test::pairs) {
        EXPECT_EQ(group.count(std::string(p.from)), 1u) << p.name();
        EXPECT_EQ(group.count(std::string(p.to)), 1u) << p.name();
    }
    EXPECT_EQ(group.size(), std::size(icv_test::codecs));
    const std::vector<std::string> pairs(line, blank);
    const std::vector<std::string> names(blank + 1, lines.end());
    EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end()));
    EXPECT_EQ(pairs, std::vector<std::string>{"TEST-FROM -> TEST-TO"});
    // Every entry of the registry, in its order, with its aliases.
    ASSERT_EQ(names.size(), std::size(icv_registry::encodings));
    EXPECT_EQ(names[0],
              "ISO2022-KR: ISO-2022-KR, ISO2022KR, csISO2022KR, iso2022_kr, ISO_2022_KR, "
              "ibm-25546");
    EXPECT_EQ(names[1], "UCS-2LE: UCS2LE, UCS_2LE, UNICODELITTLE");
    for (size_t i = 0; i < names.size(); ++i) {
        const icv_registry::encoding_entry& e = icv_registry::encodings[i];
        std::string line = std::string(e.canonical) + ":";
        for (const char* alias : e.aliases)
            if (alias != nullptr) line += std::string(line.back() == ':' ? " " : ", ") + alias;
        EXPECT_EQ(names[i], line);
    }
}

TEST_F(IcvconvTest, HelpAndVersionGoToStandardOutput) {
    struct case_row {
        std::vector<std::string> arguments;
        std::string output_start;
    };
    const case_row rows[] = {
        {{"--help"}, "Usage: icvconv [-f FROM] [-t TO] [-o OUTFILE] [-s] [-c] [POLICY...] [FILE...]\n"},
        {{"--help", "-f", "UCS-2LE"}, "Usage: icvconv"},
        {{"--version"}, "icvconv (icv) "},
        {{"-V"}, "icvconv (icv) "},
        {{"-?"}, "Usage: icvconv [-f FROM] [-t TO] [-o OUTFILE] [-s] [-c] [POLICY...] [FILE...]\n"},
        {{"--verbose", "-s?"}, "Usage: icvconv [-f FROM] [-t TO]"},
        {{"--verbose", "-?s"}, "Usage: icvconv [-f FROM] [-t TO]"},
        {{"--he"}, "Usage: icvconv [-f FROM] [-t TO]"},
        {{"--usage"}, "Usage: icvconv [-cslV?] [-f FROM] [-t TO] [-o OUTFILE] [--from-code=FROM]\n"},
        {{"--us", "-f", "UCS-2LE"}, "Usage: icvconv [-cslV?]"},
    };
    for (const case_row& row : rows) {
        SCOPED_TRACE(row.arguments.front());
        const process_result result = icvconv(row.arguments);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.standard_error, "");
        EXPECT_EQ(result.standard_output.substr(0, row.output_start.size()), row.output_start);
    }
}

// ------------------------------------------------------------------------------------------
// The policy options on one file that holds every kind of trouble: an unpaired surrogate, a
// character ISO-2022-KR lacks (U+00E9), Korean text, and hexadecimal text of both kinds.

const std::string trouble_text = ucs2le(u"A") + ucs2le(u"\xD800") +
                                 ucs2le(u"B\u00E9\uAC00 IL--41 NI--e9\n");
const std::string korean_ga = "\x1B$)C\x0E\x30\x21\x0F";  // U+AC00, shifted back in

struct policy_option_case {
    const char* name;
    std::vector<std::string> options;
    std::string expected_output;
    int exit_status;
    std::string expected_error;  // "{file}" stands for the input's path
};

void PrintTo(const policy_option_case& c, std::ostream* os) { *os << c.name; }

std::string warning(const char* outcome) {
    return "icvconv: warning: 1 character could not be represented in ISO-2022-KR and was " +
           std::string(outcome) + "\n";
}

class PolicyOptions : public IcvconvTest,
                      public ::testing::WithParamInterface<policy_option_case> {};

TEST_P(PolicyOptions, HandleEachKindOfTrouble) {
    const policy_option_case& c = GetParam();
    const std::string in = write_file("trouble.ucs2", trouble_text);
    std::vector<std::string> arguments = {"-f", "UCS-2LE", "-t", "ISO-2022-KR"};
    if (!c.options.empty() && c.options[0].rfind("-t", 0) == 0) arguments.resize(2);
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(in);
    const process_result result = icvconv(arguments);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.standard_output, c.expected_output);
    std::string expected_error = c.expected_error;
    if (const size_t at = expected_error.find("{file}"); at != std::string::npos)
        expected_error.replace(at, 6, in);
    EXPECT_EQ(result.standard_error, expected_error);
}

const std::string replaced = warning("replaced by \"?\"");
const std::string tail = korean_ga + " IL--41 NI--e9\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, PolicyOptions,
    ::testing::Values(
        policy_option_case{"StopIsTheDefault", {}, "A", 1,
                           "icvconv: cannot convert: illegal input at byte 2 of {file}\n"},
        policy_option_case{"StopNamed", {"--illegal=stop"}, "A", 1,
                           "icvconv: cannot convert: illegal input at byte 2 of {file}\n"},
        policy_option_case{"DropEverything", {"-c"}, "AB" + tail, 0, warning("left out")},
        policy_option_case{"IgnoreSuffix", {"-t", "ISO-2022-KR//IGNORE"}, "AB" + tail, 0,
                           warning("left out")},
        policy_option_case{"IllegalDiscarded", {"--illegal=discard"}, "AB?" + tail, 0, replaced},
        policy_option_case{"IllegalReplaced", {"--illegal=replace"}, "A?B?" + tail, 0, replaced},
        policy_option_case{"IllegalAsHex", {"--illegal", "hex"}, "AIL--00IL--D8B?" + tail, 0,
                           replaced},
        policy_option_case{"UnmappableAsHex", {"--illegal=discard", "--unmappable=hex"},
                           "ABNI--E9NI--00" + tail, 0, warning("written as hexadecimal text")},
        policy_option_case{"UnmappableDiscarded", {"--illegal=replace", "--unmappable=discard"},
                           "A?B" + tail, 0, warning("left out")},
        policy_option_case{"UnmappableReplacedNamed", {"--illegal=discard", "--unmappable=replace"},
                           "AB?" + tail, 0, replaced},
        policy_option_case{"UnmappableEscapedAsInC", {"--illegal=discard", "--unmappable=escape=c"},
                           "AB\\u00E9" + tail, 0, warning("written in the form \\uXXXX")},
        policy_option_case{"UnmappableEscapedAsInJava",
                           {"--illegal=discard", "--unmappable=escape=java"}, "AB\\u00E9" + tail,
                           0, warning("written in the form \\uXXXX")},
        policy_option_case{"UnmappableEscapedAsInXml",
                           {"--illegal=replace", "--unmappable=escape=xml"}, "A?B&#x00E9;" + tail,
                           0, warning("written in the form &#xXXXX;")},
        policy_option_case{"EscapeOverridesTheTranslitSuffix",
                           {"-t", "ISO-2022-KR//TRANSLIT", "-c", "--unmappable=escape=xml"},
                           "AB&#x00E9;" + tail, 0, warning("written in the form &#xXXXX;")},
        policy_option_case{"LaterOptionWins", {"-c", "--unmappable=hex"}, "ABNI--E9NI--00" + tail,
                           0, warning("written as hexadecimal text")},
        policy_option_case{"OptionOverridesSuffix",
                           {"-t", "ISO-2022-KR//IGNORE", "--unmappable=replace"}, "AB?" + tail, 0,
                           replaced},
        policy_option_case{"RestoreIllegalHex", {"-c", "--restore-hex=illegal"},
                           "AB" + korean_ga + " A NI--e9\n", 0, warning("left out")},
        policy_option_case{"RestoreUnmappableHex", {"-c", "--restore-hex=unmappable"},
                           "AB" + korean_ga + " IL--41 \xE9\n", 0, warning("left out")},
        policy_option_case{"RestoreBoth", {"-c", "--restore-hex=both"},
                           "AB" + korean_ga + " A \xE9\n", 0, warning("left out")},
        policy_option_case{"BadIllegalValue", {"--illegal=skip"}, "", 2,
                           "icvconv: invalid --illegal 'skip' (stop, discard, replace or hex)\n"
                           "Try 'icvconv --help' for more information.\n"},
        policy_option_case{"BadUnmappableValue", {"--unmappable="}, "", 2,
                           "icvconv: invalid --unmappable '' " UNMAPPABLE_VALUES "\n" HINT},
        policy_option_case{"BadEscapeForm", {"--unmappable=escape=html"}, "", 2,
                           "icvconv: invalid --unmappable 'escape=html' " UNMAPPABLE_VALUES "\n" HINT},
        policy_option_case{"EscapeWithoutAForm", {"--unmappable=escape"}, "", 2,
                           "icvconv: invalid --unmappable 'escape' " UNMAPPABLE_VALUES "\n" HINT},
        policy_option_case{"BadRestoreValue", {"--restore-hex=all"}, "", 2,
                           "icvconv: invalid --restore-hex 'all' (illegal, unmappable or both)\n"
                           "Try 'icvconv --help' for more information.\n"}),
    [](const ::testing::TestParamInfo<policy_option_case>& info) { return info.param.name; });

// ------------------------------------------------------------------------------------------

// ISO-2022-KR read by the tool, as other decoders read it: a stream may end on a designator,
// and a designator while shifted out leaves the bytes after it double-byte.
TEST_F(IcvconvTest, ReadsIso2022KrDesignatorsAsOtherDecodersDo) {
    const struct {
        const char* name;
        std::string input;
        std::string expected;  // UCS-2LE
    } cases[] = {
        {"EndsOnADesignator", "abc\n\x1b$)C", ucs2le(u"abc\n")},
        {"DesignatorWhileShiftedOut", "\x1b$)C\x0e\x30\x21\x1b$)C<script>\x0f\n",
         ucs2le(u"\uAC00\uC20D\u8A0A\u6631\u7A7F\n")},
    };
    for (const auto& c : cases) {
        const process_result result =
            icvconv({"-f", "ISO-2022-KR", "-t", "UCS-2LE"}, write_file(c.name, c.input));
        EXPECT_EQ(result.exit_status, 0) << c.name << ": " << result.standard_error;
        EXPECT_TRUE(result.standard_output == c.expected) << c.name;
        EXPECT_EQ(result.standard_error, "") << c.name;
    }
}

// --unmappable=stop: the conversion stops before the first character ISO-2022-KR lacks, with
// exit status 1 and a message naming it, its byte offset and its file; what came before is
// written exactly as a conversion of that text alone would write it.

struct stop_case {
    const char* name;
    std::vector<std::string> files;  // contents, converted in order
    std::vector<std::string> options;
    size_t feed_chunk;        // not 0: the single file through a pipe in writes of this size
    std::string before;       // the input whose conversion is the output
    std::string expected_output;  // used instead of `before` when not empty
    int exit_status;
    std::string expected_error;  // "{0}", "{1}" stand for the files' paths
};

void PrintTo(const stop_case& c, std::ostream* os) { *os << c.name; }

class StopAtUnmappable : public IcvconvTest, public ::testing::WithParamInterface<stop_case> {};

TEST_P(StopAtUnmappable, WritesWhatCameBeforeAndNamesTheCharacter) {
    const stop_case& c = GetParam();
    process_request request;
    request.program = icvconv_program;
    request.arguments = {"-f", "UCS-2LE", "-t", "ISO-2022-KR"};
    request.arguments.insert(request.arguments.end(), c.options.begin(), c.options.end());
    if (!c.options.empty() && c.options[0] == "-f") request.arguments = c.options;
    if (std::find(c.options.begin(), c.options.end(), "TEST-FROM") != c.options.end())
        request.environment = test_pair_environment();
    std::vector<std::string> paths;
    for (size_t i = 0; i < c.files.size(); ++i)
        paths.push_back(write_file("input" + std::to_string(i), c.files[i]));
    if (c.feed_chunk != 0) {
        request.stdin_data = c.files[0];
        request.feed_chunk = c.feed_chunk;
    } else {
        request.arguments.insert(request.arguments.end(), paths.begin(), paths.end());
    }
    const process_result result = run_process(request);
    EXPECT_EQ(result.exit_status, c.exit_status);
    const std::string expected =
        !c.expected_output.empty() ? c.expected_output : reference_conversion(c.before).output;
    EXPECT_TRUE(result.standard_output == expected)
        << "output " << testing::PrintToString(result.standard_output.substr(0, 80)) << " of "
        << result.standard_output.size() << " bytes, expected " << expected.size();
    std::string expected_error = c.expected_error;
    for (size_t i = 0; i < paths.size(); ++i)
        for (size_t at; (at = expected_error.find("{" + std::to_string(i) + "}")) != std::string::npos;)
            expected_error.replace(at, 3, paths[i]);
    EXPECT_EQ(result.standard_error, expected_error);
}

const std::string stop_long_text = mixed_text(400'001, false);
const std::string lacking_b584 = ucs2le(u"\uB584");

std::string stopped(const std::string& what, size_t offset, const std::string& file) {
    return "icvconv: cannot convert: " + what + " at byte " + std::to_string(offset) + " of " +
           file + " cannot be represented in ISO-2022-KR\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopAtUnmappable,
    ::testing::Values(
        // Stopped while shifted out: the output still ends shifted in, with nothing of the
        // character or what follows.
        stop_case{"AfterKorean", {ucs2le(u"A\uAC00") + lacking_b584 + ucs2le(u"\uAC00B")},
                  {"--unmappable=stop"}, 0, ucs2le(u"A\uAC00"), "", 1,
                  stopped("U+B584", 4, "{0}")},
        stop_case{"First", {lacking_b584 + ucs2le(u"A")}, {"--unmappable=stop"}, 0, "",
                  std::string(), 1, stopped("U+B584", 0, "{0}")},
        stop_case{"FarIntoTheInput", {stop_long_text + ucs2le(u"\u00E9") + stop_long_text},
                  {"--unmappable=stop"}, 0, stop_long_text, "", 1,
                  stopped("U+00E9", stop_long_text.size(), "{0}")},
        stop_case{"ThroughAPipeInSmallWrites", {ucs2le(u"\uAC00\uB098 text") + lacking_b584},
                  {"--unmappable=stop"}, 3, ucs2le(u"\uAC00\uB098 text"), "", 1,
                  stopped("U+B584", 14, "standard input")},
        stop_case{"InTheSecondFile", {ucs2le(u"\uAC00"), ucs2le(u"AB\u00E9")},
                  {"--unmappable=stop"}, 0, ucs2le(u"\uAC00AB"), "", 1,
                  stopped("U+00E9", 4, "{1}")},
        stop_case{"NothingLacking", {ucs2le(u"A\uAC00B")}, {"--unmappable=stop"}, 0,
                  ucs2le(u"A\uAC00B"), "", 0, ""},
        stop_case{"IllegalInputFirst", {ucs2le(u"A") + unpaired_surrogate + lacking_b584},
                  {"--unmappable=stop"}, 0, ucs2le(u"A"), "", 1,
                  "icvconv: cannot convert: illegal input at byte 2 of {0}\n"},
        stop_case{"IllegalInputReplacedBefore", {ucs2le(u"A") + unpaired_surrogate + lacking_b584},
                  {"--illegal=replace", "--unmappable=stop"}, 0, "", "A?", 1,
                  stopped("U+B584", 4, "{0}")},
        stop_case{"LaterOptionWins", {ucs2le(u"A") + lacking_b584 + ucs2le(u"B")},
                  {"--unmappable=stop", "-c"}, 0, "", "AB", 0,
                  "icvconv: warning: 1 character could not be represented in ISO-2022-KR and "
                  "was left out\n"},
        stop_case{"UnknownSourceShowsTheBytes",
                  {ucs2le(u"A") + lacking_b584},
                  {"-f", "TEST-FROM", "-t", "TEST-TO", "--unmappable=stop"}, 0, "", "A", 1,
                  "icvconv: cannot convert: bytes 84 B5 at byte 2 of {0} cannot be represented "
                  "in TEST-TO\n"}),
    [](const ::testing::TestParamInfo<stop_case>& info) { return info.param.name; });

// ------------------------------------------------------------------------------------------
// Transliteration asked for where the module has no library: one warning that names the path
// looked for, whatever the number of inputs; none when the library serves or -s is given. The
// build's own modules serve with the library built beside them, installed or not.

TEST_F(IcvconvTest, TransliterationWithoutTheLibraryIsSaidOnce) {
    if (access(ICV_TRANSLIT_LIBRARY, F_OK) == 0)
        GTEST_SKIP() << ICV_TRANSLIT_LIBRARY << " is installed on this machine";
    const std::string in = write_file("in.ucs2", ucs2le(u"\u00E9A"));
    const std::string missing =
        "icvconv: warning: the transliteration library " ICV_TRANSLIT_LIBRARY
        " cannot be used (cannot open shared object file: No such file or directory); "
        "characters that ISO-2022-KR lacks become \"?\"\n";
    const auto count = [](int characters) {
        return "icvconv: warning: " + std::to_string(characters) +
               (characters == 1 ? " character" : " characters") +
               " could not be represented in ISO-2022-KR and " +
               (characters == 1 ? "was" : "were") + " transliterated or replaced by \"?\"\n";
    };
    const std::string modules_without_entry =
        icv_test::variant_directory("with_library_without_entry");
    const std::string modules_with_library =
        icv_test::variant_directory(icv_test::with_translit);
    const std::string modules_without_library = icv_test::variant_directory("without_library");
    struct case_row {
        const char* name;
        std::vector<std::string> arguments;
        std::string module_path;  // ICV_MODULE_PATH, or empty for the build's modules
        std::string expected_output;
        std::string expected_error;
    };
    const case_row rows[] = {
        {"Option", {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "--unmappable=translit", in},
         modules_without_library, "?A", missing + count(1)},
        {"Suffix", {"-f", "UCS-2LE", "-t", "ISO-2022-KR//TRANSLIT", in, in},
         modules_without_library, "?A?A", missing + count(2)},
        // That module loads a library of its own, which lacks the entry: the build's path is
        // the one named.
        {"LibraryWithoutTheEntry",
         {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "--unmappable=translit", in},
         modules_without_entry, "?A", missing + count(1)},
        {"LibraryFound", {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "--unmappable=translit", in},
         modules_with_library, "eA", count(1)},
        {"BuildsOwnLibrary",
         {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "--unmappable=translit", in}, "", "eA", count(1)},
        {"Silent", {"-s", "-f", "UCS-2LE", "-t", "ISO-2022-KR", "--unmappable=translit", in},
         modules_without_library, "?A", ""},
        {"OtherPolicy",
         {"-f", "UCS-2LE", "-t", "ISO-2022-KR//TRANSLIT", "--unmappable=replace", in},
         modules_without_library, "?A",
         "icvconv: warning: 1 character could not be represented in ISO-2022-KR and was "
         "replaced by \"?\"\n"},
    };
    for (const case_row& row : rows) {
        SCOPED_TRACE(row.name);
        process_request request;
        request.program = icvconv_program;
        request.arguments = row.arguments;
        if (!row.module_path.empty()) request.environment = {{"ICV_MODULE_PATH", row.module_path}};
        const process_result result = run_process(request);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.standard_output, row.expected_output);
        EXPECT_EQ(result.standard_error, row.expected_error);
    }
}

// ------------------------------------------------------------------------------------------
// --report: one line for every character that did not come out as itself, as the module
// decided it; --verbose shows the first ten.

// Line 1 is whole; line 2 holds three characters ISO-2022-KR lacks; line 3 starts with an
// unpaired surrogate.
const std::string report_text = ucs2le(u"Line one \uAC00\n\u00E9t\u00E9 \uB584 x\n") +
                                ucs2le(u"\xD800") + ucs2le(u"ok\n");

std::string lines_about(const std::string& file, const std::vector<std::string>& fates) {
    const char* where[] = {":2:1: byte 22: U+00E9 \"\u00E9\" ", ":2:3: byte 26: U+00E9 \"\u00E9\" ",
                           ":2:5: byte 30: U+B584 \"\uB584\" ", ":3:1: byte 38: illegal bytes 00 D8 "};
    std::string text;
    for (size_t i = 0; i < fates.size(); ++i)
        if (!fates[i].empty()) text += file + where[i] + fates[i] + "\n";
    return text;
}

struct report_case {
    const char* name;
    std::vector<std::string> options;  // "{report}" stands for the report file
    bool with_library;                 // the module built against this build's library
    int exit_status;
    std::string expected_report;       // the file's contents; "{in}" stands for the input
    std::string expected_error;        // the same placeholders
    std::string expected_output;
};

void PrintTo(const report_case& c, std::ostream* os) { *os << c.name; }

class Report : public IcvconvTest, public ::testing::WithParamInterface<report_case> {};

TEST_P(Report, NamesEveryCharacterThatDidNotComeOutAsItself) {
    const report_case& c = GetParam();
    const std::string in = write_file("in.ucs2", report_text);
    const std::string report = scratch_path("report.txt");
    const auto substitute = [&](std::string text) {
        for (const auto& [placeholder, value] :
             {std::pair<std::string, std::string>{"{in}", in}, {"{report}", report}})
            for (size_t at; (at = text.find(placeholder)) != std::string::npos;)
                text.replace(at, placeholder.size(), value);
        return text;
    };
    process_request request;
    request.program = icvconv_program;
    request.arguments = {"-f", "UCS-2LE", "-t", "ISO-2022-KR"};
    for (const std::string& option : c.options) request.arguments.push_back(substitute(option));
    request.arguments.push_back(in);
    if (c.with_library)
        request.environment = {
            {"ICV_MODULE_PATH", icv_test::variant_directory(icv_test::with_translit)}};
    const process_result result = run_process(request);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.standard_error, substitute(c.expected_error));
    EXPECT_EQ(result.standard_output, c.expected_output);
    // The file is written only by a run that succeeds.
    if (c.exit_status == 0 &&
        std::find(c.options.begin(), c.options.end(), "--report={report}") != c.options.end()) {
        ASSERT_TRUE(fs::exists(report));
        EXPECT_EQ(read_file(report), substitute(c.expected_report));
    } else {
        EXPECT_FALSE(fs::exists(report));
    }
}

const std::string lines_one_two = "Line one " + korean_ga + "\n";
const std::string three_replaced =
    "icvconv: warning: 3 characters could not be represented in ISO-2022-KR and were replaced "
    "by \"?\"\n";
const std::string replaced_q = "replaced by \"?\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, Report,
    ::testing::Values(
        report_case{"DefaultPolicies", {"--report=-"}, false, 1, "",
                    lines_about("{in}", {replaced_q, replaced_q, replaced_q}) +
                        "{in}:3:1: byte 38: illegal bytes 00 D8: the conversion stopped here\n"
                        "icvconv: cannot convert: illegal input at byte 38 of {in}\n" +
                        three_replaced,
                    lines_one_two + "?t? ? x\n"},
        report_case{"FailedRunWritesNoFile", {"--report={report}"}, false, 1, "",
                    "icvconv: cannot convert: illegal input at byte 38 of {in}\n"
                    "icvconv: report file {report} left as it was, since the conversion "
                    "failed\n" +
                        three_replaced,
                    lines_one_two + "?t? ? x\n"},
        report_case{"ToStandardError", {"--illegal=replace", "--report=-"}, false, 0, "",
                    lines_about("{in}", {replaced_q, replaced_q, replaced_q, replaced_q}) +
                        three_replaced,
                    lines_one_two + "?t? ? x\n?ok\n"},
        report_case{"HexadecimalText", {"--illegal=hex", "--unmappable=hex", "--report={report}"},
                    false, 0,
                    lines_about("{in}", {"written as \"NI--E9NI--00\"", "written as \"NI--E9NI--00\"",
                                         "written as \"NI--84NI--B5\"",
                                         "written as \"IL--00IL--D8\""}),
                    "icvconv: warning: 3 characters could not be represented in ISO-2022-KR and "
                    "were written as hexadecimal text\n",
                    lines_one_two + "NI--E9NI--00tNI--E9NI--00 NI--84NI--B5 x\nIL--00IL--D8ok\n"},
        report_case{"Dropped", {"-c", "--report={report}"}, false, 0,
                    lines_about("{in}", {"dropped", "dropped", "dropped", "dropped"}),
                    "icvconv: warning: 3 characters could not be represented in ISO-2022-KR and "
                    "were left out\n",
                    lines_one_two + "t  x\nok\n"},
        report_case{"Transliterated", {"--illegal=discard", "--unmappable=translit",
                                       "--report={report}"},
                    true, 0,
                    lines_about("{in}", {"transliterated to \"e\"", "transliterated to \"e\"",
                                         "transliterated to \"\u3164\u3138\u3152\u3164\"",
                                         "dropped"}),
                    "icvconv: warning: 3 characters could not be represented in ISO-2022-KR and "
                    "were transliterated or replaced by \"?\"\n",
                    lines_one_two + "ete " + icv_test::bytes("0E 24 54 24 28 24 42 24 54 0F") +
                        " x\nok\n"},
        report_case{"StopAtTheFirst", {"--unmappable=stop", "--report=-"}, false, 1, "",
                    "{in}:2:1: byte 22: U+00E9 \"\u00E9\": the conversion stopped here\n"
                    "icvconv: cannot convert: U+00E9 at byte 22 of {in} cannot be represented in "
                    "ISO-2022-KR\n",
                    lines_one_two},
        report_case{"VerboseShowsThem", {"--illegal=replace", "--verbose"}, false, 0, "",
                    "icvconv: {in}:\n" +
                        [] {
                            std::string notes;
                            const std::string lines = lines_about(
                                "{in}", {replaced_q, replaced_q, replaced_q, replaced_q});
                            for (size_t start = 0, end; (end = lines.find('\n', start)) !=
                                                        std::string::npos;
                                 start = end + 1)
                                notes += "icvconv: " + lines.substr(start, end - start + 1);
                            return notes;
                        }() + three_replaced,
                    lines_one_two + "?t? ? x\n?ok\n"}),
    [](const ::testing::TestParamInfo<report_case>& info) { return info.param.name; });

// Far into a large input, through a pipe in small writes, from a source the tool does not
// know, with more than ten, with nothing lost, and into a file that cannot be written.
TEST_F(IcvconvTest, ReportAcrossBlocksPipesAndSources) {
    std::u16string text;
    for (int line = 0; line < 60'000; ++line) text += u"Korean \uD55C\uAD6D\uC5B4 text\n";
    const size_t lines_before = 60'000;
    text += u"ab\u00E9\n";
    for (int i = 0; i < 11; ++i) text += u"\u0E01";
    const std::string input = ucs2le(text);
    const std::string in = write_file("large.ucs2", input);
    const size_t e_acute_at = (text.size() - 13) * 2;  // "é" is 13 units from the end

    std::string expected_lines = in + ":" + std::to_string(lines_before + 1) + ":3: byte " +
                                 std::to_string(e_acute_at) + ": U+00E9 \"\u00E9\" replaced by \"?\"\n";
    for (int i = 0; i < 11; ++i)
        expected_lines += in + ":" + std::to_string(lines_before + 2) + ":" + std::to_string(i + 1) +
                          ": byte " + std::to_string(e_acute_at + 4 + 2 * i) +
                          ": U+0E01 \"\u0E01\" replaced by \"?\"\n";
    const std::string twelve_replaced =
        "icvconv: warning: 12 characters could not be represented in ISO-2022-KR and were "
        "replaced by \"?\"\n";

    const process_result from_file = icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR",
                                              "--report=-", in});
    EXPECT_EQ(from_file.exit_status, 0);
    EXPECT_EQ(from_file.standard_error, expected_lines + twelve_replaced);
    EXPECT_TRUE(from_file.standard_output == reference_conversion(input).output);

    process_request piped;
    piped.program = icvconv_program;
    piped.arguments = {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "--report=-"};
    piped.stdin_data = input.substr(input.size() - 200'000);
    piped.feed_chunk = 7;
    const process_result from_pipe = run_process(piped);
    EXPECT_EQ(from_pipe.exit_status, 0);
    EXPECT_NE(from_pipe.standard_error.find("standard input:"), std::string::npos);
    size_t piped_lines = std::count(from_pipe.standard_error.begin(),
                                    from_pipe.standard_error.end(), '\n');
    EXPECT_EQ(piped_lines, 13u) << from_pipe.standard_error;

    // --verbose: ten of the twelve, then how many more.
    const process_result verbose =
        icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", "--verbose", in});
    std::string expected_notes = "icvconv: " + in + ":\n";
    size_t start = 0;
    for (int i = 0; i < 10; ++i) {
        const size_t end = expected_lines.find('\n', start);
        expected_notes += "icvconv: " + expected_lines.substr(start, end - start + 1);
        start = end + 1;
    }
    expected_notes += "icvconv: ... 2 more not shown (--report=FILE lists them all)\n";
    EXPECT_EQ(verbose.standard_error, expected_notes + twelve_replaced);

    // A pair the framework does not describe: the input's bytes, and the output's bytes, since
    // no conversion from TEST-TO reads them back; the line feed is the one the module takes
    // whole (0A 00), and the column counts the characters it reads.
    process_request unknown;
    unknown.program = icvconv_program;
    unknown.arguments = {"-f", "TEST-FROM", "-t", "TEST-TO", "--report=-",
                         write_file("short.ucs2", ucs2le(u"a\nb\u00E9"))};
    unknown.environment = test_pair_environment();
    const process_result unknown_source = run_process(unknown);
    EXPECT_EQ(unknown_source.standard_error,
              scratch_path("short.ucs2") + ":2:2: byte 6: bytes E9 00 written as bytes 3F\n"
              "icvconv: warning: 2 input bytes could not be represented in TEST-TO and were "
              "replaced by \"?\"\n");

    // Nothing lost: an empty report.
    const std::string clean = write_file("clean.ucs2", ucs2le(u"a\uAC00"));
    const process_result nothing =
        icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", "--report=" + scratch_path("r.txt"), clean});
    EXPECT_EQ(nothing.exit_status, 0);
    EXPECT_EQ(nothing.standard_error, "");
    EXPECT_TRUE(fs::exists(scratch_path("r.txt")));
    EXPECT_EQ(read_file(scratch_path("r.txt")), "");

    const process_result unwritable = icvconv(
        {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "--report=" + scratch_path("no/such/r"), clean});
    EXPECT_EQ(unwritable.exit_status, 2);
    EXPECT_EQ(unwritable.standard_error, "icvconv: cannot open " + scratch_path("no/such/r") +
                                             ": " + std::strerror(ENOENT) + "\n");
    EXPECT_EQ(unwritable.standard_output, "");
}

// The report changes no byte of the output and misses nothing: megabytes of text with
// characters the target lacks and illegal input among them, under every illegal policy that
// goes on, with the report and without.
TEST_F(IcvconvTest, ReportChangesNoOutputByteAndMissesNothing) {
    std::string input = mixed_text(600'001, true);
    size_t illegal = 0;
    for (size_t at = 14'002; at < input.size(); at += 14'002, ++illegal)
        input.insert(at, unpaired_surrogate);
    const std::string in = write_file("mixed.ucs2", input);
    const std::string report = scratch_path("report.txt");
    for (const char* policy : {"--illegal=replace", "--illegal=discard", "--illegal=hex"}) {
        SCOPED_TRACE(policy);
        const process_result plain =
            icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", policy, in});
        const process_result reported = icvconv(
            {"-f", "UCS-2LE", "-t", "ISO-2022-KR", policy, "--report=" + report, in});
        EXPECT_EQ(plain.exit_status, 0);
        EXPECT_EQ(reported.exit_status, 0);
        EXPECT_TRUE(plain.standard_output == reported.standard_output)
            << "the report changed the output";
        EXPECT_EQ(plain.standard_error, reported.standard_error);
        // "icvconv: warning: N characters ..." gives the module's count.
        const size_t lost = std::stoul(plain.standard_error.substr(std::strlen("icvconv: warning: ")));
        ASSERT_GT(lost, 100u);
        const std::string lines = read_file(report);
        EXPECT_EQ(static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n')), lost + illegal);
        size_t illegal_lines = 0;
        for (size_t at = 0; (at = lines.find(": illegal bytes 00 DC ", at)) != std::string::npos;
             ++at)
            ++illegal_lines;
        EXPECT_EQ(illegal_lines, illegal);
    }
}

// Illegal input ends the conversion; the characters the target lacked before it are still
// counted, also those converted by the very call that met the illegal input.
TEST_F(IcvconvTest, CountBeforeIllegalInputIsKept) {
    const std::string long_text = mixed_text(200'001, true);
    struct case_row {
        const char* name;
        std::string before;  // the text before the unpaired surrogate
    };
    const case_row rows[] = {
        {"InTheSameCall", ucs2le(u"\u00E9")},
        {"NoneLacking", ucs2le(u"A\uAC00")},
        {"ManyCallsBefore", long_text},
    };
    for (const case_row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string in = write_file("in.ucs2", row.before + unpaired_surrogate + ucs2le(u"A"));
        const reference_result reference = reference_conversion(row.before);
        const process_result result = icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", in});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_TRUE(result.standard_output == reference.output);
        std::string expected = error_line("cannot convert: illegal input at byte " +
                                          std::to_string(row.before.size()) + " of " + in);
        if (reference.non_identical_bytes > 0)
            expected += unmappable_warning(reference.non_identical_bytes / 2);
        EXPECT_EQ(result.standard_error, expected);
    }
}

// ------------------------------------------------------------------------------------------
// Where icvconv says the input was refused. The source reader takes designators and shift bytes
// together with the character after them, and the conversion stops its input pointer at the
// start of that unit; the message, and the report, name the byte that was refused (as the C
// library's iconv and ICU's uconv do: position 8 for the first case below), adding where the
// sequence that holds it begins when that is earlier.

std::string with_path(std::string text, const std::string& path) {
    const std::string placeholder = "{in}";
    for (size_t at; (at = text.find(placeholder)) != std::string::npos;)
        text.replace(at, placeholder.size(), path);
    return text;
}

// A stretch far into the stream is converted again on a second descriptor, which must read the
// stream as it began: with the mark FF FE, UTF-16 is little-endian to the end. The syllable
// U+AC02, which ISO-2022-KR lacks, comes after the tool's first 64 KiB block.
TEST_F(IcvconvTest, ReportReadsALateStretchInTheStreamsByteOrder) {
    const struct {
        const char* name;
        std::string mark;
        std::string a;         // "a" in the byte order
        std::string syllable;  // U+AC02
        const char* line;      // "{in}" stands for the input's path
    } cases[] = {
        {"LittleEndianByItsMark", icv_test::bytes("FF FE"), icv_test::bytes("61 00"),
         icv_test::bytes("02 AC"), "{in}:1:70001: byte 140002: bytes 02 AC replaced by \"?\"\n"},
        {"BigEndianWithoutAMark", "", icv_test::bytes("00 61"), icv_test::bytes("AC 02"),
         "{in}:1:70001: byte 140000: bytes AC 02 replaced by \"?\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input = c.mark;
        for (int i = 0; i < 70'000; ++i) input += c.a;
        input += c.syllable;
        const std::string in = write_file("late.utf16", input);
        const process_result result =
            icvconv({"-f", "UTF-16", "-t", "ISO-2022-KR", "--report=-", in});
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.standard_error,
                  with_path(c.line, in) +
                      "icvconv: warning: 1 character could not be represented in ISO-2022-KR "
                      "and was replaced by \"?\"\n");
        EXPECT_TRUE(result.standard_output == std::string(70'000, 'a') + "?");
    }
}

// The tool reads 64 KiB at a time: a designator after this begins in the first block and ends
// in the second.
const std::string long_ascii(65'534, 'a');

// ISO-2022-KR input converted to UCS-2LE, once as it is and once with --report=-: the same
// exit status, message and output both times, and the report's line before the message.
TEST_F(IcvconvTest, MessageAndReportNameTheRefusedByte) {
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
         "{in}:2:1: byte 8: illegal bytes B0: the conversion stopped here\n"},
        {"AfterDesignatorsAndShifts", "ab\x1b$)C\x1b$)C\x0e\x0e\x1b$)C\x0f\x80z", {}, 1,
         "icvconv: cannot convert: illegal input at byte 17 of {in}\n", ucs2le(u"ab"),
         "{in}:1:3: byte 17: illegal bytes 80: the conversion stopped here\n"},
        {"AfterShiftingIn", "ab\x0e\x30\x21\x0f\x80", {}, 1,
         "icvconv: cannot convert: illegal input at byte 6 of {in}\n", ucs2le(u"ab\uAC00"),
         "{in}:1:4: byte 6: illegal bytes 80: the conversion stopped here\n"},
        {"SecondByteOfAPair", "ab\x1b$)C\x0e\x30\x0a", {}, 1,
         "icvconv: cannot convert: illegal input at byte 8 of {in} (in the sequence that begins "
         "at byte 7)\n",
         ucs2le(u"ab"),
         "{in}:1:3: byte 8: illegal bytes 0A (in the sequence 30 0A that begins at byte 7): the "
         "conversion stopped here\n"},
        {"BrokenDesignator", "ab\x1b$X", {}, 1,
         "icvconv: cannot convert: illegal input at byte 4 of {in} (in the sequence that begins "
         "at byte 2)\n",
         ucs2le(u"ab"),
         "{in}:1:4: byte 4: illegal bytes 58 (in the sequence 1B 24 58 that begins at byte 2): "
         "the conversion stopped here\n"},
        {"OneByteOnItsOwn", "a\x80", {}, 1,
         "icvconv: cannot convert: illegal input at byte 1 of {in}\n", ucs2le(u"a"),
         "{in}:1:2: byte 1: illegal bytes 80: the conversion stopped here\n"},
        {"CutAfterADesignator", "ab\x1b$)C\x0e\x30", {}, 1,
         "icvconv: cannot convert: incomplete character at byte 7 of {in}\n", ucs2le(u"ab"),
         "{in}:1:3: byte 7: incomplete character, bytes 30: the conversion stopped here\n"},
        {"CutDesignator", "ab\x1b$)C\x0e\x30\x21\x1b$", {}, 1,
         "icvconv: cannot convert: incomplete character at byte 9 of {in}\n",
         ucs2le(u"ab\uAC00"),
         "{in}:1:4: byte 9: incomplete character, bytes 1B 24: the conversion stopped here\n"},
        {"DesignatorAcrossTwoBlocks", long_ascii + "\x1b$)C\xB0", {}, 1,
         "icvconv: cannot convert: illegal input at byte 65538 of {in}\n",
         ucs2le(std::u16string(long_ascii.begin(), long_ascii.end())),
         "{in}:1:65535: byte 65538: illegal bytes B0: the conversion stopped here\n"},
        {"StoppingAtLossToo", "abc\n\x1b$)C\xB0\xA1\n", {"--unmappable=stop"}, 1,
         "icvconv: cannot convert: illegal input at byte 8 of {in}\n", ucs2le(u"abc\n"),
         "{in}:2:1: byte 8: illegal bytes B0: the conversion stopped here\n"},
        // Under a policy that goes on, the designator is no illegal input of its own.
        {"Replaced", "abc\n\x1b$)C\xB0\xA1\n", {"--illegal=replace"}, 0, "",
         ucs2le(u"abc\n??\n"),
         "{in}:2:1: byte 8: illegal bytes B0 replaced by \"?\"\n"
         "{in}:2:2: byte 9: illegal bytes A1 replaced by \"?\"\n"},
        {"Dropped", "abc\n\x1b$)C\xB0\xA1\n", {"--illegal=discard"}, 0, "", ucs2le(u"abc\n\n"),
         "{in}:2:1: byte 8: illegal bytes B0 dropped\n"
         "{in}:2:2: byte 9: illegal bytes A1 dropped\n"},
        {"HexadecimalText", "abc\n\x1b$)C\xB0\xA1\n", {"--illegal=hex"}, 0, "",
         ucs2le(u"abc\nIL--1BIL--24IL--29IL--43IL--B0IL--A1\n"),
         "{in}:2:1: byte 8: illegal bytes B0 written as \"IL--1BIL--24IL--29IL--43IL--B0\"\n"
         "{in}:2:2: byte 9: illegal bytes A1 written as \"IL--A1\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = write_file("in", c.input);
        std::vector<std::string> arguments{"-f", "ISO-2022-KR", "-t", "UCS-2LE"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        for (const bool reported : {false, true}) {
            SCOPED_TRACE(reported ? "with --report" : "without --report");
            std::vector<std::string> run = arguments;
            if (reported) run.push_back("--report=-");
            run.push_back(in);
            const process_result result = icvconv(run);
            EXPECT_EQ(result.exit_status, c.exit_status);
            EXPECT_EQ(result.standard_error,
                      (reported ? with_path(c.report, in) : "") + with_path(c.error, in));
            EXPECT_TRUE(result.standard_output == c.output)
                << "output: " << testing::PrintToString(result.standard_output);
        }
    }
}

// Through a pipe in writes of one byte, every read ends inside the unit: the byte named is the
// same.
TEST_F(IcvconvTest, RefusedByteIsTheSameWhenTheUnitArrivesInPieces) {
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
TEST_F(IcvconvTest, RefusedByteCountsFromTheStartOfItsInput) {
    const std::string first = write_file("first", "x\x1b$)C\x0e\x30\x21\x0f\n");
    const std::string second = write_file("second", "ab\x1b$)C\xB0");
    const process_result result =
        icvconv({"-f", "ISO-2022-KR", "-t", "UCS-2LE", first, second});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error,
              "icvconv: cannot convert: illegal input at byte 6 of " + second + "\n");
    EXPECT_TRUE(result.standard_output == ucs2le(u"x\uAC00\nab"));
}

// ------------------------------------------------------------------------------------------
// The names icvconv takes for a codeset, and what it says about a name it does not know: the
// conversion is not supported, which name is unknown, the known name nearest to it, and -l.

const std::string list_hint = "Try 'icvconv -l' for the conversions and names it knows.\n";

std::string not_supported(const std::string& from, const std::string& to) {
    return "icvconv: conversion from " + from + " to " + to + " is not supported\n";
}

TEST_F(IcvconvTest, UnknownCodesetNamesAreNamedWithTheNearestKnownOne) {
    const std::string korean_output = icv_test::bytes("41 1B 24 29 43 0E 30 21 0F");
    const struct {
        const char* name;
        std::vector<std::string> arguments;  // before the input file
        bool test_pair;                      // the module also under TEST-FROM%TEST-TO
        int exit_status;
        std::string error;
        std::string output;  // of the input, UCS-2LE "A\uAC00"
    } cases[] = {
        // The registry's names and aliases, those of the C library's iconv -l, ICU and Python
        // among them, in any case.
        {"CanonicalNames", {"-f", "UCS-2LE", "-t", "ISO2022-KR"}, false, 0, "", korean_output},
        {"NamesInAnyCase", {"-f", "ucs-2le", "-t", "iso-2022-kr"}, false, 0, "", korean_output},
        {"LibraryName", {"-f", "UCS-2LE", "-t", "ISO2022KR"}, false, 0, "", korean_output},
        {"MimeName", {"-f", "UCS-2LE", "-t", "csISO2022KR"}, false, 0, "", korean_output},
        {"PythonName", {"-f", "UCS-2LE", "-t", "iso2022_kr"}, false, 0, "", korean_output},
        {"UcsWithoutHyphen", {"-f", "ucs2le", "-t", "ISO-2022-KR"}, false, 0, "", korean_output},
        {"AliasesOnBothSides", {"-f", "UNICODELITTLE", "-t", "iso2022_kr"}, false, 0, "",
         korean_output},
        // The nearest of all those names, spelled as the registry spells it.
        {"Typo", {"-f", "UCS-2LE", "-t", "ISO2022-KRR"}, false, 2,
         not_supported("UCS-2LE", "ISO2022-KRR") +
             "icvconv: unknown codeset ISO2022-KRR; did you mean ISO2022-KR?\n" + list_hint,
         ""},
        {"TypoOfAnAlias", {"-f", "UCS-2LE", "-t", "ISO2022KRX"}, false, 2,
         not_supported("UCS-2LE", "ISO2022KRX") +
             "icvconv: unknown codeset ISO2022KRX; did you mean ISO2022KR?\n" + list_hint,
         ""},
        {"TypoOfTheHyphenatedName", {"-f", "UCS-2LE", "-t", "ISO-2022-KRR"}, false, 2,
         not_supported("UCS-2LE", "ISO-2022-KRR") +
             "icvconv: unknown codeset ISO-2022-KRR; did you mean ISO-2022-KR?\n" + list_hint,
         ""},
        {"SwappedLetters", {"-f", "UNICODELITTEL", "-t", "ISO-2022-KR"}, false, 2,
         not_supported("UNICODELITTEL", "ISO-2022-KR") +
             "icvconv: unknown codeset UNICODELITTEL; did you mean UNICODELITTLE?\n" + list_hint,
         ""},
        {"TypoWithSuffixes", {"-f", "UCS-2LE", "-t", "ISO2022-KX//TRANSLIT//IGNORE"}, false, 2,
         not_supported("UCS-2LE", "ISO2022-KX//TRANSLIT//IGNORE") +
             "icvconv: unknown codeset ISO2022-KX; did you mean ISO2022-KR?\n" + list_hint,
         ""},
        // Nothing near, and a name no module may have: Trouble above.
        {"BothUnknown", {"-f", "UCS2-LX", "-t", "KLINGON"}, false, 2,
         not_supported("UCS2-LX", "KLINGON") +
             "icvconv: unknown codeset UCS2-LX; did you mean UCS-2LE?\n"
             "icvconv: unknown codeset KLINGON\n" +
             list_hint,
         ""},
        {"TheSameUnknownNameTwice", {"-f", "KLINGON", "-t", "KLINGON"}, false, 2,
         not_supported("KLINGON", "KLINGON") + "icvconv: unknown codeset KLINGON\n" + list_hint,
         ""},
        // Every pair of known names has its module, a codeset with itself too.
        {"KnownNamesOfTheSameCodeset", {"-f", "UCS-2LE", "-t", "UCS-2LE"}, false, 0, "",
         ucs2le(u"A\uAC00")},
        {"NameOfAModuleOutsideTheBuild", {"-f", "TEST-FRM", "-t", "TEST-TO"}, true, 2,
         not_supported("TEST-FRM", "TEST-TO") +
             "icvconv: unknown codeset TEST-FRM; did you mean TEST-FROM?\n" + list_hint,
         ""},
    };
    const std::string in = write_file("in", ucs2le(u"A\uAC00"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        process_request request;
        request.program = icvconv_program;
        request.arguments = c.arguments;
        request.arguments.push_back(in);
        if (c.test_pair) request.environment = test_pair_environment();
        const process_result result = run_process(request);
        EXPECT_EQ(result.exit_status, c.exit_status);
        EXPECT_EQ(result.standard_error, c.error);
        EXPECT_TRUE(result.standard_output == c.output)
            << "output: " << testing::PrintToString(result.standard_output);
    }
}

// A file under the pair's name that is no module: the tool says which file the framework found
// and why the loader refused it, and nothing of unknown names.
TEST_F(IcvconvTest, AModuleThatCannotBeLoadedIsNamedWithTheLoadersReason) {
    const std::string broken = write_file("TEST-FROM%TEST-TO.so", std::string(200, 'x'));
    process_request request;
    request.program = icvconv_program;
    request.arguments = {"-f", "TEST-FROM", "-t", "TEST-TO", write_file("in", "A")};
    request.environment = {{"ICV_MODULE_PATH", scratch_.string()}};
    const process_result result = run_process(request);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.standard_error,
              "icvconv: cannot load the module for the conversion from TEST-FROM to TEST-TO: " +
                  broken + ": invalid ELF header\n");
    EXPECT_EQ(result.standard_output, "");
}

#undef HINT
#undef UNMAPPABLE_VALUES

}  // namespace

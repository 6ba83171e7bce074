// SPDX-License-Identifier: LGPL-2.1-or-later
// icvconv's inputs and the ends of its output, as iconv(1) users expect them, through the real
// tool and modules: each named input is a stream of its own while the output is one stream,
// byte-order marks under --mark, inputs that cannot be read, a reader that goes away, and the
// locale's codeset where -f or -t is left out.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "icv.h"
#include "tests/support/bytes.h"
#include "tests/support/process_runner.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_conversion.h"

namespace {

namespace fs = std::filesystem;
using icv_test::bytes;
using icv_test::hex;
using test_support::process_request;
using test_support::process_result;

const std::string icvconv_program = ICV_BUILD_DIR "/bin/icvconv";

class IcvconvInputs : public ::testing::Test {
protected:
    // A file of the scratch directory holding `contents`; its path.
    std::string file(const std::string& name, const std::string& contents) const {
        const fs::path path = scratch_.path() / name;
        std::ofstream(path, std::ios::binary) << contents;
        return path.string();
    }
    std::string path(const std::string& name) const { return (scratch_.path() / name).string(); }

    static process_result icvconv(std::vector<std::string> arguments) {
        process_request request;
        request.program = icvconv_program;
        request.arguments = std::move(arguments);
        return test_support::run_process(request);
    }

    icv_test::scratch_directory scratch_{"icvconv_inputs"};
};

// ------------------------------------------------------------------------------------------
// Each input is read from its start as a stream of its own; the output goes on as one stream,
// which --mark may begin with a byte-order mark.

struct stream_row {
    const char* name;
    const char* from;
    const char* to;
    std::vector<std::string> options;
    std::vector<std::string> inputs;  // hexadecimal, each a file of its own
    const char* expected;             // hexadecimal
    const char* warning = "";         // on standard error
};

void PrintTo(const stream_row& row, std::ostream* os) { *os << row.name; }

class InputStreams : public IcvconvInputs, public ::testing::WithParamInterface<stream_row> {};

TEST_P(InputStreams, ConvertEachInputFromItsStartIntoOneOutput) {
    const stream_row& row = GetParam();
    std::vector<std::string> arguments = {"-f", row.from, "-t", row.to};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    for (size_t i = 0; i < row.inputs.size(); ++i)
        arguments.push_back(file("input" + std::to_string(i), bytes(row.inputs[i])));
    const process_result result = icvconv(arguments);
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(hex(result.standard_output), hex(bytes(row.expected)));
    EXPECT_EQ(result.standard_error, row.warning);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, InputStreams,
    ::testing::Values(
        // The second file's mark is a mark, not a character ISO-2022-KR lacks.
        stream_row{"EachMarkIsAMark", "UTF-16", "ISO-2022-KR", {}, {"FF FE 41 00", "FF FE 42 00"},
                   "41 42"},
        stream_row{"EachUtf8MarkIsDropped", "UTF-8", "ISO-2022-KR", {},
                   {"EF BB BF 41", "EF BB BF 42"}, "41 42"},
        // Each file's byte order is its own: big-endian without a mark.
        stream_row{"EachInputItsByteOrder", "UTF-16", "ISO-2022-KR", {},
                   {"FF FE 41 00", "00 42", "FF FE 43 00"}, "41 42 43"},
        // The warning counts characters in each input's byte order.
        stream_row{"LossesCountedInEachInputsByteOrder", "UTF-16", "ISO-2022-KR", {},
                   {"FF FE 41 00 E9 00 3D D8 00 DE", "00 E9 D8 3D DE 00 00 42"},
                   "41 3F 3F 3F 3F 42",
                   "icvconv: warning: 4 characters could not be represented in ISO-2022-KR and "
                   "were replaced by \"?\"\n"},
        // A shift state ends with its file: "0!" after it is ASCII.
        stream_row{"ShiftStateEndsWithItsFile", "ISO-2022-KR", "UTF-8", {},
                   {"1B 24 29 43 0E 30 21", "30 21"}, "EA B0 80 30 21"},
        // One output stream: one designator, no shift between the files; one UTF-16 mark.
        stream_row{"OneDesignatorForTheOutput", "UCS-2LE", "ISO-2022-KR", {}, {"00 AC", "01 AC"},
                   "1B 24 29 43 0E 30 21 30 22 0F"},
        stream_row{"OneUtf16MarkForTheOutput", "ISO-2022-KR", "UTF-16", {}, {"41", "42"},
                   "FF FE 41 00 42 00"},
        // Hexadecimal text cut by the end of its file is text.
        stream_row{"NoRestorationAcrossFiles", "UCS-2LE", "ISO-2022-KR", {"--restore-hex=both"},
                   {"4E 00 49 00 2D 00 2D 00", "34 00 31 00"}, "4E 49 2D 2D 34 31"},
        // --mark, where the target takes a mark.
        stream_row{"MarkAddedToUtf8", "ISO-2022-KR", "UTF-8", {"--mark=add"}, {"41"},
                   "EF BB BF 41"},
        stream_row{"MarkAddedToUtf16le", "ISO-2022-KR", "UTF-16LE", {"--mark=add"}, {"41"},
                   "FF FE 41 00"},
        stream_row{"MarkAddedToUcs2be", "ISO-2022-KR", "UCS-2BE", {"--mark=add"}, {"41"},
                   "FE FF 00 41"},
        stream_row{"OneMarkForTwoFiles", "ISO-2022-KR", "UTF-8", {"--mark=add"}, {"41", "42"},
                   "EF BB BF 41 42"},
        stream_row{"NothingToKeep", "ISO-2022-KR", "UTF-8", {"--mark=keep"}, {"41"}, "41"},
        stream_row{"LastMarkOptionWins", "ISO-2022-KR", "UTF-8", {"--mark=add", "--mark=drop"},
                   {"41"}, "41"},
        // UTF-16 writes its own mark, whatever --mark says, and only once.
        stream_row{"Utf16HasItsOwnMark", "ISO-2022-KR", "UTF-16", {"--mark=add"}, {"41"},
                   "FF FE 41 00"},
        stream_row{"Utf16KeepsItsOwnMark", "ISO-2022-KR", "UTF-16", {"--mark=drop"}, {"41"},
                   "FF FE 41 00"},
        // Codesets without U+FEFF take no mark.
        stream_row{"NoMarkInEucKr", "ISO-2022-KR", "EUC-KR", {"--mark=add"}, {"41"}, "41"},
        stream_row{"NoMarkKeptInIso2022kr", "UTF-16LE", "ISO-2022-KR", {"--mark=keep"},
                   {"FF FE 41 00"}, "41"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IcvconvInputs, BadMarkValueIsAUsageError) {
    const process_result result = icvconv({"-f", "UTF-8", "-t", "ISO-2022-KR", "--mark=both"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.standard_error,
              "icvconv: invalid --mark 'both' (drop, keep or add)\n"
              "Try 'icvconv --help' for more information.\n");
}

// ------------------------------------------------------------------------------------------
// An input that cannot be opened or read is reported, the run goes on with the next one, and
// the exit status is 1 at the end; with -o no file is replaced.

struct unreadable_row {
    const char* name;
    std::vector<std::string> inputs;  // "good", "missing", "directory", "bad" (illegal input)
    bool to_file;                     // with -o
    std::string expected_output;      // hexadecimal, on standard output
    std::vector<std::string> errors;  // "{dir}" stands for the inputs' directory
};

void PrintTo(const unreadable_row& row, std::ostream* os) { *os << row.name; }

class UnreadableInputs : public IcvconvInputs,
                         public ::testing::WithParamInterface<unreadable_row> {};

TEST_P(UnreadableInputs, AreReportedAndTheRunGoesOn) {
    const unreadable_row& row = GetParam();
    fs::create_directory(path("directory"));
    file("good", icv_test::ucs2le(u"A\uAC00"));
    file("bad", icv_test::ucs2le(u"B") + bytes("00 D8"));
    std::vector<std::string> arguments = {"-f", "UCS-2LE", "-t", "ISO-2022-KR"};
    if (row.to_file) arguments.insert(arguments.end(), {"-o", path("out")});
    for (const std::string& input : row.inputs) arguments.push_back(path(input));
    std::string expected_error;
    for (std::string line : row.errors) {
        line.replace(line.find("{dir}"), 5, scratch_.path().string());
        expected_error += "icvconv: " + line + "\n";
    }

    const process_result result = icvconv(arguments);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error, expected_error);
    EXPECT_EQ(hex(result.standard_output), hex(bytes(row.expected_output)));
    EXPECT_EQ(fs::exists(path("out")), false) << "-o replaced a file after a failed run";
}

const std::string ga_after_a = "41 1B 24 29 43 0E 30 21";

INSTANTIATE_TEST_SUITE_P(
    Rows, UnreadableInputs,
    ::testing::Values(
        unreadable_row{"Missing", {"missing"}, false, "",
                       {"cannot open {dir}/missing: " + std::string(std::strerror(ENOENT))}},
        unreadable_row{"MissingBetweenGoodOnes", {"good", "missing", "good"}, false,
                       ga_after_a + " 0F 41 0E 30 21 0F",
                       {"cannot open {dir}/missing: " + std::string(std::strerror(ENOENT))}},
        unreadable_row{"DirectoryAndMissing", {"directory", "good", "missing"}, false,
                       ga_after_a + " 0F",
                       {"cannot read {dir}/directory: " + std::string(std::strerror(EISDIR)),
                        "cannot open {dir}/missing: " + std::string(std::strerror(ENOENT))}},
        // Illegal input still stops the run, after what came before it.
        unreadable_row{"MissingThenIllegalInput", {"missing", "bad", "good"}, false, "42",
                       {"cannot open {dir}/missing: " + std::string(std::strerror(ENOENT)),
                        "cannot convert: illegal input at byte 2 of {dir}/bad"}},
        unreadable_row{"NoFileReplaced", {"good", "missing"}, true, "",
                       {"cannot open {dir}/missing: " + std::string(std::strerror(ENOENT))}}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------
// A reader that goes away (icvconv ... | head -1): the tool ends by SIGPIPE without a word, as
// other filters do, unless it was started with SIGPIPE ignored, which asks for the error.

TEST_F(IcvconvInputs, AReaderThatGoesAwayEndsTheToolQuietly) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += icv_test::ucs2le(u"A\uAC00\n");
    const std::string in = file("in.ucs2", text);
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } commands[] = {
        {"conversion", {"-f", "UCS-2LE", "-t", "ISO-2022-KR", in}},
        {"report", {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "--report=" + path("report"), in}},
        {"help", {"--help"}},
        {"list", {"-l"}},
    };
    for (const auto& command : commands) {
        process_request request;
        request.program = icvconv_program;
        request.arguments = command.arguments;
        request.stdout_to_closed_pipe = true;
        const process_result quiet = test_support::run_process(request);
        EXPECT_EQ(quiet.signal, SIGPIPE) << command.name;
        EXPECT_EQ(quiet.standard_error, "") << command.name;

        // The same started with SIGPIPE ignored, through a shell that ignores it.
        request.program = "/bin/sh";
        request.arguments = {"-c", "trap '' PIPE; exec \"$0\" \"$@\"", icvconv_program};
        request.arguments.insert(request.arguments.end(), command.arguments.begin(),
                                 command.arguments.end());
        const process_result told = test_support::run_process(request);
        EXPECT_EQ(told.signal, 0) << command.name;
        EXPECT_EQ(told.exit_status, 2) << command.name;
        EXPECT_EQ(told.standard_error.rfind("icvconv: cannot write to standard output: " +
                                                std::string(std::strerror(EPIPE)) + "\n",
                                            0),
                  0u)
            << command.name << ": " << told.standard_error;
    }
    EXPECT_FALSE(fs::exists(path("report"))) << "the report of a run cut short took its name";
}

// ------------------------------------------------------------------------------------------
// -f and -t left out stand for the locale's codeset, as nl_langinfo(CODESET) names it, in the
// registry's spelling: converted where the framework has the pair, else refused by that name.

struct locale_row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
    const char* locale;  // the locale the environment chooses
    std::vector<std::string> arguments;
    std::string input;
    bool source_is_the_locales;  // else the target is
};

void PrintTo(const locale_row& row, std::ostream* os) { *os << row.name; }

// The locale's codeset as the tool should see it: "ANSI_X3.4-1968" where the locale is not
// installed, as setlocale leaves the C locale then.
std::string codeset_of(const char* locale) {
    locale_t chosen = newlocale(LC_CTYPE_MASK, locale, nullptr);
    const std::string codeset = chosen != nullptr ? nl_langinfo_l(CODESET, chosen) : "ANSI_X3.4-1968";
    if (chosen != nullptr) freelocale(chosen);
    char canonical[ICV_MAX_CODESET_NAME + 1];
    return icv_canonical_name(codeset.c_str(), canonical, sizeof canonical) == 0 ? canonical
                                                                                 : codeset;
}

class LocaleCodeset : public IcvconvInputs, public ::testing::WithParamInterface<locale_row> {};

TEST_P(LocaleCodeset, StandsForTheCodesetLeftOut) {
    const locale_row& row = GetParam();
    const std::string codeset = codeset_of(row.locale);
    const std::string from = row.source_is_the_locales ? codeset : "ISO-2022-KR";
    const std::string to = row.source_is_the_locales ? "ISO-2022-KR" : codeset;
    process_request request;
    request.program = icvconv_program;
    request.arguments = row.arguments;
    request.arguments.push_back(file("in", row.input));
    request.environment = row.environment;
    const process_result result = test_support::run_process(request);

    const icv_t cd = icv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<icv_t>(-1)) {
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.standard_error.rfind("icvconv: conversion from " + from + " to " + to +
                                                  " is not supported\n",
                                              0),
                  0u)
            << result.standard_error;
        EXPECT_NE(result.standard_error.find("icvconv: " + codeset +
                                             " is the codeset of the locale, which -" +
                                             (row.source_is_the_locales ? "f" : "t") +
                                             " stands for when left out\n"),
                  std::string::npos)
            << result.standard_error;
        return;
    }
    const icv_test::whole_conversion want = icv_test::convert_whole(cd, row.input);
    icv_close(cd);
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(hex(result.standard_output), hex(want.output));
}

const std::vector<std::pair<std::string, std::string>> utf8_locale = {{"LC_ALL", "C.UTF-8"}};
const std::vector<std::pair<std::string, std::string>> c_locale = {{"LC_ALL", "C"}};
const std::string korean_utf8 = "A" + bytes("EA B0 80");
const std::string korean_iso2022kr = "A" + bytes("1B 24 29 43 0E 30 21 0F");

INSTANTIATE_TEST_SUITE_P(
    Rows, LocaleCodeset,
    ::testing::Values(
        locale_row{"Utf8Source", utf8_locale, "C.UTF-8", {"-t", "ISO-2022-KR"}, korean_utf8, true},
        locale_row{"Utf8Target", utf8_locale, "C.UTF-8", {"-f", "ISO-2022-KR"}, korean_iso2022kr,
                   false},
        locale_row{"FromLangWhenNothingElseIsSet",
                   {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}}, "C.UTF-8",
                   {"--to-code=ISO-2022-KR"}, korean_utf8, true},
        // The C locale's codeset is ASCII's, which the tool converts once the framework has it.
        locale_row{"CSource", c_locale, "C", {"-t", "ISO-2022-KR"}, "abc", true},
        locale_row{"CTarget", c_locale, "C", {"-f", "ISO-2022-KR"}, "abc", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// SPDX-License-Identifier: LGPL-2.1-or-later
// icvconv --detect and -f auto as users run them: the lines, the bounded prefix and --whole,
// inputs that cannot be read, and conversions from what detection finds, through files and
// through a pipe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "icv.h"
#include "tests/support/bytes.h"
#include "tests/support/process_runner.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using test_support::process_request;
using test_support::process_result;
using test_support::run_process;

const char* const icvconv_program = ICV_BUILD_DIR "/bin/icvconv";
const std::string samples = ICV_SOURCE_DIR "/tests/framework/detect_samples/";

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

process_result icvconv(std::vector<std::string> arguments, const std::string& input = {},
                       std::size_t feed_chunk = 0) {
    process_request request;
    request.program = icvconv_program;
    request.arguments = std::move(arguments);
    request.stdin_data = input;
    request.feed_chunk = input.empty() ? 0 : (feed_chunk != 0 ? feed_chunk : 4096);
    return run_process(request);
}

// The line the library's answer for these bytes makes.
std::string expected_line(const std::string& name, const std::string& data) {
    struct icv_detection d {};
    if (icv_detect(data.data(), data.size(), 0, &d) != 0) return name + ": unknown\n";
    std::string line = name + ": " + d.codeset;
    if (d.confidence < 100) line += " (confidence " + std::to_string(d.confidence) + "%)";
    return line + "\n";
}

class icvconv_detect : public testing::Test {
protected:
    std::string write(const std::string& name, const std::string& data) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }

    // KS X 1001 text past the first 64 KiB, then 똠, which only CP949 has.
    std::string late_extension_code() const {
        const std::string euckr = contents(samples + "euc-kr.512");
        std::string data;
        while (data.size() < 70000) data += euckr;
        return data + icv_test::bytes("8C 63") + "\n";
    }

    icv_test::scratch_directory scratch_{"icvconv_detect"};
    const fs::path dir_ = scratch_.path();
};

TEST_F(icvconv_detect, prints_one_line_per_file) {
    std::vector<std::string> files;
    std::string expected;
    for (const char* name :
         {"utf-8.512", "utf-16le-latin.512", "utf-16be-with-a-mark.64", "iso-2022-kr.512",
          "euc-kr.512", "cp949-extension-syllables.512", "johab.64", "ascii-english.512"}) {
        files.push_back(samples + name);
        expected += expected_line(files.back(), contents(files.back()));
    }
    std::vector<std::string> arguments{"--detect"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const process_result r = icvconv(arguments);
    EXPECT_EQ(r.exit_status, 0) << r.standard_error;
    EXPECT_EQ(r.standard_output, expected);
    EXPECT_EQ(r.standard_error, "");
    for (const char* codeset :
         {"UTF-8", "UTF-16LE", "UTF-16", "ISO2022-KR", "EUC-KR", "CP949", "JOHAB", "ASCII"})
        EXPECT_NE(r.standard_output.find(std::string(": ") + codeset), std::string::npos)
            << codeset;
}

// A file that cannot be read is reported, the others still get their line, and the status is
// 1; so it is for a file that is no text, and for an empty one it is not.
TEST_F(icvconv_detect, reports_what_it_cannot_read_and_goes_on) {
    const std::string first = samples + "johab.512";
    const std::string missing = (dir_ / "missing").string();
    const std::string empty = write("empty", "");
    std::string noise(4096, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7919 % 251);
    const std::string binary = write("binary", noise);
    const process_result r = icvconv({"--detect", first, missing, empty, binary});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.standard_output,
              expected_line(first, contents(first)) + empty + ": ASCII\n" + binary + ": unknown\n");
    EXPECT_EQ(r.standard_error,
              "icvconv: cannot open " + missing + ": No such file or directory\n");

    const process_result only_empty = icvconv({"--detect", empty});
    EXPECT_EQ(only_empty.exit_status, 0);
}

TEST_F(icvconv_detect, reads_standard_input) {
    const std::string data = contents(samples + "cp949-extension-syllables.64");
    const process_result r = icvconv({"--detect"}, data, 7);
    EXPECT_EQ(r.exit_status, 0) << r.standard_error;
    EXPECT_EQ(r.standard_output, expected_line("standard input", data));
}

// The first 64 KiB by default; --whole reads the rest, where 똠 makes the file CP949.
TEST_F(icvconv_detect, reads_the_first_64_kib_unless_told_the_whole) {
    const std::string data = late_extension_code();
    const std::string path = write("late", data);
    const process_result prefix = icvconv({"--detect", path});
    EXPECT_EQ(prefix.standard_output, path + ": EUC-KR\n");
    const process_result whole = icvconv({"--detect", "--whole", path});
    EXPECT_EQ(whole.standard_output, path + ": CP949\n");
    const process_result verbose = icvconv({"--detect", "--whole", "--verbose", path});
    EXPECT_NE(verbose.standard_error.find(path + ": CP949 in " + std::to_string(data.size()) +
                                          " bytes read\n"),
              std::string::npos)
        << verbose.standard_error;
}

// -f auto converts as -f with the codeset found would, or with the one that reads it alike and
// more: CP949 for EUC-KR.
struct auto_case {
    const char* sample;
    const char* source;
};

class icvconv_auto : public icvconv_detect, public testing::WithParamInterface<auto_case> {};

void PrintTo(const auto_case& c, std::ostream* os) { *os << c.sample; }

TEST_P(icvconv_auto, converts_from_what_detection_finds) {
    const std::string path = samples + GetParam().sample;
    const process_result expected = icvconv({"-f", GetParam().source, "-t", "ISO-2022-KR", path});
    ASSERT_EQ(expected.exit_status, 0) << expected.standard_error;
    const process_result r = icvconv({"-f", "auto", "-t", "ISO-2022-KR", "--verbose", path});
    EXPECT_EQ(r.exit_status, 0) << r.standard_error;
    EXPECT_EQ(r.standard_output, expected.standard_output);
    EXPECT_NE(r.standard_error.find("icvconv: converting from " + std::string(GetParam().source)),
              std::string::npos)
        << r.standard_error;
}

INSTANTIATE_TEST_SUITE_P(icvconv_detect, icvconv_auto,
                         testing::Values(auto_case{"utf-8.512", "UTF-8"},
                                         auto_case{"utf-8-with-a-mark.512", "UTF-8"},
                                         auto_case{"utf-16le.512", "UTF-16LE"},
                                         auto_case{"utf-16be-with-a-mark.512", "UTF-16"},
                                         auto_case{"euc-kr.512", "CP949"},
                                         auto_case{"cp949-extension-syllables.512", "CP949"},
                                         auto_case{"ascii-english.512", "UTF-8"}));

TEST_F(icvconv_detect, auto_says_what_it_found) {
    const std::string path = samples + "euc-kr.512";
    const process_result r = icvconv({"-f", "AUTO", "-t", "ISO-2022-KR", "--verbose", path});
    EXPECT_EQ(r.exit_status, 0) << r.standard_error;
    EXPECT_NE(r.standard_error.find("icvconv: " + path + ": EUC-KR in 511 bytes read\n"),
              std::string::npos)
        << r.standard_error;
    EXPECT_NE(r.standard_error.find(
                  "icvconv: converting from CP949, which reads EUC-KR text as EUC-KR does\n"),
              std::string::npos)
        << r.standard_error;
}

// A pipe cannot be rewound: what detection read of it is read again, then the rest, and the
// extension code past the first 64 KiB converts too.
TEST_F(icvconv_detect, auto_reads_a_pipe_again_from_its_start) {
    const std::string data = late_extension_code();
    const std::string path = write("late", data);
    const process_result expected = icvconv({"-f", "CP949", "-t", "ISO-2022-KR", path});
    ASSERT_EQ(expected.exit_status, 0) << expected.standard_error;
    const process_result piped = icvconv({"-f", "auto", "-t", "ISO-2022-KR"}, data, 4093);
    EXPECT_EQ(piped.exit_status, 0) << piped.standard_error;
    EXPECT_EQ(piped.standard_output, expected.standard_output);
    process_request redirected;
    redirected.program = icvconv_program;
    redirected.arguments = {"-f", "auto", "-t", "ISO-2022-KR"};
    redirected.stdin_path = path;
    const process_result rewound = run_process(redirected);
    EXPECT_EQ(rewound.exit_status, 0) << rewound.standard_error;
    EXPECT_EQ(rewound.standard_output, expected.standard_output);
}

TEST_F(icvconv_detect, auto_refuses_what_it_cannot_settle) {
    std::string noise(4096, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7919 % 251);
    const std::string binary = write("binary", noise);
    const process_result no_text = icvconv({"-f", "auto", "-t", "UTF-8", binary});
    EXPECT_EQ(no_text.exit_status, 1);
    EXPECT_EQ(no_text.standard_error, "icvconv: cannot detect the codeset of " + binary +
                                          ": no codeset reads it as text\n");

    const std::string utf16 = samples + "utf-16le.512";
    const std::string euckr = samples + "euc-kr.512";
    const process_result mixed = icvconv({"-f", "auto", "-t", "UTF-8", utf16, euckr});
    EXPECT_EQ(mixed.exit_status, 2);
    EXPECT_EQ(mixed.standard_error, "icvconv: the inputs are in different codesets (" + utf16 +
                                        ": UTF-16LE, " + euckr +
                                        ": EUC-KR); convert them one at a time\n");
    EXPECT_EQ(mixed.standard_output, "");

    const process_result whole_pipe =
        icvconv({"-f", "auto", "--whole", "-t", "UTF-8"}, contents(euckr));
    EXPECT_EQ(whole_pipe.exit_status, 2);
    EXPECT_NE(whole_pipe.standard_error.find("--whole needs an input that can be read twice"),
              std::string::npos)
        << whole_pipe.standard_error;
}

// ASCII goes with any codeset that reads ASCII alike: an ASCII file and an EUC-KR one convert
// together from CP949.
TEST_F(icvconv_detect, auto_takes_ascii_with_the_other_inputs) {
    const std::string ascii = samples + "ascii-english.512";
    const std::string euckr = samples + "euc-kr.512";
    const process_result expected = icvconv({"-f", "CP949", "-t", "ISO-2022-KR", ascii, euckr});
    const process_result r = icvconv({"-f", "auto", "-t", "ISO-2022-KR", ascii, euckr});
    EXPECT_EQ(r.exit_status, 0) << r.standard_error;
    EXPECT_EQ(r.standard_output, expected.standard_output);
}

}  // namespace

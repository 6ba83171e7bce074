// icvconv as a user runs it: a child process, its exit status, standard error and the bytes it
// writes. Expected output comes from the framework itself, converting the same input in one
// call with ample room: whatever the tool's blocks, reads and buffers, the bytes must be those.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "tests/support/whole_conversion.h"
#include "tests/support/bytes.h"
#include "icv.h"
#include "tests/support/mixed_text.h"
#include "tests/support/process_runner.h"

namespace {

namespace fs = std::filesystem;
using test_support::process_request;
using test_support::process_result;
using test_support::run_process;

// The literals are joined at compile time, so ICV_BUILD_DIR has to expand to a string literal. The
// tests start the binary of that build directory, not one found through PATH.
const std::string icvconv_program = ICV_BUILD_DIR "/bin/icvconv";
// The error return of a conversion call. It has to be told apart from a count before the count is
// used: as a number it is the largest size_t, and halving it would give a huge character count
// instead of an error.
constexpr size_t failed = static_cast<size_t>(-1);

using icv_test::ucs2le;

const std::string unpaired_surrogate = ucs2le(u"\xDC00");

// What a correct run of the tool must produce for an input: the bytes to compare with its output
// and the loss to compare with its warning.
struct reference_result {
    std::string output;
    // Counted in input bytes, not characters. A UCS-2 character is two bytes, so tests halve it
    // before they compare it with a warning: three lost characters give 6 here.
    size_t non_identical_bytes = 0;
};

// The conversion of the whole input through the framework: one call with room for everything,
// then the end of the stream.
reference_result reference_conversion(const std::string& input) {
    // The checks are EXPECT and not ASSERT because an ASSERT returns from the function without a
    // value, which compiles only in a function returning void. The caller's own comparison
    // therefore still runs after a failure here.
    reference_result reference;
    // The pair is fixed. Tests that run the copied module as TEST-FROM to TEST-TO can still use
    // this reference, since the copy is the same module and must give the same bytes.
    icv_t cd = icv_open("ISO-2022-KR", "UCS-2LE");
    EXPECT_NE(cd, reinterpret_cast<icv_t>(-1));
    const icv_test::whole_conversion whole = icv_test::convert_whole(cd, input);
    // Illegal input makes the call fail, so callers pass valid text: the tests with an unpaired
    // surrogate hand over just the part before it.
    EXPECT_NE(whole.result, failed) << std::strerror(whole.error);
    // Ending the stream can add output: text that stops in Korean still needs the closing shift
    // byte 0F. A failure here would leave the reference shorter than what the tool writes.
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
    // The arguments are constants, so equal calls ask for equal text. The flag changes one row:
    // the last pieces are either characters from the string at the end (U+0E01, U+4E02, U+00E9),
    // which the target lacks, or spaces. With false the text converts without loss, which tests
    // that expect no warning line on standard error depend on.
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

// A file that cannot be opened gives an empty string, not an error. A missing output file
// therefore fails a comparison with real text, but a test that expects an empty file has to check
// separately that the file exists.
std::string read_file(const fs::path& path) {
    // Binary mode keeps the bytes as they are; the output holds control bytes such as 0E, 0F and
    // 1B that must be compared exactly.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the warning with its singular and plural forms: 1 gives "1 character ... and was
// replaced", 3 gives "3 characters ... and were replaced". The count is in characters, so byte
// counts are halved by the caller. The target is the name as the user typed it, hence the
// parameter: "iso-2022-kr" comes back in lower case.
std::string unmappable_warning(size_t characters, std::string_view target = "ISO-2022-KR") {
    return "icvconv: warning: " + std::to_string(characters) +
           (characters == 1 ? " character" : " characters") + " could not be represented in " +
           std::string(target) + (characters == 1 ? " and was" : " and were") +
           " replaced by \"?\"\n";
}

// The shape of a one-line message: the program's name, the text and a line end. Comparing whole
// strings built this way also catches extra lines on standard error.
std::string error_line(const std::string& message) { return "icvconv: " + message + "\n"; }

// Gives each test a scratch directory of its own, since GoogleTest makes a new fixture object for
// each test. The helpers write inputs there, name outputs and run the tool as a child process.
class IcvconvTest : public ::testing::Test {
protected:
    // Returns the full path, ready to be an argument or a standard input path. Writing the same
    // name again replaces the contents, which tests that loop over cases rely on.
    std::string write_file(const std::string& name, const std::string& bytes) const {
        const fs::path path = scratch_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement. A
        // named stream still open when the child starts could leave the last bytes in its buffer
        // and the tool would read a shortened file.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // Only forms the path and creates nothing, so it also serves for names that must not exist,
    // such as the missing input and the report that should not be written.
    std::string scratch_path(const std::string& name) const { return (scratch_ / name).string(); }

    // A copy of the module under a pair name whose source the tool knows nothing about.
    std::vector<std::pair<std::string, std::string>> test_pair_environment() const {
        // A directory of its own keeps the copied module apart from the input and output files.
        // Creating it again is no error, and the copy overwrites, so a test may call this more
        // than once.
        const fs::path directory = scratch_ / "modules";
        fs::create_directories(directory);
        // The file name carries the pair: the source name, a percent sign and the target name,
        // which -l then lists as "TEST-FROM -> TEST-TO". The contents are the real UCS-2LE to
        // ISO2022-KR module, so the bytes it writes are already known.
        fs::copy_file(ICV_UCS2LE_ISO2022KR_MODULE, directory / "TEST-FROM%TEST-TO.so",
                      fs::copy_options::overwrite_existing);
        // Goes into the environment of the child alone. The build's own modules stay available
        // beside this directory: the -l test sets the variable and still expects the ordinary
        // pairs in the list.
        return {{"ICV_MODULE_PATH", directory.string()}};
    }

    // The short way to run the tool with arguments and, if wanted, a file as standard input. Tests
    // that need an environment, data fed through a pipe or a closed standard output fill in a
    // process_request themselves.
    static process_result icvconv(std::vector<std::string> arguments,
                                  const std::string& stdin_path = {}) {
        process_request request;
        request.program = icvconv_program;
        request.arguments = std::move(arguments);
        request.stdin_path = stdin_path;
        return run_process(request);
    }

    // Has to stay above scratch_: members are initialised in the order of their declaration, and
    // scratch_ takes its value from this object.
    icv_test::scratch_directory scratch_directory_{"icvconv_test"};
    const fs::path scratch_ = scratch_directory_.path();
};

// ------------------------------------------------------------------------------------------

struct form_case {
    // Becomes the last part of the test's name, so it has to be unique in its list and made of
    // characters that GoogleTest accepts in names.
    const char* name;
    std::vector<std::string> arguments;  // "{in}" and "{out}" stand for the files
    // When set, the input file becomes the child's standard input and the arguments hold no
    // "{in}"; they then name no file at all or give "-".
    bool input_on_stdin;
    // When set, the bytes are expected in the file and standard output has to be empty, so output
    // that went to both places fails.
    bool output_to_file;
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter. Without
// it the parameter would be printed as a dump of the structure's bytes.
void PrintTo(const form_case& c, std::ostream* os) { *os << c.name; }

// Joins the fixture's helpers with a parameter, so that each row of the table below runs as a test
// with its own scratch directory.
class InvocationForms : public IcvconvTest, public ::testing::WithParamInterface<form_case> {};

// Runs one small conversion through each way of writing the command line. The input and the
// expected bytes stay the same, so a difference can come only from how the arguments were read.
TEST_P(InvocationForms, ConvertTheSameBytes) {
    const form_case& c = GetParam();
    const std::string in = write_file("in.ucs2", ucs2le(u"A\uAC00"));
    const std::string out = scratch_path("out.txt");
    std::vector<std::string> arguments;
    for (std::string argument : c.arguments) {
        // The placeholder may be just a part of an argument: "--output={out}" keeps its option
        // name and has the end replaced. One occurrence of each placeholder is replaced in an
        // argument, and arguments without one pass through unchanged.
        for (const auto& [placeholder, path] : {std::pair{"{in}", &in}, std::pair{"{out}", &out}})
            if (const size_t at = argument.find(placeholder); at != std::string::npos)
                argument.replace(at, std::strlen(placeholder), *path);
        arguments.push_back(argument);
    }

    // An empty path means that no file is set as standard input.
    const process_result result = icvconv(arguments, c.input_on_stdin ? in : std::string());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, "");
    // Written out by hand, so that this test does not rest on the framework it checks elsewhere.
    // 41 is "A"; 1B 24 29 43 is the designator, which comes when the first Korean character does;
    // 0E shifts out, 30 21 is U+AC00, and 0F shifts back in at the end. No byte is zero, so
    // building the string from a literal keeps all nine.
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
                  false}),
    [](const ::testing::TestParamInfo<form_case>& info) { return info.param.name; });

// ------------------------------------------------------------------------------------------

TEST_F(IcvconvTest, LargeInputMatchesTheOneCallConversionByteForByte) {
    // Several megabytes: many input blocks, many output drains, and block boundaries that fall
    // inside runs of two-byte characters and next to shifts.
    const std::string input = mixed_text(1'600'003, true);
    // Computed from the very string that is written to the file, so input and expectation cannot
    // drift apart if the text generator changes.
    const reference_result reference = reference_conversion(input);
    // Makes sure that the text does hold characters the target lacks. With none, the tool would
    // print no warning and the check of the count below would have nothing to prove.
    ASSERT_GT(reference.non_identical_bytes, 0u);
    const std::string in = write_file("large.ucs2", input);
    const std::string out = scratch_path("large.out");

    // The output goes to a file with -o, so this run also covers writing megabytes to a named file
    // and not just to standard output.
    const process_result result =
        icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", "-o", out, in});
    EXPECT_EQ(result.exit_status, 0);
    const std::string output = read_file(out);
    // The sizes are compared first, and the bytes then with EXPECT_TRUE and ==. EXPECT_EQ on the
    // strings would print megabytes of binary data when they differ.
    ASSERT_EQ(output.size(), reference.output.size());
    EXPECT_TRUE(output == reference.output) << "the output differs from the reference";
    // The tool has to add up the losses of many calls, and the sum must equal the one the single
    // reference call returned. Halving turns bytes into characters.
    EXPECT_EQ(result.standard_error, unmappable_warning(reference.non_identical_bytes / 2));
}

struct small_writes_case {
    const char* name;
    // Odd sizes cut two-byte characters. With 3, the first write holds one whole character and the
    // first byte of the second; the next write starts with that character's other byte.
    size_t bytes_per_write;
    // Also decides whether the text holds characters the target lacks, and so whether a warning is
    // expected.
    bool known_source;  // UCS-2LE, or the same module under a name the tool does not know
};

// Shows the row by its name in failure messages.
void PrintTo(const small_writes_case& c, std::ostream* os) { *os << c.name; }

class SmallWrites : public IcvconvTest, public ::testing::WithParamInterface<small_writes_case> {};

// Every read of the tool returns exactly one write of the feeder, so characters are cut at
// read boundaries over and over.
TEST_P(SmallWrites, CarryCutCharactersToTheNextRead) {
    // The name is a claim about the tool: a byte left over at the end of a read has to be kept and
    // put before the next ones. Losing or repeating one would shift all later characters by a
    // byte, and the output would differ from there on.
    const small_writes_case& c = GetParam();
    // The tool counts exactly only where it knows the source's character size: with an unknown
    // one, a cut character ends a call in EINVAL, which reports no count.
    const std::string input = mixed_text(3000, c.known_source);
    // The same reference serves both sources, because the TEST pair is a copy of the module used
    // there.
    const reference_result reference = reference_conversion(input);

    process_request request;
    request.program = icvconv_program;
    if (c.known_source) {
        request.arguments = {"-f", "UCS-2LE", "-t", "ISO-2022-KR"};
    } else {
        request.arguments = {"-f", "TEST-FROM", "-t", "TEST-TO"};
        request.environment = test_pair_environment();
    }
    // The input arrives through a pipe and not from a file, which lets the feeder decide where
    // each read ends.
    request.stdin_data = input;
    request.feed_chunk = c.bytes_per_write;
    const process_result result = run_process(request);

    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    // The strings are compared as a truth value to keep binary text out of the failure message;
    // the two sizes are printed instead and show at once whether bytes went missing.
    EXPECT_TRUE(result.standard_output == reference.output)
        << "output of " << result.standard_output.size() << " bytes, reference "
        << reference.output.size();
    // The count has to be right although characters were cut at reads: one counted in two calls,
    // or in none, would change the number in the message.
    if (c.known_source) {
        ASSERT_GT(reference.non_identical_bytes, 0u);
        EXPECT_EQ(result.standard_error, unmappable_warning(reference.non_identical_bytes / 2));
    } else {
        EXPECT_EQ(result.standard_error, "");
    }
}

// The sizes 1, 3 and 5 are all odd, so cuts fall inside characters; with 2 or 4 each write would
// end between characters and the test would show nothing. With 1, no read holds a whole character.
INSTANTIATE_TEST_SUITE_P(
    Writes, SmallWrites,
    ::testing::Values(small_writes_case{"OneByte", 1, true},
                      small_writes_case{"ThreeBytes", 3, true},
                      small_writes_case{"FiveBytes", 5, true},
                      small_writes_case{"ThreeBytesUnknownSource", 3, false}),
    [](const ::testing::TestParamInfo<small_writes_case>& info) { return info.param.name; });

TEST_F(IcvconvTest, ConversionStateContinuesAcrossFiles) {
    // The first input leaves the output shifted out; the second goes on in Hangul. One stream:
    // one designation, no shift back between the files.
    const std::string first = ucs2le(u"A\uAC00");
    const std::string second = ucs2le(u"\uB098B");
    // Both parts are converted as one string. The result is 41 1B 24 29 43 0E 30 21, then the
    // second syllable's two bytes at once, then 0F 42. A conversion opened anew for each file
    // would put 0F, a second designator and 0E between the syllables.
    const std::string expected = reference_conversion(first + second).output;
    const std::string first_file = write_file("first.ucs2", first);
    const std::string second_file = write_file("second.ucs2", second);

    const process_result from_files =
        icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", first_file, second_file});
    EXPECT_EQ(from_files.exit_status, 0);
    EXPECT_EQ(from_files.standard_output, expected);

    // The same two inputs, but the second comes as "-" from standard input. The state must carry
    // over whatever kind of input follows.
    const process_result with_stdin =
        icvconv({"-f", "UCS-2LE", "-t", "ISO-2022-KR", first_file, "-"}, second_file);
    EXPECT_EQ(with_stdin.exit_status, 0);
    EXPECT_EQ(with_stdin.standard_output, expected);
}

// ------------------------------------------------------------------------------------------

struct bad_input_case {
    // Names the place and the kind of the trouble; it becomes part of the test's name.
    const char* name;
    std::vector<std::string> files;  // their contents; converted in order
    bool on_stdin;                   // the single file is given as standard input
    // Index into files of the one the message must name. It is not looked at when the input is
    // standard input, which has a fixed name in messages.
    size_t failing_file;
    // With several files this is the good text of all of them up to the trouble, joined: U+AC00
    // from the first and "A" from the second make one string.
    std::string converted;  // the input whose conversion must be the output
    // Either "illegal input" or "incomplete character": bytes that can never be right are told
    // apart from a character whose rest is not there.
    const char* problem;
    // In bytes, counted from the start of the failing file and not of the whole stream. For
    // trouble in the second file after one character it is 2, whatever the length of the first
    // file.
    size_t offset;
};

void PrintTo(const bad_input_case& c, std::ostream* os) { *os << c.name; }

class BadInput : public IcvconvTest, public ::testing::WithParamInterface<bad_input_case> {};

// Checks three things about a conversion that cannot go on: the text before the trouble is written
// in full, the output is still properly ended, and the message gives the exact byte and input.
TEST_P(BadInput, WritesWhatCameBeforeEndsTheStreamAndNamesTheSpot) {
    const bad_input_case& c = GetParam();
    std::vector<std::string> arguments{"-f", "UCS-2LE", "-t", "ISO-2022-KR"};
    std::vector<std::string> paths;
    // The files are written even when one is to be standard input, since that is opened from the
    // path too.
    for (size_t i = 0; i < c.files.size(); ++i)
        paths.push_back(write_file("input" + std::to_string(i), c.files[i]));
    // With standard input the command line names no file, and the tool falls back to reading it.
    if (!c.on_stdin) arguments.insert(arguments.end(), paths.begin(), paths.end());

    const process_result result = icvconv(arguments, c.on_stdin ? paths.front() : std::string());
    // Status 1 is for input that could not be converted. Bad usage and files that cannot be
    // opened, read or written give 2, as the Trouble tests check.
    EXPECT_EQ(result.exit_status, 1);
    // The reference includes the end of the stream. In the first case the trouble comes while the
    // output is shifted out, so the closing 0F must still be written, although the conversion
    // failed.
    EXPECT_TRUE(result.standard_output == reference_conversion(c.converted).output)
        << "output: " << testing::PrintToString(result.standard_output);
    const std::string where = c.on_stdin ? "standard input" : paths[c.failing_file];
    // The whole of standard error must be this one line. That holds because the inputs contain no
    // character the target lacks; otherwise a warning with a count would follow.
    EXPECT_EQ(result.standard_error, error_line(std::string("cannot convert: ") + c.problem +
                                                " at byte " + std::to_string(c.offset) + " of " +
                                                where));
}

// About 300,000 bytes, so the trouble put after it lies several reads into the file and its offset
// must be the sum over earlier blocks. It is made without characters the target lacks, since they
// would add a warning line.
const std::string long_valid_text = mixed_text(150'001, false);

// In the first row "A", U+AC00, "B" and U+B098 take bytes 0 to 7, so the surrogate stands at byte
// 8. The "x" that some rows add is a single byte, half a character. When it ends the first of two
// files it is reported there: it is not joined with the first byte of the next file, and that file
// is not converted.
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
    // Names the mistake or the system trouble; it becomes part of the test's name.
    const char* name;
    std::vector<std::string> arguments;  // "{in}", "{dir}" and "{missing}" stand for paths
    // May also hold "{ENOENT}", "{ENOSPC}" and "{EISDIR}", which stand for the C library's text
    // for these errors.
    const char* expected_error;          // with the same placeholders
};

void PrintTo(const trouble_case& c, std::ostream* os) { *os << c.name; }

class Trouble : public IcvconvTest, public ::testing::WithParamInterface<trouble_case> {};

// Each row is a run that must fail with status 2, print nothing on standard output, explain itself
// in exactly the given words and leave the input file as it was.
TEST_P(Trouble, ExitsWithStatusTwoAndSaysWhy) {
    // Kept in memory so that the file can be compared with it after the run.
    const std::string original = ucs2le(u"A\uAC00");
    const std::string in = write_file("in.ucs2", original);
    const std::string directory = scratch_path("a-directory");
    fs::create_directories(directory);
    // Used for the arguments and for the expected message, so a path in the message is the one the
    // tool was given. The table is made before any scratch directory exists and can hold just
    // placeholders. Error texts come from strerror, so the test does not depend on how a C library
    // words them.
    const auto substitute = [&](std::string text) {
        for (const auto& [placeholder, value] :
             {std::pair<std::string, std::string>{"{in}", in},
              {"{dir}", directory},
              {"{missing}", scratch_path("missing.ucs2")},
              {"{ENOENT}", std::strerror(ENOENT)},
              {"{ENOSPC}", std::strerror(ENOSPC)},
              {"{EISDIR}", std::strerror(EISDIR)}}) {
            // Searches from the beginning until none is left, since a placeholder can occur more
            // than once. A value that held its own placeholder would make this loop endless.
            for (size_t at; (at = text.find(placeholder)) != std::string::npos;)
                text.replace(at, placeholder.size(), value);
        }
        return text;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments)
        arguments.push_back(substitute(argument));

    const process_result result = icvconv(arguments);
    // Separates trouble with the command line or with files from input that cannot be converted,
    // which gives 1. Scripts can tell the two apart by this number.
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error, substitute(GetParam().expected_error));
    // Guards against an output option that truncates or overwrites the input before the tool
    // notices the problem.
    EXPECT_EQ(read_file(in), original) << "the input was changed";
}

// Expands to four elements of an argument list, commas included, so it works only inside braces.
// It is undefined again after the table, as HINT is.
#define CONVERT "-f", "UCS-2LE", "-t", "ISO-2022-KR"
// A string literal, joined to the one before it by the compiler. The rows about the command line
// end with it; those about files and unknown codesets do not.
#define HINT "Try 'icvconv --help' for more information.\n"

INSTANTIATE_TEST_SUITE_P(
    Cases, Trouble,
    ::testing::Values(
        trouble_case{"MissingFile",
                     {CONVERT, "{missing}"},
                     "icvconv: cannot open {missing}: {ENOENT}\n"},
        trouble_case{"MissingFileAfterAGoodOne",
                     {CONVERT, "-o", "{dir}/out", "{in}", "{missing}"},
                     "icvconv: cannot open {missing}: {ENOENT}\n"},
        trouble_case{"DirectoryAsInput",
                     {CONVERT, "{dir}"},
                     "icvconv: cannot read {dir}: {EISDIR}\n"},
        trouble_case{"UnknownConversion",
                     {"-f", "UCS-2LE", "-t", "KLINGON", "{in}"},
                     "icvconv: conversion from UCS-2LE to KLINGON is not supported\n"},
        trouble_case{"RefusedName",
                     {"-f", "UCS-2LE", "-t", "../../x", "{in}"},
                     "icvconv: conversion from UCS-2LE to ../../x is not supported\n"},
        trouble_case{"UnwritableOutput",
                     {CONVERT, "-o", "{dir}/no/such/out", "{in}"},
                     "icvconv: cannot open {dir}/no/such/out: {ENOENT}\n"},
        trouble_case{"FullDisk",
                     {CONVERT, "-o", "/dev/full", "{in}"},
                     "icvconv: cannot write to /dev/full: {ENOSPC}\n"},
        trouble_case{"OutputIsAnInput",
                     {CONVERT, "-o", "{in}", "{in}"},
                     "icvconv: output file {in} is also an input\n"},
        trouble_case{"NoSource", {"-t", "ISO-2022-KR", "{in}"},
                     "icvconv: no source codeset given (use -f FROM)\n" HINT},
        trouble_case{"NoTarget", {"-f", "UCS-2LE", "{in}"},
                     "icvconv: no target codeset given (use -t TO)\n" HINT},
        trouble_case{"UnknownShortOption", {CONVERT, "-x", "{in}"},
                     "icvconv: invalid option -- 'x'\n" HINT},
        trouble_case{"UnknownLongOption", {CONVERT, "--frobnicate", "{in}"},
                     "icvconv: unrecognized option '--frobnicate'\n" HINT},
        trouble_case{"MissingValue", {"-t", "ISO-2022-KR", "-f"},
                     "icvconv: option requires an argument -- 'f'\n" HINT},
        trouble_case{"MissingLongValue", {"-f", "UCS-2LE", "--to-code"},
                     "icvconv: option '--to-code' requires an argument\n" HINT},
        trouble_case{"ValueForAFlag", {CONVERT, "--silent=yes", "{in}"},
                     "icvconv: option '--silent' doesn't allow an argument\n" HINT}),
    [](const ::testing::TestParamInfo<trouble_case>& info) { return info.param.name; });

#undef CONVERT
#undef HINT

// Stands for a pipeline whose next program has ended. The tool must see a failed write and report
// it like any other output error.
TEST_F(IcvconvTest, AReaderThatGoesAwayIsAnOutputError) {
    const std::string in = write_file("in.ucs2", mixed_text(1000, false));
    process_request request;
    request.program = icvconv_program;
    request.arguments = {"-f", "UCS-2LE", "-t", "ISO-2022-KR", in};
    // Nobody reads the pipe's other end. A write to it raises SIGPIPE, which ends a process by
    // default; only a process that ignores, blocks or handles the signal gets to see EPIPE.
    request.stdout_to_closed_pipe = true;
    const process_result result = run_process(request);
    // A process ended by a signal has no exit status of its own, so this is checked first, with a
    // message that says what happened.
    EXPECT_EQ(result.signal, 0) << "killed by a signal instead of reporting the error";
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.standard_error,
              error_line(std::string("cannot write to standard output: ") + std::strerror(EPIPE)));
}

// ------------------------------------------------------------------------------------------

struct warning_case {
    const char* name;
    // Kept as UTF-16 text to be readable here; the test turns it into little-endian bytes before
    // writing it to the file.
    std::u16string text;
    // Holds the codeset names too, so a row can spell them in its own way and check that the
    // message repeats them.
    std::vector<std::string> arguments;  // the input file is appended
    bool test_pair;                      // the module under a name the tool does not know
    // The whole of standard error; empty when nothing was lost or when the warning was switched
    // off.
    std::string expected_error;
};

void PrintTo(const warning_case& c, std::ostream* os) { *os << c.name; }

class UnmappableWarning : public IcvconvTest,
                          public ::testing::WithParamInterface<warning_case> {};

// Lost characters alone are no failure: the exit status stays 0 and the warning is the one sign of
// them on standard error.
TEST_P(UnmappableWarning, CountsWhatHadNoFormInTheTarget) {
    const warning_case& c = GetParam();
    const std::string input = ucs2le(c.text);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(write_file("in.ucs2", input));
    process_request request;
    request.program = icvconv_program;
    request.arguments = arguments;
    // Only the rows with the copied module get the changed environment; the others find the
    // modules of the build as a user would.
    if (c.test_pair) request.environment = test_pair_environment();
    const process_result result = run_process(request);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, c.expected_error);
    // Compared in the silent rows too: -s and --silent take away the message and must not change
    // what is written.
    EXPECT_EQ(result.standard_output, reference_conversion(input).output);
}

// U+0E01, U+4E02 and U+00E9 have no form in ISO-2022-KR, while "a", "b" and U+AC00 have one. That
// makes three characters or six input bytes, the two numbers the rows expect.
const std::u16string three_unmappable = u"a\u0E01b\u4E02\uAC00\u00E9";

// Where the tool knows the source's character size it can say "3 characters". For TEST-FROM it
// knows just the sum of the bytes, 3 times 2, and says "6 input bytes". The row with a single loss
// checks the singular wording and that the target's name is repeated as typed, in lower case.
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

    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = result.standard_output.find('\n', start)) !=
                                std::string::npos;
         start = end + 1)
        lines.push_back(result.standard_output.substr(start, end - start));
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "UCS-2LE -> ISO2022-KR"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ISO2022-KR -> UCS-2LE"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TEST-FROM -> TEST-TO"), 1);
}

TEST_F(IcvconvTest, HelpAndVersionGoToStandardOutput) {
    struct case_row {
        std::vector<std::string> arguments;
        std::string output_start;
    };
    const case_row rows[] = {
        {{"--help"}, "Usage: icvconv -f FROM -t TO [-o OUTFILE] [-s] [-c] [POLICY...] [FILE...]\n"},
        {{"--help", "-f", "UCS-2LE"}, "Usage: icvconv"},
        {{"--version"}, "icvconv (icv) "},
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
// Holds the designator and both shifts, so it is right only for the first Korean text in an
// output: the designator is written once, and later Korean text has the shifts alone. The last
// digit of each escape is followed by a character that is no hexadecimal digit, so the escapes end
// where they should.
const std::string korean_ga = "\x1B$)C\x0E\x30\x21\x0F";  // U+AC00, shifted back in

// One setting of the policy options with the exact output it must give on the shared text.
struct policy_option_case {
    const char* name;
    // Options in the order in which they are given, which matters: a later one overrides an
    // earlier one. If the first is -t, it takes the place of the default target.
    std::vector<std::string> options;
    std::string expected_output;
    // 0 when the conversion reached the end, 1 when it stopped at the illegal input, 2 when an
    // option's value was refused.
    int exit_status;
    std::string expected_error;  // "{file}" stands for the input's path
};

void PrintTo(const policy_option_case& c, std::ostream* os) { *os << c.name; }

// The text has a single character the target lacks, U+00E9, so the sentence is always in the
// singular. The outcome names what became of it and depends on the policy for such characters, not
// on the one for illegal input.
std::string warning(const char* outcome) {
    return "icvconv: warning: 1 character could not be represented in ISO-2022-KR and was " +
           std::string(outcome) + "\n";
}

class PolicyOptions : public IcvconvTest,
                      public ::testing::WithParamInterface<policy_option_case> {};

// Each row converts the same file; only the options differ. The output is compared whole, so a
// policy that also touched text it should leave alone would be seen.
TEST_P(PolicyOptions, HandleEachKindOfTrouble) {
    const policy_option_case& c = GetParam();
    const std::string in = write_file("trouble.ucs2", trouble_text);
    std::vector<std::string> arguments = {"-f", "UCS-2LE", "-t", "ISO-2022-KR"};
    // Cuts the list back to "-f" and its value, so that the row's own target is the only one
    // given. The test looks at how the option begins; "--illegal" starts with two hyphens and does
    // not match.
    if (!c.options.empty() && c.options[0].rfind("-t", 0) == 0) arguments.resize(2);
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(in);
    const process_result result = icvconv(arguments);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.standard_output, c.expected_output);
    std::string expected_error = c.expected_error;
    // The placeholder has six characters and occurs at most once in an expected message, so one
    // replacement is enough.
    if (const size_t at = expected_error.find("{file}"); at != std::string::npos)
        expected_error.replace(at, 6, in);
    EXPECT_EQ(result.standard_error, expected_error);
}

const std::string replaced = warning("replaced by \"?\"");
// What follows U+00E9 in the text, converted with no hexadecimal text restored. It uses korean_ga
// and so must stand below it: strings at this level are initialised in the order in which they are
// written.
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
                           "icvconv: invalid --unmappable '' (replace, discard, hex or "
                           "translit)\nTry 'icvconv --help' for more information.\n"},
        policy_option_case{"BadRestoreValue", {"--restore-hex=all"}, "", 2,
                           "icvconv: invalid --restore-hex 'all' (illegal, unmappable or both)\n"
                           "Try 'icvconv --help' for more information.\n"}),
    [](const ::testing::TestParamInfo<policy_option_case>& info) { return info.param.name; });

// ------------------------------------------------------------------------------------------

// ISO-2022-KR read by the tool, as other decoders read it: a stream may end on a designator,
// and a designator while shifted out leaves the bytes after it double-byte.
TEST_F(IcvconvTest, ReadsIso2022KrDesignatorsAsOtherDecodersDo) {
    // The first row ends right after a designator, which is neither incomplete nor worth any
    // output. In the second the "<script>" after the designator is still read in pairs, "<s",
    // "cr", "ip" and "t>", because the stream was shifted out. It comes out as four characters
    // after U+AC00, not as ASCII text.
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
        // The file is given as standard input: it is the second argument of the helper and not
        // part of the list.
        const process_result result =
            icvconv({"-f", "ISO-2022-KR", "-t", "UCS-2LE"}, write_file(c.name, c.input));
        // Standard error is added to the message, as it would say at which byte the reader refused
        // the input.
        EXPECT_EQ(result.exit_status, 0) << c.name << ": " << result.standard_error;
        EXPECT_TRUE(result.standard_output == c.expected) << c.name;
        EXPECT_EQ(result.standard_error, "") << c.name;
    }
}

}  // namespace

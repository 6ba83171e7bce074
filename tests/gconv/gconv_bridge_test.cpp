// SPDX-License-Identifier: LGPL-2.1-or-later
// The gconv bridge as the GNU C library uses it: the system's iconv program with GCONV_PATH at
// the bridge, iconv_open/iconv/iconv_close in this process, and the step functions called
// directly with step data made here. Expected bytes come from the framework (libicv), which
// reaches the same modules its own way, or are worked out by hand from RFC 1557.
#include <dlfcn.h>
#include <gconv.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/whole_conversion.h"
#include "icv.h"
#include "module_interface/icv_module.h"
#include "tests/support/bytes.h"
#include "tests/support/mixed_text.h"
#include "tests/support/process_runner.h"

namespace {

namespace fs = std::filesystem;
using icv_test::bytes;
using icv_test::hex;
using test_support::process_request;
using test_support::process_result;
using test_support::run_process;

constexpr size_t failed = static_cast<size_t>(-1);
const iconv_t no_cd = reinterpret_cast<iconv_t>(-1);

// glibc reads GCONV_PATH once, at the first iconv_open of the process.
const bool gconv_path_set = setenv("GCONV_PATH", ICV_GCONV_DIR, 1) == 0;
// The framework's expected results come from the module built against this build's
// transliteration library, the library the build-tree bridge uses: whether one is installed
// on the machine changes neither.
const bool module_path_set =
    setenv("ICV_MODULE_PATH", icv_test::variant_directory(icv_test::with_translit).c_str(), 1) == 0;

const std::string designator = bytes("1B 24 29 43");  // ESC $ ) C

using icv_test::ucs2le;

// glibc's INTERNAL: UCS-4 in host byte order.
std::string internal(std::u32string_view text) {
    std::string out(text.size() * 4, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t c = text[i];
        std::memcpy(out.data() + 4 * i, &c, 4);
    }
    return out;
}

// Characters ISO-2022-KR lacks, with what the transliteration library makes of them: "?",
// "?", "e", and for 똠 (U+B620) four jamo, which need more room than any character of
// ISO-2022-KR.
constexpr std::u16string_view lacking_characters = u"\u0E01\u4E02\u00E9\uB620";
constexpr std::u16string_view lacking_characters_but_ttom = u"\u0E01\u4E02\u00E9";

// Deterministic UCS-2 text: ASCII words, Korean, line ends, U+FEFF (a byte-order mark only as
// the very first character), NUL, and characters ISO-2022-KR lacks.
std::u16string mixed_text(size_t characters, uint32_t seed,
                          std::u16string_view lacking = lacking_characters) {
    using icv_test::text_piece;
    return icv_test::mixed_text(characters, seed,
                                {{{45, text_piece::ascii_letter},
                                  {88, text_piece::korean},
                                  {93, text_piece::line_end},
                                  {95, text_piece::byte_order_mark},
                                  {96, text_piece::nul},
                                  {100, text_piece::lacking}},
                                 30,
                                 lacking});
}

// The framework's UCS-2LE reader takes U+FEFF for a mark wherever it stands and refuses U+FFFE
// and U+FFFF; glibc hands the bridge each of them as a character, and the bridge treats them
// as characters ISO-2022-KR lacks for which the transliteration library has no proposal, as
// the framework treats U+0E01. The framework's results for the text below are those the bridge
// must give for `text` (a byte-order mark stays one only as the very first character).
std::u16string as_the_bridge_reads(std::u16string text) {
    for (size_t i = 0; i < text.size(); ++i)
        if ((text[i] == u'\uFEFF' && i != 0) || text[i] == u'\uFFFE' || text[i] == u'\uFFFF')
            text[i] = u'\u0E01';
    return text;
}

std::string as_the_bridge_reads(const std::string& ucs2) {
    std::u16string text;
    for (size_t i = 0; i + 1 < ucs2.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(ucs2[i]) |
                                      (static_cast<unsigned char>(ucs2[i + 1]) << 8));
    std::string read = ucs2le(as_the_bridge_reads(text));
    if (ucs2.size() % 2 != 0) read += ucs2.back();
    return read;
}

// --- the framework's conversions, the expected results -----------------------------------

struct framework_result {
    std::string output;
    size_t result = 0;  // of the conversion call
    int error = 0;      // its errno when it failed
    size_t consumed = 0;
};

// One call with room for everything, then the end of the stream unless the call failed.
framework_result framework(const char* to, const char* from, const std::string& input) {
    framework_result r;
    icv_t cd = icv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<icv_t>(-1)) << to << " from " << from;
    if (cd == reinterpret_cast<icv_t>(-1)) return r;
    const icv_test::whole_conversion whole =
        icv_test::convert_whole(cd, input, icv_test::end_of_stream::after_success);
    EXPECT_NE(whole.end_result, failed);
    r.result = whole.result;
    r.error = whole.error;
    r.consumed = whole.consumed;
    r.output = whole.output;
    icv_close(cd);
    return r;
}

// Characters ISO-2022-KR lacks stop the bridge, as they stop the C library's own converters,
// unless the target's suffix says what to do with them. The tests of everything else ask for
// //TRANSLIT: the transliteration library's proposal, else "?", as the framework writes them
// under the same suffix (both use this build's library).
const char* const replacing_encoder = "ICV-ISO-2022-KR//TRANSLIT";
const char* const replacing_framework = "ISO-2022-KR//TRANSLIT";

// What the bridge writes for `ucs2` under //TRANSLIT, the end of the stream included.
std::string encoded(const std::string& ucs2) {
    return framework(replacing_framework, "UCS-2LE", as_the_bridge_reads(ucs2)).output;
}

// What the framework writes for `ucs2` without the end of the stream: what a conversion that
// stops with an error has written.
std::string encoded_unflushed(const std::string& ucs2, const char* to = "ISO-2022-KR") {
    icv_t cd = icv_open(to, "UCS-2LE");
    EXPECT_NE(cd, reinterpret_cast<icv_t>(-1));
    if (cd == reinterpret_cast<icv_t>(-1)) return {};
    std::string in = ucs2;
    std::string out(8 * ucs2.size() + 16, '\0');
    char* ip = in.data();
    size_t in_left = in.size();
    char* op = out.data();
    size_t out_left = out.size();
    EXPECT_NE(icv(cd, &ip, &in_left, &op, &out_left), failed);
    icv_close(cd);
    return std::string(out.data(), op);
}
std::string decoded(const std::string& iso2022kr) {
    return framework("UCS-2LE", "ISO-2022-KR", iso2022kr).output;
}

// --- the C library's iconv in this process -------------------------------------------------

class glibc_cd {
public:
    glibc_cd(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        EXPECT_NE(cd_, no_cd) << to << " from " << from << ": " << std::strerror(errno);
    }
    ~glibc_cd() {
        if (cd_ != no_cd) iconv_close(cd_);
    }
    glibc_cd(const glibc_cd&) = delete;
    glibc_cd& operator=(const glibc_cd&) = delete;
    bool ok() const { return cd_ != no_cd; }
    iconv_t get() const { return cd_; }

    // Converts input[*at..] into `out` with at most `room` bytes; returns iconv's result.
    size_t convert(const std::string& input, size_t* at, std::string* out, size_t room,
                   int* error) {
        std::string buffer(room, '\0');
        char* in = const_cast<char*>(input.data()) + *at;
        size_t in_left = input.size() - *at;
        char* o = buffer.data();
        size_t o_left = room;
        errno = 0;
        const size_t r = iconv(cd_, &in, &in_left, &o, &o_left);
        *error = r == failed ? errno : 0;
        *at = static_cast<size_t>(in - input.data());
        out->append(buffer.data(), o);
        return r;
    }

    // The end of the stream into at most `room` bytes.
    size_t flush(std::string* out, size_t room, int* error) {
        std::string buffer(room + 1, '\0');
        char* o = buffer.data();
        size_t o_left = room;
        errno = 0;
        const size_t r = iconv(cd_, nullptr, nullptr, &o, &o_left);
        *error = r == failed ? errno : 0;
        out->append(buffer.data(), o);
        return r;
    }

private:
    iconv_t cd_;
};

// The whole input through glibc, `room` bytes of output per call, then the end of the stream.
// Fails the test when a call neither converts nor writes anything.
std::string convert_all(glibc_cd& cd, const std::string& input, size_t room) {
    std::string out;
    size_t at = 0;
    while (at < input.size()) {
        const size_t before_at = at;
        const size_t before_out = out.size();
        int error = 0;
        const size_t r = cd.convert(input, &at, &out, room, &error);
        if (r == failed && error != E2BIG) {
            ADD_FAILURE() << "errno " << error << " at " << at;
            return out;
        }
        if (at == before_at && out.size() == before_out) {
            ADD_FAILURE() << "no progress with " << room << " bytes of room at " << at;
            return out;
        }
    }
    for (;;) {
        int error = 0;
        if (cd.flush(&out, room, &error) != failed) break;
        if (error != E2BIG) {
            ADD_FAILURE() << "flush: errno " << error;
            break;
        }
    }
    return out;
}

std::string through_glibc(const char* to, const char* from, const std::string& input,
                          size_t room) {
    glibc_cd cd(to, from);
    return cd.ok() ? convert_all(cd, input, room) : std::string();
}

// --- the system's iconv program ----------------------------------------------------------

class GconvIconvProgram : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef ICV_GCONV_CHILD_UNSUPPORTED
        GTEST_SKIP() << "the bridge of this build cannot be loaded by an uninstrumented program";
#endif
    }

    std::string write_file(const std::string& name, const std::string& data) const {
        const fs::path path = scratch_ / name;
        std::ofstream(path, std::ios::binary) << data;
        return path.string();
    }

    process_result iconv_program(std::vector<std::string> arguments, const std::string& input,
                                 const std::string& gconv_dir = ICV_GCONV_DIR) const {
        process_request request;
        request.program = ICV_SYSTEM_ICONV;
        request.arguments = std::move(arguments);
        request.arguments.push_back(write_file("input", input));
        request.environment = {{"GCONV_PATH", gconv_dir}, {"LC_ALL", "C"}};
#ifdef ICV_GCONV_CHILD_PRELOAD
        // The bridge of an instrumented build needs the sanitizer's runtime loaded first.
        request.environment.emplace_back("LD_PRELOAD", ICV_GCONV_CHILD_PRELOAD);
        request.environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
#endif
        return run_process(request);
    }

    process_result encode(const std::string& ucs2, std::vector<std::string> options = {},
                          const char* target = "ICV-ISO-2022-KR") const {
        std::vector<std::string> arguments = {"-f", "UCS-2LE", "-t", target};
        arguments.insert(arguments.begin(), options.begin(), options.end());
        return iconv_program(arguments, ucs2);
    }

    process_result decode(const std::string& iso2022kr,
                          std::vector<std::string> options = {}) const {
        std::vector<std::string> arguments = {"-f", "ICV-ISO-2022-KR", "-t", "UCS-2LE"};
        arguments.insert(arguments.begin(), options.begin(), options.end());
        return iconv_program(arguments, iso2022kr);
    }

    icv_test::scratch_directory scratch_directory_{"gconv_bridge_test"};
    const fs::path scratch_ = scratch_directory_.path();
};

// The program's messages begin with its name as it was started (argv[0]).
std::string program_message(const std::string& text) {
    return std::string(ICV_SYSTEM_ICONV) + ": " + text + "\n";
}

struct text_case {
    const char* name;
    std::u16string text;
};
void PrintTo(const text_case& c, std::ostream* os) { *os << c.name; }

const text_case text_cases[] = {
    {"Empty", u""},
    {"Ascii", u"Hello, world.\n"},
    {"Hangul", u"\uAC00\uB098\uB2E4"},
    {"MixedLines", u"\uD55C\uAE00 text\n\uAC00 \uB098\n\nend \uB2E4"},
    {"HanjaAndJamo", u"\u4E00\u5927 \u3131\u314F"},
    {"KoreanAtTheEnd", u"abc \uAC00"},
    {"Lacking", u"caf\u00E9 \u0E01 \uB620"},
    {"ByteOrderMarkAtTheStart", u"\uFEFFa\uAC00"},
    // Only the first is a mark; the others are characters ISO-2022-KR lacks.
    {"ByteOrderMarks", u"\uFEFFa\uFEFF\uAC00\uFEFF"},
    {"MarksAfterTheStart", u"a\uFEFF\uFEFF"},
    {"Noncharacters", u"\uAC00\uFFFEb\uFFFF"},
    {"Nul", std::u16string(u"a\0\uAC00\0b", 5)},
    {"Generated", mixed_text(3000, 7)},
};

class GconvEncoding : public GconvIconvProgram,
                      public ::testing::WithParamInterface<text_case> {};

// Asked to replace what ISO-2022-KR lacks, the bridge writes the framework's bytes; asked for
// nothing, it writes the same up to the first such character and stops there.
TEST_P(GconvEncoding, GivesTheFrameworksBytesAndBack) {
    const std::string input = ucs2le(GetParam().text);
    const std::string read = as_the_bridge_reads(input);
    const framework_result expected = framework(replacing_framework, "UCS-2LE", read);
    ASSERT_NE(expected.result, failed);

    const process_result forward = encode(input, {}, replacing_encoder);
    EXPECT_EQ(forward.exit_status, 0);
    EXPECT_EQ(forward.standard_error, "");
    EXPECT_EQ(hex(forward.standard_output), hex(expected.output));

    const process_result strict = encode(input);
    if (expected.result == 0) {
        EXPECT_EQ(strict.exit_status, 0);
        EXPECT_EQ(strict.standard_error, "");
        EXPECT_EQ(hex(strict.standard_output), hex(expected.output));
    } else {
        const framework_result plain = framework("ISO-2022-KR", "UCS-2LE", read);
        size_t first_lacking = 0;
        while (framework("ISO-2022-KR", "UCS-2LE", read.substr(first_lacking, 2)).result == 0)
            first_lacking += 2;
        EXPECT_EQ(strict.exit_status, 1);
        EXPECT_EQ(strict.standard_error,
                  program_message("illegal input sequence at position " +
                                  std::to_string(first_lacking)));
        EXPECT_EQ(hex(strict.standard_output),
                  hex(encoded_unflushed(input.substr(0, first_lacking))));
        EXPECT_NE(plain.output, strict.standard_output);
    }

    const process_result back = decode(forward.standard_output);
    EXPECT_EQ(back.exit_status, 0);
    EXPECT_EQ(back.standard_error, "");
    EXPECT_EQ(hex(back.standard_output), hex(decoded(expected.output)));
}

INSTANTIATE_TEST_SUITE_P(Texts, GconvEncoding, ::testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct bytes_case {
    const char* name;
    std::string input;
};
void PrintTo(const bytes_case& c, std::ostream* os) { *os << c.name; }

class GconvDecoding : public GconvIconvProgram,
                      public ::testing::WithParamInterface<bytes_case> {};

TEST_P(GconvDecoding, GivesTheFrameworksCharacters) {
    const framework_result expected = framework("UCS-2LE", "ISO-2022-KR", GetParam().input);
    ASSERT_NE(expected.result, failed);
    const process_result result = decode(GetParam().input);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(hex(result.standard_output), hex(expected.output));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, GconvDecoding,
    ::testing::Values(
        bytes_case{"Ascii", "plain text\n"},
        bytes_case{"DesignatorAtTheStart", designator + bytes("0E 30 21 0F 41 0A")},
        bytes_case{"DesignatorOnEveryLine",
                   designator + bytes("0E 30 21 0F 0A") + designator + bytes("0E 33 2A 0F 0A")},
        bytes_case{"DesignatorBeforeShiftOut", bytes("41 42") + designator + bytes("0E 30 21 0F")},
        bytes_case{"ShiftOutWithoutDesignator", bytes("0E 30 21 0F 43")},
        bytes_case{"RepeatedShifts", designator + bytes("0E 0E 30 21 0F 0F 0E 0F 44")},
        bytes_case{"EndsShiftedOut", designator + bytes("0E 30 21 33 2A")},
        bytes_case{"Generated", encoded(ucs2le(mixed_text(3000, 11)))}),
    [](const auto& info) { return std::string(info.param.name); });

// The ways of asking the iconv program what to do with a character the target lacks.
struct way_of_asking {
    const char* name;
    std::vector<std::string> options;
    const char* suffix;

    bool replaces() const { return std::strstr(suffix, "//TRANSLIT") != nullptr; }
    bool ignore_suffix() const { return std::strcmp(suffix, "//IGNORE") == 0; }
    bool leaves_out() const { return !replaces() && (options.size() == 1 || ignore_suffix()); }
    bool stops() const { return !replaces() && !leaves_out(); }

    // The program's arguments for converting from `from` to `target` with this suffix.
    std::vector<std::string> arguments(const char* from, const char* target) const {
        std::vector<std::string> a = options;
        for (const char* word : {"-f", from, "-t"}) a.push_back(word);
        a.push_back(std::string(target) + suffix);
        return a;
    }
};

const way_of_asking ways_of_asking[] = {
    {"plain", {}, ""},
    {"translit", {}, "//TRANSLIT"},
    {"ignore", {}, "//IGNORE"},
    {"-c", {"-c"}, ""},
    {"translit and -c", {"-c"}, "//TRANSLIT"},
    // Transliterated and nothing left out: no error at the end.
    {"translit and ignore", {}, "//TRANSLIT//IGNORE"},
    {"ignore and translit", {}, "//IGNORE//TRANSLIT"},
};

// A character ISO-2022-KR lacks, through the system's iconv program: the same exit status and
// message as the C library's own ISO-2022-KR gives for it, with each way of asking. Stopped,
// the output holds what came before; //TRANSLIT writes the library's proposal, else "?" (U+0E01
// has none in any library); //IGNORE and -c leave it out.
TEST_F(GconvIconvProgram, ACharacterTheTargetLacksIsTreatedAsTheLibrarysOwnConvertersTreatIt) {
    const struct {
        std::u16string text;
        std::string stopped;  // what the program writes before it stops
    } texts[] = {
        {u"\u0E01", ""},
        {u"A\u0E01B", "A"},
        // Stopped while shifted out: the program writes no shift-in after an error.
        {u"\uAC00\u0E01\uAC00", designator + bytes("0E 30 21")},
        {u"ab\uB620\u0E01c\n", "ab"},
        // U+FEFF after the start is ZERO WIDTH NO-BREAK SPACE; U+FFFE and U+FFFF come through
        // glibc's UCS-2LE as characters.
        {u"a\uFEFFb", "a"},
        {u"\uAC00\uFEFF", designator + bytes("0E 30 21")},
        {u"x\uFFFEy\uFFFF", "x"},
    };
    for (const auto& t : texts) {
        const std::string input = ucs2le(t.text);
        for (const way_of_asking& w : ways_of_asking) {
            SCOPED_TRACE(hex(input) + " " + w.name);
            std::string expected = t.stopped;
            if (w.replaces()) expected = encoded(input);
            // Under //IGNORE the program stops on the error reported at the end, without
            // ending the stream; -c goes on and ends it.
            if (w.leaves_out())
                expected = w.ignore_suffix()
                               ? encoded_unflushed(input, "ISO-2022-KR//IGNORE")
                               : framework("ISO-2022-KR//IGNORE", "UCS-2LE", input).output;

            // The C library's ISO-2022-KR always writes the designator first; when nothing at
            // all comes out, iconv -c answers as for the library's converters that write
            // nothing of their own, such as ISO-8859-1 (which lacks U+0E01 too).
            const char* libc_target =
                expected.empty() && w.leaves_out() ? "ISO-8859-1" : "ISO-2022-KR";
            const process_result libc = iconv_program(w.arguments("UCS-2LE", libc_target), input);
            const process_result ours =
                iconv_program(w.arguments("UCS-2LE", "ICV-ISO-2022-KR"), input);
            EXPECT_EQ(ours.exit_status, libc.exit_status);
            EXPECT_EQ(ours.standard_error, libc.standard_error);
            EXPECT_EQ(hex(ours.standard_output), hex(expected));
            if (w.stops()) {
                EXPECT_EQ(ours.exit_status, 1);
            }
        }
    }
}

// What glibc hands the bridge as characters but our module cannot take as themselves: code
// points beyond U+FFFF (UCS-2 has no form for them), U+FFFE and U+FFFF (our UCS-2 refuses
// them) and U+FEFF after the start of a stream (a character there, not a mark). Each is a
// character ISO-2022-KR lacks: the exit status and message of the C library's own ISO-2022-KR
// with every way of asking, and "?" under //TRANSLIT (the library has no proposal for them),
// as icvconv --unmappable=translit writes. iconv() counts each "?" and each transliteration.
TEST_F(GconvIconvProgram, CharactersTheModuleCannotTakeAreCharactersTheTargetLacks) {
    const struct {
        const char* name;
        std::string utf8;
        std::string stopped;   // what the program writes before it stops
        std::string replaced;  // under //TRANSLIT
        std::string left_out;  // under //IGNORE or -c
        size_t replaced_characters;
    } texts[] = {
        {"BeyondUcs2", "x\xF0\x9F\x98\x80y\n", "x", "x?y\n", "xy\n", 1},
        {"Noncharacters", "x\xEF\xBF\xBEy\xEF\xBF\xBFz\n", "x", "x?y?z\n", "xyz\n", 2},
        {"MarkAfterTheStart", "a\xEF\xBB\xBF" "b\n", "a", "a?b\n", "ab\n", 1},
        // The "?" is written shifted in, and the Korean after it shifted out again.
        {"BeyondUcs2AmongKorean", "\xEA\xB0\x80\xF0\x9F\x98\x80\xEB\x82\x98\n",
         designator + bytes("0E 30 21"), designator + bytes("0E 30 21 0F 3F 0E 33 2A 0F 0A"),
         designator + bytes("0E 30 21 33 2A 0F 0A"), 1},
        {"Transliterated", "caf\xC3\xA9\n", "caf", "cafe\n", "caf\n", 1},
    };
    for (const auto& t : texts) {
        for (const way_of_asking& w : ways_of_asking) {
            SCOPED_TRACE(std::string(t.name) + " " + w.name);
            const std::string& expected =
                w.replaces() ? t.replaced : w.leaves_out() ? t.left_out : t.stopped;
            const process_result libc = iconv_program(w.arguments("UTF-8", "ISO-2022-KR"), t.utf8);
            const process_result ours =
                iconv_program(w.arguments("UTF-8", "ICV-ISO-2022-KR"), t.utf8);
            EXPECT_EQ(ours.exit_status, libc.exit_status);
            EXPECT_EQ(ours.standard_error, libc.standard_error);
            EXPECT_EQ(hex(ours.standard_output), hex(expected));
            EXPECT_EQ(ours.exit_status, w.stops() || w.ignore_suffix() ? 1 : 0);
        }

        SCOPED_TRACE(std::string(t.name) + " through iconv()");
        glibc_cd cd(replacing_encoder, "UTF-8");
        ASSERT_TRUE(cd.ok());
        std::string out;
        size_t at = 0;
        int error = 0;
        EXPECT_EQ(cd.convert(t.utf8, &at, &out, 256, &error), t.replaced_characters);
        EXPECT_EQ(at, t.utf8.size());
        EXPECT_EQ(hex(out), hex(t.replaced));
    }
}

// Only the very first character of a stream can be a byte-order mark, which is left out
// without notice, in every way of asking (the C library's own ISO-2022-KR, which knows no
// mark, refuses it). A U+FEFF after it is a character, even right after the mark.
TEST_F(GconvIconvProgram, OnlyTheFirstCharacterOfAStreamIsAMark) {
    struct outcome {
        std::string output;
        std::string message;  // of the program, which then exits with status 1; or none
    };
    const struct {
        std::string utf8;
        outcome plain, translit, ignore, c;  // c: iconv -c
    } texts[] = {
        {"\xEF\xBB\xBF" "ab\n", {"ab\n", ""}, {"ab\n", ""}, {"ab\n", ""}, {"ab\n", ""}},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "a\n",
         {"", "illegal input sequence at position 3"},
         {"?a\n", ""},
         {"a\n", "illegal input sequence at position 8"},
         {"a\n", ""}},
    };
    for (const auto& t : texts) {
        for (const way_of_asking& w : ways_of_asking) {
            SCOPED_TRACE(hex(t.utf8) + " " + w.name);
            const outcome& expected = w.replaces()        ? t.translit
                                      : w.ignore_suffix() ? t.ignore
                                      : w.leaves_out()    ? t.c
                                                          : t.plain;
            const process_result ours =
                iconv_program(w.arguments("UTF-8", "ICV-ISO-2022-KR"), t.utf8);
            EXPECT_EQ(hex(ours.standard_output), hex(expected.output));
            EXPECT_EQ(ours.standard_error,
                      expected.message.empty() ? "" : program_message(expected.message));
            EXPECT_EQ(ours.exit_status, expected.message.empty() ? 0 : 1);
        }
    }
}

struct omit_case {
    const char* name;
    bool encoding;
    std::string input;
};
void PrintTo(const omit_case& c, std::ostream* os) { *os << c.name; }

class GconvOmitInvalid : public GconvIconvProgram,
                         public ::testing::WithParamInterface<omit_case> {};

// iconv -c leaves out what cannot be converted, as the framework's //IGNORE does.
TEST_P(GconvOmitInvalid, DropsWhatTheFrameworkDrops) {
    const omit_case& c = GetParam();
    const framework_result expected = c.encoding
                                          ? framework("ISO-2022-KR//IGNORE", "UCS-2LE", c.input)
                                          : framework("UCS-2LE//IGNORE", "ISO-2022-KR", c.input);
    ASSERT_NE(expected.result, failed);
    const framework_result plain = c.encoding ? framework("ISO-2022-KR", "UCS-2LE", c.input)
                                              : framework("UCS-2LE", "ISO-2022-KR", c.input);
    ASSERT_TRUE(plain.result == failed || plain.output != expected.output)
        << "nothing in the input to leave out";
    const process_result result = c.encoding ? encode(c.input, {"-c"}) : decode(c.input, {"-c"});
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(hex(result.standard_output), hex(expected.output));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, GconvOmitInvalid,
    ::testing::Values(
        omit_case{"LoneHighSurrogate", true, ucs2le(u"A\xD800" u"B")},
        omit_case{"LoneLowSurrogateInKorean", true, ucs2le(u"\uAC00\xDC00\uB098")},
        omit_case{"Noncharacters", true, ucs2le(u"a\uFFFE\uAC00\uFFFF" u"b")},
        omit_case{"Lacking", true, ucs2le(u"x\u00E9\uAC00\u0E01y")},
        omit_case{"EverythingAtOnce", true, ucs2le(u"\xD800\u00E9\uFFFE\uAC00\xDFFF.")},
        omit_case{"HighByte", false, bytes("41 80 42")},
        omit_case{"LineEndWhileShiftedOut", false, designator + bytes("0E 30 21 0A 30 21 0F")},
        omit_case{"WrongEscape", false, bytes("41 1B 28 42 43")},
        omit_case{"ControlWhileShiftedOut", false, designator + bytes("0E 30 21 07 0F 41")}),
    [](const auto& info) { return std::string(info.param.name); });

struct illegal_case {
    const char* name;
    bool encoding;
    std::string input;
    size_t position;  // of the offending character, in input bytes
};
void PrintTo(const illegal_case& c, std::ostream* os) { *os << c.name; }

class GconvIllegalInput : public GconvIconvProgram,
                          public ::testing::WithParamInterface<illegal_case> {};

// The program's usual message and status; what came before is written.
TEST_P(GconvIllegalInput, StopsTheProgramAtItsPosition) {
    const illegal_case& c = GetParam();
    const framework_result expected = c.encoding ? framework("ISO-2022-KR", "UCS-2LE", c.input)
                                                 : framework("UCS-2LE", "ISO-2022-KR", c.input);
    ASSERT_EQ(expected.error, EILSEQ);
    ASSERT_EQ(expected.consumed, c.position);

    const process_result result = c.encoding ? encode(c.input) : decode(c.input);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.standard_error, program_message("illegal input sequence at position " +
                                                     std::to_string(c.position)));
    EXPECT_EQ(hex(result.standard_output), hex(expected.output));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, GconvIllegalInput,
    ::testing::Values(
        illegal_case{"Surrogate", true, ucs2le(u"AB\xD800" u"C"), 4},
        illegal_case{"SurrogateAfterKorean", true, ucs2le(u"\uAC00\xDFFF"), 2},
        illegal_case{"Noncharacter", true, ucs2le(u"x\uAC00y\uFFFF"), 6},
        illegal_case{"HighByte", false, bytes("41 42 80"), 2},
        illegal_case{"LineEndWhileShiftedOut", false, designator + bytes("0E 30 21 0A"), 7},
        illegal_case{"WrongEscape", false, bytes("41 1B 28 42"), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GconvIconvProgram, ReportsInputCutOffInsideACharacter) {
    const std::string message =
        program_message("incomplete character or shift sequence at end of buffer");
    const struct {
        bool encoding;
        std::string input;
        std::string written;  // the "A" before the cut-off character
    } cases[] = {
        {true, ucs2le(u"A") + bytes("00"), "A"},
        {false, bytes("41 1B 24 29"), ucs2le(u"A")},
        {false, bytes("41") + designator + bytes("0E 30"), ucs2le(u"A")},
    };
    for (const auto& c : cases) {
        const process_result result = c.encoding ? encode(c.input) : decode(c.input);
        EXPECT_EQ(result.exit_status, 1) << hex(c.input);
        EXPECT_EQ(result.standard_error, message) << hex(c.input);
        EXPECT_EQ(hex(result.standard_output), hex(c.written));
    }
}

// Megabytes pass through the program's buffers as through one call of the framework, into
// ISO-2022-KR, back, and on to UTF-8 through the C library's own step after the bridge.
TEST_F(GconvIconvProgram, LargeInputGivesTheFrameworksBytes) {
    const std::string input = ucs2le(mixed_text(2'000'000, 2024));
    const std::string expected = encoded(input);
    ASSERT_GT(expected.size(), 1'000'000u);

    const process_result forward = encode(input, {}, replacing_encoder);
    EXPECT_EQ(forward.exit_status, 0);
    EXPECT_EQ(forward.standard_error, "");
    ASSERT_EQ(forward.standard_output.size(), expected.size());
    EXPECT_TRUE(forward.standard_output == expected);

    const std::string expected_back = decoded(expected);
    const process_result back = decode(forward.standard_output);
    EXPECT_EQ(back.exit_status, 0);
    ASSERT_EQ(back.standard_output.size(), expected_back.size());
    EXPECT_TRUE(back.standard_output == expected_back);

    const process_result utf8 =
        iconv_program({"-f", "ICV-ISO-2022-KR", "-t", "UTF-8"}, forward.standard_output);
    EXPECT_EQ(utf8.exit_status, 0);
    const std::string expected_utf8 = through_glibc("UTF-8", "UCS-2LE", expected_back, 1 << 20);
    ASSERT_EQ(utf8.standard_output.size(), expected_utf8.size());
    EXPECT_TRUE(utf8.standard_output == expected_utf8);
}

// //TRANSLIT reaches the transliteration library: the bridge of the build tree uses this
// build's library, as the framework does through the module built against it, whatever the
// machine has installed. A bridge without a library writes "?" for every such character.
TEST_F(GconvIconvProgram, TransliteratesThroughTheLibrary) {
    const std::string input = ucs2le(u"caf\u00E9 \uB620 \uFB01 \u0E01");
    const framework_result expected = framework("ISO-2022-KR//TRANSLIT", "UCS-2LE", input);
    ASSERT_NE(expected.result, failed);
    const std::string question_marks = "caf? ? ? ?";
    ASSERT_NE(expected.output, question_marks) << "the library transliterated nothing";

    const std::vector<std::string> translit = {"-f", "UCS-2LE", "-t", "ICV-ISO-2022-KR//TRANSLIT"};
    const process_result result = iconv_program(translit, input);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(hex(result.standard_output), hex(expected.output));
    // Without the suffix the bridge stops at the first character ISO-2022-KR lacks.
    const process_result plain = iconv_program({"-f", "UCS-2LE", "-t", "ICV-ISO-2022-KR"}, input);
    EXPECT_EQ(plain.exit_status, 1);
    EXPECT_EQ(hex(plain.standard_output), hex("caf"));

    const process_result without_library =
        iconv_program(translit, input, ICV_TEST_GCONV_WITHOUT_LIBRARY_DIR);
    EXPECT_EQ(without_library.exit_status, 0);
    EXPECT_EQ(without_library.standard_error, "");
    EXPECT_EQ(hex(without_library.standard_output), hex(question_marks));
}

// cmake --install puts the objects and gconv-modules into a directory of their own, which
// works as GCONV_PATH. The installed bridge transliterates with the library installed in its
// own prefix, and with no other: without one there, it writes "?".
TEST_F(GconvIconvProgram, InstalledDirectoryWorks) {
    const fs::path prefix = scratch_ / "prefix";
    process_request install;
    install.program = ICV_CMAKE_COMMAND;
    install.arguments = {"--install", ICV_BUILD_DIR, "--prefix", prefix.string(),
                         "--component", "icv_gconv"};
    const process_result installed = run_process(install);
    ASSERT_EQ(installed.exit_status, 0) << installed.standard_error;

    const fs::path dir = prefix / ICV_GCONV_INSTALL_SUBDIR;
    for (const char* name :
         {"gconv-modules", "ICV-UCS2LE-ISO2022KR.so", "ICV-ISO2022KR-UCS2LE.so"})
        EXPECT_TRUE(fs::is_regular_file(dir / name)) << (dir / name);

    const std::string input = ucs2le(u"\uD55C\uAE00 ok");
    const process_result result =
        iconv_program({"-f", "UCS-2LE", "-t", "ICV-ISO-2022-KR"}, input, dir.string());
    EXPECT_EQ(result.exit_status, 0) << result.standard_error;
    EXPECT_EQ(hex(result.standard_output), hex(encoded(input)));

    const std::string lacking = ucs2le(u"caf\u00E9");
    const std::vector<std::string> translit = {"-f", "UCS-2LE", "-t", "ICV-ISO-2022-KR//TRANSLIT"};
    const process_result without_library = iconv_program(translit, lacking, dir.string());
    EXPECT_EQ(without_library.exit_status, 0) << without_library.standard_error;
    EXPECT_EQ(without_library.standard_output, "caf?");

    const fs::path library = prefix / ICV_TRANSLIT_INSTALL_SUBPATH;
    fs::create_directories(library.parent_path());
    fs::copy_file(ICV_TRANSLIT_LIBRARY_OF_BUILD, library);
    const process_result with_library = iconv_program(translit, lacking, dir.string());
    EXPECT_EQ(with_library.exit_status, 0) << with_library.standard_error;
    EXPECT_EQ(with_library.standard_output, "cafe");
}

// --- iconv(3) in this process ------------------------------------------------------------

struct count_case {
    const char* name;
    std::u16string text;
    size_t lacking;  // characters ISO-2022-KR lacks
};
void PrintTo(const count_case& c, std::ostream* os) { *os << c.name; }

class GconvIrreversibleCount : public ::testing::TestWithParam<count_case> {};

// iconv() counts characters, as glibc does; the framework counts their input bytes.
TEST_P(GconvIrreversibleCount, IsTheNumberOfCharactersReplaced) {
    const count_case& c = GetParam();
    const std::string input = ucs2le(c.text);
    const framework_result expected =
        framework(replacing_framework, "UCS-2LE", as_the_bridge_reads(input));
    ASSERT_EQ(expected.result, 2 * c.lacking);

    glibc_cd cd(replacing_encoder, "UCS-2LE");
    ASSERT_TRUE(cd.ok());
    std::string out;
    size_t at = 0;
    int error = 0;
    EXPECT_EQ(cd.convert(input, &at, &out, input.size() * 8 + 16, &error), c.lacking);
    EXPECT_EQ(at, input.size());
    EXPECT_EQ(cd.flush(&out, 16, &error), 0u);
    EXPECT_EQ(hex(out), hex(expected.output));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GconvIrreversibleCount,
    ::testing::Values(count_case{"None", u"abc \uAC00", 0}, count_case{"One", u"\u00E9", 1},
                      count_case{"AmongKorean", u"\uAC00\u00E9\uB098\u0E01", 2},
                      count_case{"MarkNotCounted", u"\uFEFF\u00E9", 1},
                      // Only the first U+FEFF is a mark; the second becomes "?".
                      count_case{"MarkAfterTheStartCounted", u"\uFEFF\u00E9\uFEFF", 2},
                      count_case{"Noncharacters", u"a\uFFFE\uFFFF", 2},
                      count_case{"Many", u"\u00E9\u00E9 \u00E9\n\uB620", 4}),
    [](const auto& info) { return std::string(info.param.name); });

struct route {
    const char* to;
    const char* from;
};

// The most bytes one character of mixed_text becomes: 똠 as the first Korean of a stream, the
// designator, SO and the four jamo the transliteration library proposes for it. Without 똠,
// the designator, SO and one pair: 7.
size_t longest_character_output() {
    return encoded_unflushed(ucs2le(u"\uB620"), replacing_framework).size();
}
constexpr size_t longest_character_output_but_ttom = 7;

// Small output buffers: E2BIG, and the next call goes on where the last one stopped, each
// character written whole.
TEST(GconvSmallBuffers, GiveE2bigAndContinueExactly) {
    const std::string text = ucs2le(mixed_text(600, 3));
    const std::string iso = encoded(text);
    const std::string text_but_ttom = ucs2le(mixed_text(600, 3, lacking_characters_but_ttom));
    const std::string iso_but_ttom = encoded(text_but_ttom);
    const std::string back = decoded(iso);
    const std::string utf8 = through_glibc("UTF-8", "UCS-2LE", back, 1 << 16);
    const size_t longest = longest_character_output();
    constexpr size_t shortest = longest_character_output_but_ttom;
    const struct {
        route r;
        const std::string& input;
        const std::string& expected;
        std::vector<size_t> rooms;  // each at least the longest character's output
    } cases[] = {
        {{replacing_encoder, "UCS-2LE"}, text, iso, {longest, longest + 1, longest + 3, 33}},
        {{replacing_encoder, "UCS-2LE"},
         text_but_ttom,
         iso_but_ttom,
         {shortest, shortest + 1, shortest + 2, shortest + 3, 16, 33}},
        {{"UCS-2LE", "ICV-ISO-2022-KR"}, iso, back, {2, 3, 4, 6, 10}},
        {{"UTF-8", "ICV-ISO-2022-KR"}, iso, utf8, {3, 4, 5, 7, 11}},
    };
    for (const auto& c : cases) {
        for (size_t room : c.rooms) {
            SCOPED_TRACE(std::string(c.r.to) + " from " + c.r.from + ", room " +
                         std::to_string(room));
            const std::string out = through_glibc(c.r.to, c.r.from, c.input, room);
            ASSERT_EQ(out.size(), c.expected.size());
            EXPECT_TRUE(out == c.expected) << hex(out.substr(0, 64));
        }
    }
}

TEST(GconvSmallBuffers, StopBeforeACharacterThatDoesNotFit) {
    glibc_cd cd("ICV-ISO-2022-KR", "UCS-2LE");
    ASSERT_TRUE(cd.ok());
    const std::string input = ucs2le(u"ab\uAC00");
    std::string out;
    size_t at = 0;
    int error = 0;
    // "ab" fits; the Korean character needs the designator, SO and two bytes.
    EXPECT_EQ(cd.convert(input, &at, &out, 6, &error), failed);
    EXPECT_EQ(error, E2BIG);
    EXPECT_EQ(at, 4u);
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(cd.convert(input, &at, &out, 7, &error), 0u);
    EXPECT_EQ(at, input.size());
    EXPECT_EQ(hex(out), hex("ab" + designator + bytes("0E 30 21")));
}

struct error_case {
    const char* name;
    route r;
    std::string input;
    int error;
    size_t position;      // where *inbuf stands after the failing call
    std::string written;  // the output before it
};
void PrintTo(const error_case& c, std::ostream* os) { *os << c.name; }

class GconvConversionErrors : public ::testing::TestWithParam<error_case> {};

TEST_P(GconvConversionErrors, LeaveInbufAtTheOffendingCharacter) {
    const error_case& c = GetParam();
    glibc_cd cd(c.r.to, c.r.from);
    ASSERT_TRUE(cd.ok());
    std::string out;
    size_t at = 0;
    int error = 0;
    EXPECT_EQ(cd.convert(c.input, &at, &out, 256, &error), failed);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(at, c.position);
    EXPECT_EQ(hex(out), hex(c.written));
    // A second call fails the same way, without moving.
    EXPECT_EQ(cd.convert(c.input, &at, &out, 256, &error), failed);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(at, c.position);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, GconvConversionErrors,
    ::testing::Values(
        error_case{"Surrogate", {"ICV-ISO-2022-KR", "UCS-2LE"}, ucs2le(u"AB\xD800" u"C"),
                   EILSEQ, 4, "AB"},
        error_case{"Noncharacter", {"ICV-ISO-2022-KR", "UCS-2LE"}, ucs2le(u"\uAC00\uFFFE"),
                   EILSEQ, 2, designator + bytes("0E 30 21")},
        // UTF-8 comes through glibc's INTERNAL; UCS-2 has no form beyond U+FFFF.
        error_case{"BeyondUcs2", {"ICV-ISO-2022-KR", "UTF-8"}, "a\xF0\x9F\x98\x80" "b", EILSEQ,
                   1, "a"},
        error_case{"CutOffUnit", {"ICV-ISO-2022-KR", "UCS-2LE"}, ucs2le(u"AB") + bytes("43"),
                   EINVAL, 4, "AB"},
        error_case{"HighByte", {"UCS-2LE", "ICV-ISO-2022-KR"}, bytes("41 80"), EILSEQ, 1,
                   ucs2le(u"A")},
        error_case{"CutOffEscape", {"UCS-2LE", "ICV-ISO-2022-KR"}, bytes("41 1B 24"), EINVAL,
                   1, ucs2le(u"A")},
        error_case{"CutOffPair", {"UCS-2LE", "ICV-ISO-2022-KR"},
                   designator + bytes("0E 30 21 33"), EINVAL, 7, ucs2le(u"\uAC00")},
        // The next step (glibc's ASCII) refuses the Korean character: the bridge's input
        // stands before it, designator and shift included.
        error_case{"RefusedByTheNextStep", {"ASCII", "ICV-ISO-2022-KR"},
                   bytes("41 42") + designator + bytes("0E 30 21 0F"), EILSEQ, 2, "AB"}),
    [](const auto& info) { return std::string(info.param.name); });

// Input in pieces: a character cut off at the end of one call (EINVAL) is presented again with
// the next piece; the shift state carries over from call to call.
TEST(GconvPiecewiseInput, GivesTheSameBytesAsOneCall) {
    const std::string text = ucs2le(mixed_text(400, 5));
    const std::string iso = encoded(text);
    const struct {
        route r;
        const std::string& input;
        std::string expected;
    } cases[] = {
        {{replacing_encoder, "UCS-2LE"}, text, iso},
        {{"UCS-2LE", "ICV-ISO-2022-KR"}, iso, decoded(iso)},
    };
    for (const auto& c : cases) {
        for (size_t piece : {1, 2, 3, 5, 8}) {
            SCOPED_TRACE(std::string(c.r.to) + ", pieces of " + std::to_string(piece));
            glibc_cd cd(c.r.to, c.r.from);
            ASSERT_TRUE(cd.ok());
            std::string out;
            std::string pending;  // bytes presented but not yet converted
            for (size_t at = 0; at < c.input.size(); at += piece) {
                pending += c.input.substr(at, piece);
                size_t used = 0;
                int error = 0;
                const size_t r = cd.convert(pending, &used, &out, 4096, &error);
                if (r == failed) {
                    ASSERT_EQ(error, EINVAL) << "at " << at;
                }
                pending.erase(0, used);
            }
            EXPECT_EQ(pending, "");
            int error = 0;
            EXPECT_EQ(cd.flush(&out, 16, &error), 0u);
            ASSERT_EQ(out.size(), c.expected.size());
            EXPECT_TRUE(out == c.expected);
        }
    }
}

TEST(GconvFlush, WritesShiftInAndStartsANewStream) {
    glibc_cd cd("ICV-ISO-2022-KR", "UCS-2LE");
    ASSERT_TRUE(cd.ok());
    const std::string korean = ucs2le(u"\uAC00");
    std::string out;
    size_t at = 0;
    int error = 0;
    ASSERT_EQ(cd.convert(korean, &at, &out, 64, &error), 0u);
    EXPECT_EQ(hex(out), hex(designator + bytes("0E 30 21")));

    out.clear();
    EXPECT_EQ(cd.flush(&out, 0, &error), failed);
    EXPECT_EQ(error, E2BIG);
    EXPECT_EQ(out, "");
    EXPECT_EQ(cd.flush(&out, 1, &error), 0u);
    EXPECT_EQ(hex(out), "0F");
    EXPECT_EQ(cd.flush(&out, 16, &error), 0u);
    EXPECT_EQ(hex(out), "0F") << "shifted in already";

    // The stream begins anew: the designator once more.
    out.clear();
    at = 0;
    ASSERT_EQ(cd.convert(korean, &at, &out, 64, &error), 0u);
    EXPECT_EQ(hex(out), hex(designator + bytes("0E 30 21")));
}

TEST(GconvFlush, WithoutOutputOnlyResets) {
    glibc_cd cd("ICV-ISO-2022-KR", "UCS-2LE");
    ASSERT_TRUE(cd.ok());
    std::string out;
    size_t at = 0;
    int error = 0;
    ASSERT_EQ(cd.convert(ucs2le(u"\uAC00"), &at, &out, 64, &error), 0u);
    ASSERT_EQ(iconv(cd.get(), nullptr, nullptr, nullptr, nullptr), 0u);
    out.clear();
    at = 0;
    ASSERT_EQ(cd.convert(ucs2le(u"a\uAC00"), &at, &out, 64, &error), 0u);
    EXPECT_EQ(hex(out), hex("a" + designator + bytes("0E 30 21"))) << "no SI: it was reset";
}

TEST(GconvFlush, ResetsTheReaderThroughTheNextStep) {
    glibc_cd cd("UCS-2LE", "ICV-ISO-2022-KR");
    ASSERT_TRUE(cd.ok());
    std::string out;
    size_t at = 0;
    int error = 0;
    const std::string shifted_out = designator + bytes("0E 30 21");
    ASSERT_EQ(cd.convert(shifted_out, &at, &out, 64, &error), 0u);
    EXPECT_EQ(cd.flush(&out, 64, &error), 0u);
    EXPECT_EQ(hex(out), hex(ucs2le(u"\uAC00"))) << "the reader writes nothing at the end";
    // Shifted in again: the same two bytes are ASCII now.
    out.clear();
    const std::string pair = bytes("30 21");
    at = 0;
    ASSERT_EQ(cd.convert(pair, &at, &out, 64, &error), 0u);
    EXPECT_EQ(hex(out), hex(ucs2le(u"0!")));
}

// A stream begins at iconv_open, after the end of the stream and after a reset: its first
// U+FEFF is a mark again. Within a stream the calls' boundaries do not matter: a U+FEFF that
// begins a later call is a character.
TEST(GconvFlush, OnlyTheFirstCharacterOfEachStreamIsAMark) {
    glibc_cd cd(replacing_encoder, "UCS-2LE");
    ASSERT_TRUE(cd.ok());
    enum class action { convert, end_stream, reset };
    const struct {
        action what;
        std::u16string text;
        size_t result;
        std::string output;
    } sequence[] = {
        {action::convert, u"\uFEFFa", 0, "a"},
        {action::convert, u"\uFEFF" "b", 1, "?b"},
        {action::end_stream, u"", 0, ""},
        {action::convert, u"\uFEFF" "c\uFEFF", 1, "c?"},
        {action::reset, u"", 0, ""},
        {action::convert, u"\uFEFF" "d", 0, "d"},
    };
    for (const auto& s : sequence) {
        SCOPED_TRACE(hex(ucs2le(s.text)));
        std::string out;
        int error = 0;
        size_t at = 0;
        const std::string input = ucs2le(s.text);
        switch (s.what) {
            case action::convert:
                EXPECT_EQ(cd.convert(input, &at, &out, 64, &error), s.result);
                EXPECT_EQ(at, input.size());
                break;
            case action::end_stream:
                EXPECT_EQ(cd.flush(&out, 64, &error), s.result);
                break;
            case action::reset:
                EXPECT_EQ(iconv(cd.get(), nullptr, nullptr, nullptr, nullptr), s.result);
                break;
        }
        EXPECT_EQ(hex(out), hex(s.output));
    }
}

// Descriptors of one conversion share glibc's step, never a stream's state.
TEST(GconvDescriptors, KeepTheirOwnState) {
    const std::u16string a_text = u"\uAC00\uB098 \uB2E4";
    const std::u16string b_text = u"xyz\n\uD55C";
    glibc_cd a("ICV-ISO-2022-KR", "UCS-2LE");
    glibc_cd b("ICV-ISO-2022-KR", "UCS-2LE");
    glibc_cd c("ICV-ISO-2022-KR", "UCS-2LE");
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    std::string a_out, b_out;
    const std::string a_in = ucs2le(a_text), b_in = ucs2le(b_text);
    size_t a_at = 0, b_at = 0;
    int error = 0;
    for (size_t i = 0; i < std::max(a_in.size(), b_in.size()); i += 2) {
        if (i < a_in.size()) {
            const std::string unit = a_in.substr(i, 2);
            size_t at = 0;
            ASSERT_NE(a.convert(unit, &at, &a_out, 64, &error), failed);
            a_at += at;
        }
        if (i < b_in.size()) {
            const std::string unit = b_in.substr(i, 2);
            size_t at = 0;
            ASSERT_NE(b.convert(unit, &at, &b_out, 64, &error), failed);
            b_at += at;
        }
    }
    ASSERT_EQ(a_at, a_in.size());
    ASSERT_EQ(b_at, b_in.size());
    EXPECT_EQ(a.flush(&a_out, 16, &error), 0u);
    EXPECT_EQ(hex(a_out), hex(encoded(a_in)));

    // c has seen nothing: a's shift state and designator are not its own.
    std::string c_out;
    size_t c_at = 0;
    ASSERT_EQ(c.convert(ucs2le(u"\uAC00"), &c_at, &c_out, 64, &error), 0u);
    EXPECT_EQ(hex(c_out), hex(designator + bytes("0E 30 21")));

    EXPECT_EQ(b.flush(&b_out, 16, &error), 0u);
    EXPECT_EQ(hex(b_out), hex(encoded(b_in)));
}

// Threads converting at once, each with descriptors of its own, share the steps glibc made
// and the bridge's pool of engine descriptors, but no stream. The descriptors are opened here:
// glibc's lock over its steps is not one ThreadSanitizer sees.
TEST(GconvDescriptors, ThreadsConvertAtOnce) {
    const std::string text = ucs2le(mixed_text(2000, 17));
    const std::string iso = encoded(text);
    const std::string back = decoded(iso);
    constexpr int thread_count = 8;
    const size_t longest = longest_character_output();
    std::vector<std::unique_ptr<glibc_cd>> encoders, decoders;
    for (int t = 0; t < thread_count; ++t) {
        encoders.push_back(std::make_unique<glibc_cd>(replacing_encoder, "UCS-2LE"));
        decoders.push_back(std::make_unique<glibc_cd>("UCS-2LE", "ICV-ISO-2022-KR"));
        ASSERT_TRUE(encoders.back()->ok() && decoders.back()->ok());
    }
    std::vector<std::string> forward(thread_count), reverse(thread_count);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                forward[t] = convert_all(*encoders[t], text, longest + t);
                reverse[t] = convert_all(*decoders[t], iso, 2 + t);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < thread_count; ++t) {
        EXPECT_TRUE(forward[t] == iso) << "thread " << t;
        EXPECT_TRUE(reverse[t] == back) << "thread " << t;
    }
}

// Descriptors opened and closed one after another, the bridge's reader followed by a step of
// the C library's own (UCS-2LE, UTF-8) and by one it loads from a file (EUC-KR): each gives
// what the C library's own ISO-2022-KR reader gives before the same step.
TEST(GconvDescriptors, OpenedAgainAndAgainBeforeEveryKindOfNextStep) {
    const std::string iso = encoded(ucs2le(u"\uD55C\uAE00 text \uAC00\uB098\uB2E4\n\uC11C\uC6B8."));
    for (const char* to : {"UCS-2LE", "UTF-8", "EUC-KR"}) {
        SCOPED_TRACE(to);
        const std::string expected = through_glibc(to, "ISO-2022-KR", iso, 4096);
        ASSERT_FALSE(expected.empty());
        for (int cycle = 0; cycle < 5; ++cycle)
            EXPECT_EQ(hex(through_glibc(to, "ICV-ISO-2022-KR", iso, 7)), hex(expected));
    }
}

// //IGNORE as glibc's own modules have it: everything else converted, then EILSEQ.
TEST(GconvIgnore, DropsAndReportsAsTheLibrarysOwnModules) {
    const struct {
        route ours;
        route libc;  // the same conversion through the C library's ISO-2022-KR
        const char* framework_to;
        const char* framework_from;
        std::string input;
    } cases[] = {
        {{"ICV-ISO-2022-KR//IGNORE", "UCS-2LE"}, {"ISO-2022-KR//IGNORE", "UCS-2LE"},
         "ISO-2022-KR//IGNORE", "UCS-2LE", ucs2le(u"A\u00E9B\uAC00\u0E01.")},
        {{"ICV-ISO-2022-KR//IGNORE", "UCS-2LE"}, {"ISO-2022-KR//IGNORE", "UCS-2LE"},
         "ISO-2022-KR//IGNORE", "UCS-2LE", ucs2le(u"clean \uAC00 text")},
        {{"UCS-2LE//IGNORE", "ICV-ISO-2022-KR"}, {"UCS-2LE//IGNORE", "ISO-2022-KR"},
         "UCS-2LE//IGNORE", "ISO-2022-KR",
         designator + bytes("41 80 42 0E 30 21 0A 33 2A 0F 43")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.input));
        const framework_result expected = framework(c.framework_to, c.framework_from, c.input);
        ASSERT_NE(expected.result, failed);

        glibc_cd ours(c.ours.to, c.ours.from);
        glibc_cd libc(c.libc.to, c.libc.from);
        ASSERT_TRUE(ours.ok() && libc.ok());
        std::string ours_out, libc_out;
        size_t ours_at = 0, libc_at = 0;
        int ours_error = 0, libc_error = 0;
        const size_t ours_r = ours.convert(c.input, &ours_at, &ours_out, 256, &ours_error);
        const size_t libc_r = libc.convert(c.input, &libc_at, &libc_out, 256, &libc_error);
        EXPECT_EQ(ours_r, libc_r);
        EXPECT_EQ(ours_error, libc_error);
        EXPECT_EQ(ours_at, libc_at);
        EXPECT_EQ(ours_at, c.input.size());
        ours.flush(&ours_out, 16, &ours_error);
        EXPECT_EQ(hex(ours_out), hex(expected.output));
    }
}

// A character ISO-2022-KR lacks through iconv() in this process: the result, errno and input
// position of the C library's own ISO-2022-KR, with each suffix; the output the framework's.
TEST(GconvUnmappable, IconvAnswersAsTheLibrarysOwnConverter) {
    const std::string input = ucs2le(u"A\uAC00\u0E01B\u0E01.");
    const struct {
        const char* suffix;
        std::string expected;  // before the end of the stream
    } cases[] = {
        {"", "A" + designator + bytes("0E 30 21")},
        {"//TRANSLIT", framework("ISO-2022-KR//TRANSLIT", "UCS-2LE", input).output},
        {"//IGNORE", framework("ISO-2022-KR//IGNORE", "UCS-2LE", input).output},
        // Nothing left out: no error.
        {"//TRANSLIT//IGNORE", framework("ISO-2022-KR//TRANSLIT", "UCS-2LE", input).output},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix[0] != '\0' ? c.suffix : "no suffix");
        glibc_cd ours((std::string("ICV-ISO-2022-KR") + c.suffix).c_str(), "UCS-2LE");
        glibc_cd libc((std::string("ISO-2022-KR") + c.suffix).c_str(), "UCS-2LE");
        ASSERT_TRUE(ours.ok() && libc.ok());
        std::string ours_out, libc_out;
        size_t ours_at = 0, libc_at = 0;
        int ours_error = 0, libc_error = 0;
        const size_t ours_r = ours.convert(input, &ours_at, &ours_out, 256, &ours_error);
        const size_t libc_r = libc.convert(input, &libc_at, &libc_out, 256, &libc_error);
        EXPECT_EQ(ours_r, libc_r);
        EXPECT_EQ(ours_error, libc_error);
        EXPECT_EQ(ours_at, libc_at);
        if (ours_error == 0 || ours_at == input.size()) ours.flush(&ours_out, 16, &ours_error);
        EXPECT_EQ(hex(ours_out), hex(c.expected));
    }
    // Stopped at the character, the descriptor goes on after it when the caller steps over it.
    glibc_cd ours("ICV-ISO-2022-KR", "UCS-2LE");
    std::string out;
    size_t at = 0;
    int error = 0;
    EXPECT_EQ(ours.convert(input, &at, &out, 256, &error), failed);
    EXPECT_EQ(error, EILSEQ);
    EXPECT_EQ(at, 4u);
    at += 2;
    EXPECT_EQ(ours.convert(input, &at, &out, 256, &error), failed);
    EXPECT_EQ(at, 8u);
}

// --- the step functions called directly ----------------------------------------------------

class bridge_object {
public:
    explicit bridge_object(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        EXPECT_NE(handle_, nullptr) << dlerror();
        if (handle_ == nullptr) return;
        fct = reinterpret_cast<__gconv_fct>(dlsym(handle_, "gconv"));
        init = reinterpret_cast<__gconv_init_fct>(dlsym(handle_, "gconv_init"));
        end = reinterpret_cast<__gconv_end_fct>(dlsym(handle_, "gconv_end"));
    }
    ~bridge_object() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    bridge_object(const bridge_object&) = delete;
    bridge_object& operator=(const bridge_object&) = delete;
    void* handle() const { return handle_; }

    __gconv_fct fct = nullptr;
    __gconv_init_fct init = nullptr;
    __gconv_end_fct end = nullptr;

private:
    void* handle_;
};

TEST(GconvObjects, ExportOnlyTheGconvEntryPoints) {
    for (const char* path : {ICV_GCONV_ENCODER, ICV_GCONV_DECODER}) {
        SCOPED_TRACE(path);
        bridge_object object(path);
        ASSERT_NE(object.handle(), nullptr);
        for (const char* name : {"gconv", "gconv_init", "gconv_end"})
            EXPECT_NE(dlsym(object.handle(), name), nullptr) << name;
        // None of the module interface's entry points, and no descriptor.
        icv_module_entries entries;
        EXPECT_EQ(icv_module_bind(object.handle(), &entries), 0);
        const void* const entry_points[] = {
            reinterpret_cast<const void*>(entries.open),
            reinterpret_cast<const void*>(entries.open_attr),
            reinterpret_cast<const void*>(entries.iconv),
            reinterpret_cast<const void*>(entries.close),
            reinterpret_cast<const void*>(entries.iconvctl),
            reinterpret_cast<const void*>(entries.iconvstr),
            reinterpret_cast<const void*>(entries.generic_open),
            reinterpret_cast<const void*>(entries.generic_iconv),
            reinterpret_cast<const void*>(entries.generic_close)};
        for (const void* entry : entry_points) EXPECT_EQ(entry, nullptr);
        for (const char* name : {"ucs2le_desc", "iso2022kr_desc"})
            EXPECT_EQ(dlsym(object.handle(), name), nullptr) << name;
    }
}

TEST(GconvObjects, InitAcceptsOnlyItsOwnDirection) {
    std::string internal_name = "INTERNAL", ours_name = "ICV-ISO-2022-KR//";
    const struct {
        const char* path;
        char* from;
        char* to;
        int expected;
    } cases[] = {
        {ICV_GCONV_ENCODER, internal_name.data(), ours_name.data(), __GCONV_OK},
        {ICV_GCONV_ENCODER, ours_name.data(), internal_name.data(), __GCONV_NOCONV},
        {ICV_GCONV_DECODER, ours_name.data(), internal_name.data(), __GCONV_OK},
        {ICV_GCONV_DECODER, internal_name.data(), ours_name.data(), __GCONV_NOCONV},
    };
    for (const auto& c : cases) {
        bridge_object object(c.path);
        ASSERT_NE(object.init, nullptr);
        __gconv_step step{};
        step.__from_name = c.from;
        step.__to_name = c.to;
        EXPECT_EQ(object.init(&step), c.expected) << c.path << ": " << c.from;
        if (c.expected == __GCONV_OK) {
            EXPECT_EQ(step.__data, nullptr) << "the step allocates nothing of its own";
            EXPECT_EQ(step.__stateful, 1);
            object.end(&step);
            EXPECT_EQ(step.__data, nullptr);
        }
    }
}

// A step of our own making, initialised by the bridge object, with its step data.
struct step_under_test {
    step_under_test(bridge_object& object, bool encoder) : object_(object) {
        steps[0].__from_name = encoder ? internal_name.data() : ours_name.data();
        steps[0].__to_name = encoder ? ours_name.data() : internal_name.data();
        steps[0].__fct = object.fct;
        EXPECT_EQ(object.init(&steps[0]), __GCONV_OK);
        for (__gconv_step_data& d : data) d.__statep = &d.__state;
    }
    ~step_under_test() { object_.end(&steps[0]); }

    std::string internal_name = "INTERNAL", ours_name = "ICV-ISO-2022-KR//";
    __gconv_step steps[2]{};
    __gconv_step_data data[2]{};

private:
    bridge_object& object_;
};

// A full output ends the call after whole characters, with nothing stored past the buffer;
// the irreversible count covers exactly the characters that call converted.
TEST(GconvEncoderStep, CountsWhatEachFullOutputCallConverted) {
    bridge_object object(ICV_GCONV_ENCODER);
    ASSERT_NE(object.fct, nullptr);
    step_under_test s(object, true);
    constexpr size_t guard = 8;
    const size_t longest = longest_character_output();
    const std::vector<size_t> small_rooms = {7, 8, 9, 10, 11, 12, 13, 16, 40};
    const struct {
        std::u16string text;
        std::vector<size_t> rooms;  // each at least the longest character's output
    } texts[] = {
        {mixed_text(500, 9), {longest, longest + 1, longest + 2, longest + 3, 40}},
        {mixed_text(500, 9, lacking_characters_but_ttom), small_rooms},
        // Korean after ASCII right at the end of the room: three bytes, SO and the pair.
        {u"가a가a가ab가나c가", small_rooms},
    };
    for (const auto& [text, rooms] : texts) {
        const std::u32string wide(text.begin(), text.end());
        const std::string input = internal(wide);
        const std::string expected = encoded(ucs2le(text));
        const std::u16string read = as_the_bridge_reads(text);
        for (size_t room : rooms) {
            SCOPED_TRACE("room " + std::to_string(room));
            std::string out;
            const auto* const begin = reinterpret_cast<const unsigned char*>(input.data());
            const auto* in = begin;
            const auto* const end = begin + input.size();
            std::vector<unsigned char> buffer(room + guard, 0xEE);
            for (;;) {
                const auto* const before = in;
                s.data[0].__outbuf = buffer.data();
                s.data[0].__outbufend = buffer.data() + room;
                s.data[0].__flags = __GCONV_IS_LAST | __GCONV_TRANSLIT;
                size_t irreversible = 0;
                const int status = object.fct(&s.steps[0], &s.data[0], &in, end, nullptr,
                                              &irreversible, 0, 0);
                ASSERT_TRUE(status == __GCONV_FULL_OUTPUT || status == __GCONV_EMPTY_INPUT)
                    << status;
                for (size_t i = room; i < buffer.size(); ++i)
                    ASSERT_EQ(buffer[i], 0xEE) << "stored past the output at " << i;
                out.append(reinterpret_cast<char*>(buffer.data()),
                           reinterpret_cast<char*>(s.data[0].__outbuf));
                ASSERT_EQ((in - before) % 4, 0);
                const std::u16string converted(read.begin() + (before - begin) / 4,
                                               read.begin() + (in - begin) / 4);
                const size_t lacking_bytes =
                    framework(replacing_framework, "UCS-2LE", ucs2le(converted)).result;
                EXPECT_EQ(irreversible, lacking_bytes / 2);
                if (status == __GCONV_EMPTY_INPUT) break;
                ASSERT_NE(in, before) << "no progress";
            }
            s.data[0].__outbuf = buffer.data();
            size_t irreversible = 0;
            EXPECT_EQ(object.fct(&s.steps[0], &s.data[0], nullptr, nullptr, nullptr,
                                 &irreversible, 1, 0),
                      __GCONV_EMPTY_INPUT);
            out.append(reinterpret_cast<char*>(buffer.data()),
                       reinterpret_cast<char*>(s.data[0].__outbuf));
            ASSERT_EQ(out.size(), expected.size());
            EXPECT_TRUE(out == expected);
        }
    }
}

// The next step of the chain, scripted: it takes at most `budget` characters per call.
struct scripted_next {
    static size_t budget;
    static std::u32string taken;
    static int flushes;

    static int fct(__gconv_step*, __gconv_step_data*, const unsigned char** inptrp,
                   const unsigned char* inend, unsigned char**, size_t*, int do_flush, int) {
        if (do_flush != 0) {
            ++flushes;
            return __GCONV_EMPTY_INPUT;
        }
        size_t n = 0;
        while (*inptrp + 4 <= inend && n < budget) {
            uint32_t c;
            std::memcpy(&c, *inptrp, 4);
            taken += static_cast<char32_t>(c);
            *inptrp += 4;
            ++n;
        }
        return *inptrp == inend ? __GCONV_EMPTY_INPUT : __GCONV_FULL_OUTPUT;
    }
};
size_t scripted_next::budget = 0;
std::u32string scripted_next::taken;
int scripted_next::flushes = 0;

std::u32string widened(const std::string& ucs2) {
    std::u32string out;
    for (size_t i = 0; i + 1 < ucs2.size(); i += 2)
        out += static_cast<char32_t>(static_cast<unsigned char>(ucs2[i]) |
                                     (static_cast<unsigned char>(ucs2[i + 1]) << 8));
    return out;
}

// When the next step takes only part of what the bridge wrote, the bridge's input must stand
// exactly after the characters it took: each call's taken characters are the decoding of the
// input the bridge consumed.
TEST(GconvDecoderStep, ConsumesExactlyWhatTheNextStepTook) {
    bridge_object object(ICV_GCONV_DECODER);
    ASSERT_NE(object.fct, nullptr);
    const std::string input = encoded(ucs2le(mixed_text(400, 13)));
    const std::u32string expected = widened(decoded(input));
    struct setup {
        size_t budget;        // characters the next step takes per call
        size_t buffer_chars;  // the bridge's own buffer
        bool shows_room;      // the next step is the last, its room the budget: rounds fit it
    };
    std::vector<setup> setups;
    for (bool shows_room : {false, true})
        for (size_t budget : {1, 2, 3, 7})
            for (size_t buffer_chars : {1, 2, 5, 64})
                setups.push_back({budget, buffer_chars, shows_room});

    for (const setup& u : setups) {
        SCOPED_TRACE("budget " + std::to_string(u.budget) + ", buffer " +
                     std::to_string(u.buffer_chars) + (u.shows_room ? ", room shown" : ""));
        step_under_test s(object, false);
        s.steps[1].__fct = &scripted_next::fct;
        s.steps[1].__min_needed_to = 2;
        std::vector<unsigned char> buffer(u.buffer_chars * 4);
        std::vector<unsigned char> next_room(u.budget * 2);
        s.data[0].__outbuf = buffer.data();
        s.data[0].__outbufend = buffer.data() + buffer.size();
        s.data[0].__flags = 0;
        s.data[1].__flags = u.shows_room ? __GCONV_IS_LAST : 0;
        s.data[1].__outbuf = next_room.data();
        s.data[1].__outbufend = next_room.data() + next_room.size();
        scripted_next::budget = u.budget;
        scripted_next::taken.clear();
        scripted_next::flushes = 0;

        const auto* const begin = reinterpret_cast<const unsigned char*>(input.data());
        const auto* in = begin;
        const auto* const end = begin + input.size();
        int status = __GCONV_FULL_OUTPUT;
        for (int calls = 0; status == __GCONV_FULL_OUTPUT; ++calls) {
            ASSERT_LT(calls, 100000);
            size_t irreversible = 0;
            status =
                object.fct(&s.steps[0], &s.data[0], &in, end, nullptr, &irreversible, 0, 0);
            ASSERT_TRUE(status == __GCONV_FULL_OUTPUT || status == __GCONV_EMPTY_INPUT)
                << status;
            EXPECT_EQ(irreversible, 0u);
            EXPECT_EQ(s.data[0].__outbuf, buffer.data()) << "the step's buffer stays put";
            const std::string consumed(reinterpret_cast<const char*>(begin),
                                       reinterpret_cast<const char*>(in));
            ASSERT_EQ(widened(decoded(consumed)), scripted_next::taken)
                << "after " << consumed.size() << " input bytes";
        }
        EXPECT_EQ(in, end);
        EXPECT_TRUE(scripted_next::taken == expected);
        size_t irreversible = 0;
        EXPECT_EQ(object.fct(&s.steps[0], &s.data[0], nullptr, nullptr, nullptr, &irreversible,
                             1, 0),
                  __GCONV_EMPTY_INPUT);
        EXPECT_EQ(scripted_next::flushes, 1) << "the flush goes on to the next step";
    }
}

}  // namespace

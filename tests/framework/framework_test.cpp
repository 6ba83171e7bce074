// SPDX-License-Identifier: LGPL-2.1-or-later
// The framework (libicv) through its C API, with the real UCS-2LE to ISO-2022-KR module: names,
// module search, loading and unloading, control requests, one-shot and listing calls.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "encodings/registry.h"
#include "icv.h"
#include "tests/framework/framework_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_samples.h"
#include "tests/support/codecs.h"
#include "tests/support/scratch_directory.h"

extern "C" int icv_c_header_round_trip(void);

namespace {

using namespace icv_framework_test;
using icv_test::scratch_directory;
using icv_test::ucs2le;

bool module_is_loaded() { return is_loaded(built_module); }

// A test whose conversions come from a directory of its own through ICV_MODULE_PATH.
class FrameworkWithModuleDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        // Deep enough that a name climbing out of it ("../../x") still lands in the scratch tree.
        modules_ = (scratch_.path() / "a" / "b" / "modules").string();
        fs::create_directories(modules_);
        module_path_.set(modules_);
    }

    // Where a module file for the pair would be if names were pasted into the path as given.
    std::string naive_module_path(const std::string& from, const std::string& to) const {
        return modules_ + "/" + from + "%" + to + ".so";
    }

    scratch_directory scratch_{"framework_test"};
    module_path_setting module_path_;
    std::string modules_;
};

// ------------------------------------------------------------------------------------------

TEST(FrameworkConversion, ConvertsThroughTheModuleAndEndsInTheInitialState) {
    // Both ways of ending the stream: a null inbuf and a null *inbuf.
    for (const bool null_inbuf : {true, false}) {
        SCOPED_TRACE(null_inbuf ? "inbuf null" : "*inbuf null");
        icv_t cd = icv_open("ISO-2022-KR", "UCS-2LE");
        ASSERT_NE(cd, failed_open) << std::strerror(errno);
        std::string input = ucs2le(u"A\uAC00");
        char* in = input.data();
        size_t in_left = input.size();
        char out_buffer[32];
        char* out = out_buffer;
        size_t out_left = sizeof out_buffer;
        EXPECT_EQ(icv(cd, &in, &in_left, &out, &out_left), 0u);
        EXPECT_EQ(in_left, 0u);
        EXPECT_EQ(in, input.data() + input.size());
        EXPECT_EQ(std::string(out_buffer, out),
                  bytes_of({0x41, 0x1B, 0x24, 0x29, 0x43, 0x0E, 0x30, 0x21}));

        char* no_input = nullptr;
        size_t no_length = 0;
        char* const flushed_from = out;
        const size_t flushed = null_inbuf ? icv(cd, nullptr, nullptr, &out, &out_left)
                                          : icv(cd, &no_input, &no_length, &out, &out_left);
        EXPECT_EQ(flushed, 0u);
        EXPECT_EQ(std::string(flushed_from, out), "\x0F");
        EXPECT_EQ(icv_close(cd), 0);
    }
}

// The reverse module, through the names other tools use: ISO-2022-KR as other writers put it
// (designator at the start, on every line) reads back into UCS-2LE.
TEST(FrameworkConversion, ReadsIsoKoreanBackIntoUcs2) {
    for (const char* name : {"ISO-2022-KR", "csISO2022KR", "iso2022-kr"}) {
        SCOPED_TRACE(name);
        icv_t cd = icv_open("UCS-2LE", name);
        ASSERT_NE(cd, failed_open) << std::strerror(errno);
        const conversion_run run = convert_and_flush(
            cd, "\x1b$)CA\x0e\x30\x21\x0f\n\x1b$)C\x0e\x30\x22\x0f B");
        EXPECT_EQ(run.result, 0u);
        EXPECT_EQ(run.output, ucs2le(u"A\uAC00\n\uAC01 B"));
        icv_close(cd);
    }
}

TEST(FrameworkConversion, CountsCharactersTheTargetLacks) {
    icv_t cd = icv_open("ISO-2022-KR", "UCS-2LE");
    ASSERT_NE(cd, failed_open);
    // U+0E01 and U+4E02 have no KS X 1001 form.
    const conversion_run run = convert_and_flush(cd, ucs2le(u"a\u0E01b\u4E02"));
    EXPECT_EQ(run.result, 4u);
    EXPECT_EQ(run.output, "a?b?");
    icv_close(cd);
}

// In Unicode 1.1, U+3400..U+3D2D were the 2,350 Hangul syllables of KS X 1001 in the order of
// their codes; since Unicode 3.0 they are CJK Extension A. Text of the old standard is written
// as those syllables, like any character the target has (no "?", nothing counted), also when
// it is meant as Extension A; U+3D2E on is Extension A alone, which the target lacks. Read
// back, the syllables are the modern ones.
TEST(FrameworkConversion, TheHangulOfUnicodeOneOneIsWrittenAsTheSyllablesItWas) {
    const auto shifted = [](unsigned char first, unsigned char second) {
        return bytes_of({0x1B, 0x24, 0x29, 0x43, 0x0E, first, second, 0x0F});
    };
    const struct {
        const char* fromcode;
        std::string input;
        size_t result;
        std::string output;
    } cases[] = {
        {"UTF-8", "\xE3\x90\x80", 0, shifted(0x30, 0x21)},  // U+3400 as U+AC00
        {"UTF-8", "\xE3\x90\x81", 0, shifted(0x30, 0x22)},  // U+3401 as U+AC01
        {"UTF-8", "\xE3\xB4\xAD", 0, shifted(0x48, 0x7E)},  // U+3D2D as U+D79D
        {"UTF-8", "\xE3\xB4\xAE", 3, "?"},                 // U+3D2E
        {"UCS-2LE", ucs2le(u"\u3400"), 0, shifted(0x30, 0x21)},
        {"UCS-2LE", ucs2le(u"\u3D2D"), 0, shifted(0x48, 0x7E)},
        {"UCS-2LE", ucs2le(u"\u3D2E"), 2, "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fromcode) + " " + icv_test::hex(c.input));
        icv_t cd = icv_open("ISO-2022-KR", c.fromcode);
        ASSERT_NE(cd, failed_open) << std::strerror(errno);
        const conversion_run run = convert_and_flush(cd, c.input);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(icv_test::hex(run.output), icv_test::hex(c.output));
        icv_close(cd);
    }
    icv_t back = icv_open("UTF-8", "ISO-2022-KR");
    ASSERT_NE(back, failed_open) << std::strerror(errno);
    EXPECT_EQ(convert_and_flush(back, shifted(0x30, 0x21)).output, "\xEA\xB0\x80");
    icv_close(back);
}

TEST(FrameworkConversion, DescriptorsKeepTheirOwnStateAndTheModuleLoadedWhileOpen) {
    if (module_is_loaded()) GTEST_SKIP() << "something else in this process holds the module";
    icv_t first = icv_open("ISO-2022-KR", "UCS-2LE");
    icv_t second = icv_open("ISO2022-KR", "UCS-2LE");
    ASSERT_NE(first, failed_open);
    ASSERT_NE(second, failed_open);
    EXPECT_TRUE(module_is_loaded());

    std::string hangul = ucs2le(u"\uAC00");
    char* in = hangul.data();
    size_t in_left = hangul.size();
    char out_buffer[32];
    char* out = out_buffer;
    size_t out_left = sizeof out_buffer;
    ASSERT_EQ(icv(first, &in, &in_left, &out, &out_left), 0u);  // `first` is now shifted out
    ASSERT_EQ(icv_close(first), 0);
    EXPECT_TRUE(module_is_loaded()) << "closing one descriptor unloaded the other's module";

    // `second` never saw the Hangul: plain ASCII, no designation, nothing to shift back.
    EXPECT_EQ(convert_and_flush(second, ucs2le(u"A")).output, "A");
    ASSERT_EQ(icv_close(second), 0);
    EXPECT_TRUE(module_is_loaded()) << "the framework keeps a module after the last close";
    EXPECT_EQ(icv_release_modules(), 0);
    EXPECT_FALSE(module_is_loaded()) << "the release left the module loaded";
}

TEST(FrameworkConversion, CHeaderCompilesAsCAndWorks) {
    EXPECT_EQ(icv_c_header_round_trip(), 0) << "the number is the step of the C code that failed";
}

// ------------------------------------------------------------------------------------------

struct codeset_pair {
    const char* tocode;
    const char* fromcode;
};

void PrintTo(const codeset_pair& c, std::ostream* os) {
    *os << c.fromcode << " to " << c.tocode;
}

class CodesetAliases : public ::testing::TestWithParam<codeset_pair> {};

TEST_P(CodesetAliases, OpenTheSameConversion) {
    icv_t cd = icv_open(GetParam().tocode, GetParam().fromcode);
    ASSERT_NE(cd, failed_open) << std::strerror(errno);
    EXPECT_EQ(convert_and_flush(cd, ucs2le(u"\uAC00")).output, hangul_ga_iso2022kr);
    EXPECT_EQ(icv_close(cd), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryAliasAnyCase, CodesetAliases,
                         ::testing::Values(codeset_pair{"ISO-2022-KR", "UCS-2LE"},
                                           codeset_pair{"iso-2022-kr", "ucs-2le"},
                                           codeset_pair{"Iso-2022-Kr", "uCS-2lE"},
                                           codeset_pair{"ISO2022-KR", "UCS-2LE"},
                                           codeset_pair{"iso2022-kr", "UCS-2LE"},
                                           codeset_pair{"csISO2022KR", "UCS-2LE"},
                                           codeset_pair{"CSISO2022KR", "ucs-2le"},
                                           codeset_pair{"csiso2022kr", "UCS-2LE"},
                                           codeset_pair{"ISO2022KR", "UCS2LE"},
                                           codeset_pair{"iso2022kr", "ucs2le"},
                                           codeset_pair{"iso2022_kr", "UNICODELITTLE"},
                                           codeset_pair{"ISO_2022_KR", "UnicodeLittle"},
                                           codeset_pair{"ibm-25546", "ucs_2le"}));

// What the registry tells a program that streams, for names it knows and names it does not.
TEST(CodesetRegistry, CanonicalNamesCodeUnitsAndBounds) {
    struct name_case {
        std::string name;
        const char* canonical;  // null: refused
        size_t code_unit;
    };
    std::vector<name_case> names = {
        {"iso2022_kr", "ISO2022-KR", 1}, {"CSISO2022KR", "ISO2022-KR", 1},
        {"ISO-2022-KR", "ISO2022-KR", 1}, {"unicodelittle", "UCS-2LE", 2},
        {"ucs-2le", "UCS-2LE", 2},       {"TEST-FROM", "TEST-FROM", 1},
        {"ISO-2022-KR//IGNORE", nullptr, 0}, {"../x", nullptr, 0},
        {"", nullptr, 0},
    };
    // Every codec by its canonical name and by the alias of its samples, as written, in upper
    // and in lower case, with the code unit its samples show.
    const auto in_case = [](std::string name, int (*change)(int)) {
        for (char& c : name) c = static_cast<char>(change(static_cast<unsigned char>(c)));
        return name;
    };
    for (const icv_test::codec_sample& sample : icv_test::codec_samples())
        for (const std::string& name : {sample.canonical, sample.alias})
            for (const std::string& spelled :
                 {name, in_case(name, ::toupper), in_case(name, ::tolower)})
                names.push_back({spelled, sample.canonical.c_str(), sample.code_unit()});
    // And every alias of the registry, in its own spelling, names its own entry.
    for (const icv_registry::encoding_entry& e : icv_registry::encodings)
        for (const char* alias : e.aliases)
            if (alias != nullptr) names.push_back({alias, e.canonical.data(), e.code_unit});
    for (const name_case& c : names) {
        SCOPED_TRACE(c.name);
        char canonical[ICV_MAX_CODESET_NAME + 1];
        errno = 0;
        if (c.canonical == nullptr) {
            EXPECT_EQ(icv_canonical_name(c.name.c_str(), canonical, sizeof canonical), -1);
            EXPECT_EQ(errno, EINVAL);
            EXPECT_EQ(icv_code_unit(c.name.c_str()), 0u);
            continue;
        }
        ASSERT_EQ(icv_canonical_name(c.name.c_str(), canonical, sizeof canonical), 0);
        EXPECT_STREQ(canonical, c.canonical);
        EXPECT_EQ(icv_code_unit(c.name.c_str()), c.code_unit);
        // Room for the name and its NUL, and not a byte less.
        const size_t exact = std::strlen(c.canonical) + 1;
        EXPECT_EQ(icv_canonical_name(c.name.c_str(), canonical, exact), 0);
        errno = 0;
        EXPECT_EQ(icv_canonical_name(c.name.c_str(), canonical, exact - 1), -1);
        EXPECT_EQ(errno, ERANGE);
    }

    // Transliteration writes up to 32 code points for a character, each as SO and two bytes;
    // hexadecimal text is six UCS-2 units per byte. A pair outside the registry gets the
    // largest bound of the pairs inside it (32 four-byte code points for one byte).
    EXPECT_EQ(icv_output_bound("ISO-2022-KR", "UCS-2LE"), 48u);
    EXPECT_EQ(icv_output_bound("csISO2022KR//TRANSLIT//IGNORE", "ucs2le"), 48u);
    EXPECT_EQ(icv_output_bound("UCS-2LE", "ISO-2022-KR"), 64u);
    EXPECT_EQ(icv_output_bound("TEST-TO", "TEST-FROM"), 128u);
    // Every pair: 32 code points of the target's longest (three bytes in ISO-2022-KR, a shift
    // and two) for a character of one code unit of the source, or six of them for each byte
    // of hexadecimal text, whichever is more.
    for (const icv_test::pair& p : icv_test::pairs) {
        const icv_test::codec_sample& from = icv_test::sample_of(p.from);
        const icv_test::codec_sample& to = icv_test::sample_of(p.to);
        const size_t longest = p.to == "ISO2022-KR" ? 3 : to.longest_character();
        const size_t expected = std::max(6 * longest, 32 * longest / from.code_unit());
        EXPECT_EQ(icv_output_bound(to.alias.c_str(), from.alias.c_str()), expected) << p.name();
    }
    errno = 0;
    EXPECT_EQ(icv_output_bound("ISO-2022-KR//BOGUS", "UCS-2LE"), 0u);
    EXPECT_EQ(errno, EINVAL);
}

void collect_names(const char* canonical, const char* const* aliases, void* context) {
    auto* lines = static_cast<std::vector<std::string>*>(context);
    std::string line = canonical;
    for (; *aliases != nullptr; ++aliases) line += std::string(" ") + *aliases;
    lines->push_back(line);
}

// Where a call may end: after the last whole character, the start of the input being one. A
// start with no whole character is offered whole, in code units, for the conversion to judge.
TEST(CodesetRegistry, WholeCharactersEndWhereTheEncodingSays) {
    using rule = icv_registry::character_rule;
    // Each case holds for every codec of the registry whose characters follow the rule.
    const struct {
        rule characters;
        std::string input;
        size_t whole;
        size_t code_unit = 0;  // only for the codecs of this code unit; 0: for all
    } cases[] = {
        {rule::utf8, icv_test::bytes("61 EA B0 82"), 4},
        {rule::utf8, icv_test::bytes("61 EA B0"), 1},
        {rule::utf8, icv_test::bytes("61 EA"), 1},
        {rule::utf8, icv_test::bytes("61 F0 9F 98"), 1},
        {rule::utf8, icv_test::bytes("C3 A9 C3"), 2},
        {rule::utf8, icv_test::bytes("EA B0"), 2},  // nothing whole: all of it
        {rule::utf16_le, icv_test::bytes("61 00 3D D8 00 DE"), 6},
        {rule::utf16_le, icv_test::bytes("61 00 3D D8 00"), 2},
        {rule::utf16_le, icv_test::bytes("61 00 3D D8"), 2},
        {rule::utf16_le, icv_test::bytes("D8 3D 00"), 2},  // U+3DD8, then a cut unit
        {rule::utf16_be, icv_test::bytes("00 61 D8 3D"), 2},
        {rule::utf16_be, icv_test::bytes("00 61 D8 3D DE 00"), 6},
        {rule::utf16_marked, icv_test::bytes("FF FE 3D D8"), 2},  // little-endian after its mark
        {rule::utf16_marked, icv_test::bytes("FE FF 3D D8"), 4},
        {rule::utf16_marked, icv_test::bytes("00 61 D8 3D"), 2},  // big-endian without one
        {rule::fixed, icv_test::bytes("61 00 3D D8 00"), 4, 2},
        {rule::fixed, icv_test::bytes("61 80 3D"), 3, 1},
        {rule::double_byte, icv_test::bytes("61 B0 A1 81"), 3},
        {rule::double_byte, icv_test::bytes("B0 A1 81 41"), 4},
        {rule::double_byte, icv_test::bytes("A1 A1 A1"), 2},  // trail bytes read as leads would say 3
        {rule::double_byte, icv_test::bytes("61 B0 A1 B0"), 3},
        {rule::none, icv_test::bytes("0E 30"), 2},
    };
    for (const auto& c : cases) {
        size_t codecs_of_the_rule = 0;
        for (const icv_registry::encoding_entry& e : icv_registry::encodings) {
            if (e.characters != c.characters) continue;
            if (c.code_unit != 0 && e.code_unit != c.code_unit) continue;
            ++codecs_of_the_rule;
            SCOPED_TRACE(std::string(e.canonical) + " " + icv_test::hex(c.input));
            unsigned stream = 0;
            EXPECT_EQ(icv_whole_characters(e.canonical.data(), c.input.data(), c.input.size(),
                                           &stream),
                      c.whole);
        }
        EXPECT_GT(codecs_of_the_rule, 0u) << icv_test::hex(c.input);
    }
    {
        unsigned stream = 0;
        const std::string input = icv_test::bytes("61 00 3D");
        EXPECT_EQ(icv_whole_characters("TEST-FROM", input.data(), input.size(), &stream), 3u);
    }
    // The byte order a stream's mark gave holds for its later calls.
    for (const icv_registry::encoding_entry& e : icv_registry::encodings) {
        if (e.characters != rule::utf16_marked) continue;
        unsigned stream = 0;
        const std::string mark = icv_test::bytes("FF FE 61 00");
        ASSERT_EQ(icv_whole_characters(e.canonical.data(), mark.data(), mark.size(), &stream), 4u);
        const std::string later = icv_test::bytes("61 00 3D D8");
        EXPECT_EQ(icv_whole_characters(e.canonical.data(), later.data(), later.size(), &stream),
                  2u)
            << e.canonical;
    }

    unsigned stream = 0;
    const std::string later = icv_test::bytes("61 00 3D D8");
    errno = 0;
    EXPECT_EQ(icv_whole_characters("../x", later.data(), later.size(), &stream),
              static_cast<size_t>(-1));
    EXPECT_EQ(errno, EINVAL);

    // A character's width: its code unit where every character is one, 0 where they differ in
    // size, none where the shift state decides or the registry does not know the codeset.
    const size_t none = static_cast<size_t>(-1);
    for (const icv_registry::encoding_entry& e : icv_registry::encodings) {
        const size_t width = e.characters == rule::fixed  ? e.code_unit
                             : e.characters == rule::none ? none
                                                          : 0;
        EXPECT_EQ(icv_character_width(e.canonical.data()), width) << e.canonical;
        for (const char* alias : e.aliases) {
            if (alias != nullptr) {
                EXPECT_EQ(icv_character_width(alias), width) << alias;
            }
        }
    }
    EXPECT_EQ(icv_character_width("UCS-2LE"), 2u);
    EXPECT_EQ(icv_character_width("ISO-2022-KR"), none);
    EXPECT_EQ(icv_character_width("TEST-FROM"), none);
    errno = 0;
    EXPECT_EQ(icv_character_width("a/b"), none);
    EXPECT_EQ(errno, EINVAL);
}

TEST(CodesetRegistry, ListsEveryEncodingWithItsAliases) {
    std::vector<std::string> lines;
    EXPECT_EQ(icv_list_names(collect_names, &lines),
              static_cast<int>(std::size(icv_registry::encodings)));
    // Every entry of the registry, in its order, with its aliases in theirs.
    std::vector<std::string> expected;
    for (const icv_registry::encoding_entry& e : icv_registry::encodings) {
        std::string line(e.canonical);
        for (const char* alias : e.aliases)
            if (alias != nullptr) line += std::string(" ") + alias;
        expected.push_back(line);
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ISO2022-KR ISO-2022-KR ISO2022KR csISO2022KR iso2022_kr ISO_2022_KR ibm-25546");
    EXPECT_EQ(lines[1], "UCS-2LE UCS2LE UCS_2LE UNICODELITTLE");
    EXPECT_EQ(lines, expected);
    errno = 0;
    EXPECT_EQ(icv_list_names(nullptr, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST(CodesetNames, ANameEndsAtItsNul) {
    // Whatever follows the NUL is not part of the name, so it cannot lead anywhere.
    icv_t cd = icv_open("ISO-2022-KR\0/../../x", "UCS-2LE\0/../../x");
    ASSERT_NE(cd, failed_open) << std::strerror(errno);
    EXPECT_EQ(convert_and_flush(cd, ucs2le(u"\uAC00")).output, hangul_ga_iso2022kr);
    icv_close(cd);
}

TEST(CodesetNames, AWellFormedPairWithoutAModuleIsNotSupported) {
    // TEST-TO has no module from UCS-2LE, nor has any ordered pair of the registry's codecs
    // the build makes no module for (none, when it makes them all).
    std::vector<codeset_pair> pairs = {{"TEST-TO", "UCS-2LE"}};
    for (const icv_test::codec& from : icv_test::codecs)
        for (const icv_test::codec& to : icv_test::codecs)
            if (!icv_test::has_pair(from.canonical, to.canonical))
                pairs.push_back({to.canonical.data(), from.canonical.data()});
    for (const codeset_pair& pair : pairs) {
        SCOPED_TRACE(std::string(pair.fromcode) + " to " + pair.tocode);
        errno = 0;
        EXPECT_EQ(icv_open(pair.tocode, pair.fromcode), failed_open);
        EXPECT_EQ(errno, EINVAL);
    }
}

// ------------------------------------------------------------------------------------------

// Each name is tried as the target and as the source, with a working module planted exactly
// where pasting the name into a path would lead: a refusal then cannot be a lucky miss.
class HostileCodesetNames : public FrameworkWithModuleDirectory,
                            public ::testing::WithParamInterface<std::string> {};

TEST_P(HostileCodesetNames, AreRefusedBeforeAnyFileIsLookedFor) {
    const std::string& name = GetParam();
    const std::string as_target = naive_module_path("UCS-2LE", name);
    const std::string as_source = naive_module_path(name, "ISO2022-KR");
    copy_file_to(built_module, as_target);
    copy_file_to(built_module, as_source);
    ASSERT_TRUE(fs::exists(as_target) && fs::exists(as_source));

    errno = 0;
    EXPECT_EQ(icv_open(name.c_str(), "UCS-2LE"), failed_open);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(icv_open("ISO2022-KR", name.c_str()), failed_open);
    EXPECT_EQ(errno, EINVAL);

    const std::string input = ucs2le(u"A");
    char output[16];
    for (const auto& [tocode, fromcode] : {std::pair{name.c_str(), "UCS-2LE"},
                                           std::pair{"ISO2022-KR", name.c_str()}}) {
        size_t in_left = input.size();
        size_t out_left = sizeof output;
        errno = 0;
        EXPECT_EQ(icv_str(tocode, fromcode, input.data(), &in_left, output, &out_left, 0), failed);
        EXPECT_EQ(errno, EINVAL);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileCodesetNames,
    ::testing::Values(std::string(), std::string(ICV_MAX_CODESET_NAME + 1, 'A'), "../x",
                      "../../x", "/tmp/x", "x/y", "x\\y", "a%b", "UCS-2LE%ISO2022-KR",
                      "ISO 2022 KR", " UCS-2LE", "UCS-2LE ", "UCS\t2LE", "UCS-2LE\n",
                      "ISO-2022-KR;x", "ISO-2022-KR*", "\xC3\xA9t\xC3\xA9"));

TEST_F(FrameworkWithModuleDirectory, ANameOfTheLongestAllowedLengthIsLookedFor) {
    // The planting of the test above reaches the framework: the same done with a name one
    // character shorter opens.
    const std::string longest(ICV_MAX_CODESET_NAME, 'A');
    copy_file_to(built_module, naive_module_path("UCS-2LE", longest));
    icv_t cd = icv_open(longest.c_str(), "UCS-2LE");
    ASSERT_NE(cd, failed_open) << std::strerror(errno);
    EXPECT_EQ(convert_and_flush(cd, ucs2le(u"\uAC00")).output, hangul_ga_iso2022kr);
    icv_close(cd);
}

TEST_F(FrameworkWithModuleDirectory, KeepsALoadedModuleUntilTheRelease) {
    const std::string planted = modules_ + "/TEST-FROM%TEST-TO.so";
    copy_file_to(built_module, planted);
    icv_t cd = icv_open("TEST-TO", "TEST-FROM");
    ASSERT_NE(cd, failed_open) << std::strerror(errno);
    icv_close(cd);
    EXPECT_TRUE(is_loaded(planted));

    // Gone from the disk, still served: later opens do not look for the file.
    fs::remove(planted);
    cd = icv_open("TEST-TO", "TEST-FROM");
    ASSERT_NE(cd, failed_open) << "the kept module was searched for again";
    EXPECT_EQ(convert_and_flush(cd, ucs2le(u"\uAC00")).output, hangul_ga_iso2022kr);
    icv_close(cd);
    const std::string hangul = ucs2le(u"\uAC00");
    char out[16];
    size_t src_left = hangul.size();
    size_t dst_left = sizeof out;
    EXPECT_EQ(icv_str("TEST-TO", "TEST-FROM", hangul.data(), &src_left, out, &dst_left, 0), 0u);
    EXPECT_EQ(std::string(out, sizeof out - dst_left), hangul_ga_iso2022kr);

    EXPECT_EQ(icv_release_modules(), 0);
    EXPECT_FALSE(is_loaded(planted)) << "the release left the module loaded";
    errno = 0;
    EXPECT_EQ(icv_open("TEST-TO", "TEST-FROM"), failed_open);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(FrameworkWithModuleDirectory, RemembersAPairWithoutAModuleUntilTheReleaseOrAnotherPath) {
    errno = 0;
    EXPECT_EQ(icv_open("TEST-TO", "TEST-FROM"), failed_open);
    EXPECT_EQ(errno, EINVAL);
    copy_file_to(built_module, modules_ + "/TEST-FROM%TEST-TO.so");

    errno = 0;
    EXPECT_EQ(icv_open("TEST-TO", "TEST-FROM"), failed_open) << "the miss was not remembered";
    EXPECT_EQ(errno, EINVAL);
    size_t src_left = 0;
    char out[8];
    size_t dst_left = sizeof out;
    EXPECT_EQ(icv_str("TEST-TO", "TEST-FROM", "", &src_left, out, &dst_left, 0), failed);

    // Another value of the search path is a search of its own.
    module_path_.set(modules_ + ":");
    icv_t cd = icv_open("TEST-TO", "TEST-FROM");
    EXPECT_NE(cd, failed_open) << std::strerror(errno);
    if (cd != failed_open) icv_close(cd);

    module_path_.set(modules_);
    EXPECT_EQ(icv_release_modules(), 0);
    cd = icv_open("TEST-TO", "TEST-FROM");
    EXPECT_NE(cd, failed_open) << "the release did not forget the miss";
    if (cd != failed_open) icv_close(cd);
}

// Only absolute entries of ICV_MODULE_PATH are searched: a module planted in the current
// directory (or below it) is never loaded through a relative one.
struct module_path_case {
    const char* entries;  // "@" stands for the absolute path of the module directory
    bool opens;
};

void PrintTo(const module_path_case& c, std::ostream* os) { *os << '"' << c.entries << '"'; }

class ModulePathEntries : public ::testing::TestWithParam<module_path_case> {
protected:
    void SetUp() override {
        fs::create_directories(scratch_.path() / "lib");
        fs::create_directories(scratch_.path() / "modules");
        for (const char* place : {"TEST-FROM%TEST-TO.so", "lib/TEST-FROM%TEST-TO.so"})
            copy_file_to(built_module, (scratch_.path() / place).string());
        previous_directory_ = fs::current_path();
        fs::current_path(scratch_.path());
    }
    void TearDown() override {
        fs::current_path(previous_directory_);
        EXPECT_EQ(icv_release_modules(), 0);
    }

    scratch_directory scratch_{"framework_test_path"};
    module_path_setting module_path_;
    fs::path previous_directory_;
};

TEST_P(ModulePathEntries, OnlyAbsoluteEntriesAreSearched) {
    const fs::path absolute = scratch_.path() / "lib";
    std::string entries = GetParam().entries;
    for (size_t at = entries.find('@'); at != std::string::npos; at = entries.find('@'))
        entries.replace(at, 1, absolute.string());
    module_path_.set(entries);
    errno = 0;
    icv_t cd = icv_open("TEST-TO", "TEST-FROM");
    EXPECT_EQ(cd != failed_open, GetParam().opens) << std::strerror(errno);
    if (cd != failed_open) {
        EXPECT_EQ(convert_and_flush(cd, ucs2le(u"\uAC00")).output, hangul_ga_iso2022kr);
        icv_close(cd);
        EXPECT_TRUE(is_loaded((absolute / "TEST-FROM%TEST-TO.so").string()));
    } else {
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_FALSE(is_loaded((scratch_.path() / "TEST-FROM%TEST-TO.so").string()))
        << "loaded the module of the current directory";
    if (!GetParam().opens) {
        EXPECT_FALSE(is_loaded((absolute / "TEST-FROM%TEST-TO.so").string()))
            << "loaded lib/ through a relative entry";
    }
}

INSTANTIATE_TEST_SUITE_P(
    RelativeAndAbsolute, ModulePathEntries,
    ::testing::Values(module_path_case{".", false}, module_path_case{"./", false},
                      module_path_case{"lib", false}, module_path_case{"./lib", false},
                      module_path_case{"modules/../lib", false},
                      module_path_case{".:lib::./lib", false}, module_path_case{"@", true},
                      module_path_case{".:@", true}, module_path_case{"lib:@:.", true},
                      module_path_case{"@/../lib", true}));

// ------------------------------------------------------------------------------------------

struct suffix_case {
    const char* tocode;
    int discard;
    int transliterate;
};

void PrintTo(const suffix_case& c, std::ostream* os) { *os << c.tocode; }

class TargetSuffixes : public ::testing::TestWithParam<suffix_case> {};

TEST_P(TargetSuffixes, SetTheBehaviourTheyName) {
    icv_t cd = icv_open(GetParam().tocode, "UCS-2LE");
    ASSERT_NE(cd, failed_open) << std::strerror(errno);
    int discard = -1;
    int transliterate = -1;
    ASSERT_EQ(icv_ctl(cd, ICV_GET_DISCARD, &discard), 0);
    ASSERT_EQ(icv_ctl(cd, ICV_GET_TRANSLITERATE, &transliterate), 0);
    EXPECT_EQ(discard, GetParam().discard);
    EXPECT_EQ(transliterate, GetParam().transliterate);
    icv_close(cd);
}

INSTANTIATE_TEST_SUITE_P(Suffixes, TargetSuffixes,
                         ::testing::Values(suffix_case{"ISO-2022-KR", 0, 0},
                                           suffix_case{"ISO-2022-KR//IGNORE", 1, 0},
                                           suffix_case{"csISO2022KR//ignore", 1, 0},
                                           suffix_case{"ISO-2022-KR//TRANSLIT", 0, 1},
                                           suffix_case{"ISO-2022-KR//TRANSLIT//IGNORE", 1, 1},
                                           suffix_case{"ISO2022-KR//IGNORE//TRANSLIT", 1, 1}));

TEST(TargetSuffixes, IgnoreReallyDropsWhatTheTargetLacks) {
    icv_t cd = icv_open("ISO-2022-KR//IGNORE", "UCS-2LE");
    ASSERT_NE(cd, failed_open);
    EXPECT_EQ(convert_and_flush(cd, ucs2le(u"a\u0E01b")).output, "ab");
    icv_close(cd);
}

TEST(TargetSuffixes, AnythingElseAfterTheNameIsRefused) {
    const codeset_pair refused[] = {
        {"ISO-2022-KR//", "UCS-2LE"},
        {"ISO-2022-KR//FOO", "UCS-2LE"},
        {"ISO-2022-KR//IGNORE//", "UCS-2LE"},
        {"ISO-2022-KR//IGNORE/", "UCS-2LE"},
        {"ISO-2022-KR///IGNORE", "UCS-2LE"},
        {"ISO-2022-KR//IGNOREX", "UCS-2LE"},
        {"ISO-2022-KR//TRANSLIT,IGNORE", "UCS-2LE"},
        {"ISO-2022-KR/IGNORE", "UCS-2LE"},
        {"//IGNORE", "UCS-2LE"},
        {"ISO-2022-KR", "UCS-2LE//IGNORE"},  // suffixes belong to the target only
    };
    for (const codeset_pair& pair : refused) {
        SCOPED_TRACE(std::string(pair.fromcode) + " to " + pair.tocode);
        errno = 0;
        EXPECT_EQ(icv_open(pair.tocode, pair.fromcode), failed_open);
        EXPECT_EQ(errno, EINVAL);
    }
}

struct spelled_target {
    std::string tocode;
    int discard;
    int transliterate;
};

// Every way to spell the target "csISO2022KR" by the case of its seven letters, with each set of
// suffixes: 512 spellings, more than the framework keeps for finding a module again by the
// names as given.
std::vector<spelled_target> spellings_of_the_target() {
    const std::string name = "csiso2022kr";
    const spelled_target suffixes[] = {
        {"", 0, 0}, {"//IGNORE", 1, 0}, {"//translit", 0, 1}, {"//TRANSLIT//ignore", 1, 1}};
    std::vector<spelled_target> spellings;
    for (unsigned upper = 0; upper < 128; ++upper) {
        std::string spelled = name;
        unsigned letter = 0;
        for (char& c : spelled)
            if (c >= 'a' && c <= 'z' && (upper >> letter++ & 1) != 0) c = static_cast<char>(c - 32);
        for (const spelled_target& suffix : suffixes)
            spellings.push_back({spelled + suffix.tocode, suffix.discard, suffix.transliterate});
    }
    return spellings;
}

// A spelling kept from an earlier open, or one beyond those kept, opens what its names say.
TEST(TargetSuffixes, EverySpellingOpensWhatItNamesTheFirstTimeAndEveryTimeAfter) {
    std::vector<spelled_target> cases = spellings_of_the_target();
    std::string repeated_suffix = "ISO-2022-KR";  // too long to be kept, yet well-formed
    for (int i = 0; i < 12; ++i) repeated_suffix += "//IGNORE";
    cases.push_back({repeated_suffix, 1, 0});
    // The second pass repeats the first; the third adds as many spellings again.
    const char* const sources[] = {"UCS-2LE", "UCS-2LE", "ucs2le"};
    for (const char* source : sources) {
        for (const spelled_target& c : cases) {
            SCOPED_TRACE(c.tocode + " from " + source);
            icv_t cd = icv_open(c.tocode.c_str(), source);
            ASSERT_NE(cd, failed_open) << std::strerror(errno);
            int discard = -1;
            int transliterate = -1;
            ASSERT_EQ(icv_ctl(cd, ICV_GET_DISCARD, &discard), 0);
            ASSERT_EQ(icv_ctl(cd, ICV_GET_TRANSLITERATE, &transliterate), 0);
            EXPECT_EQ(discard, c.discard);
            EXPECT_EQ(transliterate, c.transliterate);
            EXPECT_EQ(convert_and_flush(cd, ucs2le(u"\uAC00")).output, hangul_ga_iso2022kr);
            icv_close(cd);
        }
    }
}

// ------------------------------------------------------------------------------------------

TEST_F(FrameworkWithModuleDirectory, FindsAModuleUnderAnotherPairNameThroughTheEnvironment) {
    module_path_.clear();
    errno = 0;
    EXPECT_EQ(icv_open("TEST-TO", "TEST-FROM"), failed_open);
    EXPECT_EQ(errno, EINVAL);

    copy_file_to(built_module, modules_ + "/TEST-FROM%TEST-TO.so");
    const fs::path empty_directory = scratch_.path() / "empty";
    fs::create_directories(empty_directory);
    // Empty entries are skipped; a directory without the file passes the search on.
    module_path_.set(":" + empty_directory.string() + "::" + modules_ + ":");
    icv_t cd = icv_open("TEST-TO", "TEST-FROM");
    ASSERT_NE(cd, failed_open) << std::strerror(errno);
    EXPECT_EQ(convert_and_flush(cd, ucs2le(u"\uAC00")).output, hangul_ga_iso2022kr);
    icv_close(cd);
}

std::string contents_of(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

// The built module as a 32-bit object would begin: the loader refuses it for its class.
std::string module_of_another_class() {
    std::string module = contents_of(built_module);
    module[4] = 1;  // e_ident[EI_CLASS]: ELFCLASS32
    return module;
}

// A file found under a pair's name that is no loadable module is refused, and icv_load_error
// says which file it was and why, through every call that tries the pair, also once the miss
// is remembered; another failure, or a success, clears it.
TEST_F(FrameworkWithModuleDirectory, AFileThatIsNoModuleIsRefusedWithTheLoadersReason) {
    const struct {
        const char* tocode;  // from TEST-FROM
        std::string contents;
        const char* reason;  // what follows "PATH: "
    } cases[] = {
        {"TEXT", std::string(200, 'x'), "invalid ELF header"},
        {"EMPTY", "", "file too short"},
        {"OTHER-CLASS", module_of_another_class(), "wrong ELF class: ELFCLASS32"},
        // loads, but is no conversion module
        {"NO-ENTRY-POINTS", contents_of(ICV_BUILD_DIR "/lib/libicv.so.0"),
         "not a conversion module: it has no _icv_open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tocode);
        const std::string file = modules_ + "/TEST-FROM%" + c.tocode + ".so";
        std::ofstream(file, std::ios::binary) << c.contents;
        const std::string expected = file + ": " + c.reason;
        for (const char* attempt : {"first open", "open of the remembered miss"}) {
            SCOPED_TRACE(attempt);
            errno = 0;
            EXPECT_EQ(icv_open(c.tocode, "TEST-FROM"), failed_open);
            EXPECT_EQ(errno, EINVAL);
            const char* load_error = icv_load_error();
            ASSERT_NE(load_error, nullptr);
            EXPECT_EQ(std::string(load_error), expected);
        }
        char output[16];
        size_t in_left = 0;
        size_t out_left = sizeof output;
        EXPECT_EQ(icv_str(c.tocode, "TEST-FROM", "", &in_left, output, &out_left, 0), failed);
        ASSERT_NE(icv_load_error(), nullptr);
        EXPECT_EQ(std::string(icv_load_error()), expected) << "through icv_str";

        // The text belongs to the thread whose call failed.
        const char* other_threads = "unset";
        std::thread([&other_threads] { other_threads = icv_load_error(); }).join();
        EXPECT_EQ(other_threads, nullptr);
    }

    // No file at all, a refused name, a success: nothing to say.
    const auto open_and_close = [](const char* tocode, const char* fromcode) {
        icv_t cd = icv_open(tocode, fromcode);
        if (cd != failed_open) icv_close(cd);
    };
    for (const auto& [tocode, fromcode] : {std::pair{"NO-SUCH-TARGET", "TEST-FROM"},
                                           std::pair{"../TEXT", "TEST-FROM"},
                                           std::pair{"ISO-2022-KR", "UCS-2LE"}}) {
        SCOPED_TRACE(tocode);
        open_and_close("TEXT", "TEST-FROM");
        ASSERT_NE(icv_load_error(), nullptr);
        open_and_close(tocode, fromcode);
        EXPECT_EQ(icv_load_error(), nullptr);
    }
}

TEST_F(FrameworkWithModuleDirectory, TheFirstDirectoryHoldingTheFileDecides) {
    const std::string good = scratch_.path() / "good";
    const std::string bad = scratch_.path() / "bad";
    copy_file_to(built_module, good + "/TEST-FROM%TEST-TO.so");
    copy_file_to(ICV_BUILD_DIR "/lib/libicv.so.0", bad + "/TEST-FROM%TEST-TO.so");

    module_path_.set(good + ":" + bad);
    icv_t cd = icv_open("TEST-TO", "TEST-FROM");
    EXPECT_NE(cd, failed_open);
    if (cd != failed_open) icv_close(cd);

    module_path_.set(bad + ":" + good);
    EXPECT_EQ(icv_open("TEST-TO", "TEST-FROM"), failed_open);
}

TEST_F(FrameworkWithModuleDirectory, OnlyTheLibraryInTheBuildTreeSearchesTheBuildTree) {
    const std::string installed_module =
        std::string(ICV_INSTALL_MODULE_DIR) + "/UCS-2LE%ISO2022-KR.so";
    if (fs::exists(installed_module)) GTEST_SKIP() << "a module is installed: " << installed_module;

    // A copy of the library outside the build tree, as an installed one would be.
    const std::string copy = (scratch_.path() / "lib" / "libicv.so.0").string();
    copy_file_to(ICV_BUILD_DIR "/lib/libicv.so.0", copy);
    void* library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using open_fn = icv_t (*)(const char*, const char*);
    using close_fn = int (*)(icv_t);
    const auto copied_open = reinterpret_cast<open_fn>(dlsym(library, "icv_open"));
    const auto copied_close = reinterpret_cast<close_fn>(dlsym(library, "icv_close"));
    ASSERT_NE(copied_open, nullptr);
    ASSERT_NE(copied_close, nullptr);
    ASSERT_NE(copied_open, &icv_open) << "the copy was not loaded as a library of its own";

    module_path_.clear();
    errno = 0;
    EXPECT_EQ(copied_open("ISO-2022-KR", "UCS-2LE"), failed_open);
    EXPECT_EQ(errno, EINVAL);
    icv_t linked = icv_open("ISO-2022-KR", "UCS-2LE");  // the build tree's library finds it
    EXPECT_NE(linked, failed_open);
    if (linked != failed_open) icv_close(linked);

    copy_file_to(built_module, modules_ + "/UCS-2LE%ISO2022-KR.so");
    module_path_.set(modules_);
    icv_t cd = copied_open("ISO-2022-KR", "UCS-2LE");
    EXPECT_NE(cd, failed_open) << "the copy searches ICV_MODULE_PATH";
    if (cd != failed_open) copied_close(cd);
    // What the copy keeps is released before the copy is unloaded, as icv.h asks.
    using release_fn = int (*)();
    const auto copied_release = reinterpret_cast<release_fn>(dlsym(library, "icv_release_modules"));
    ASSERT_NE(copied_release, nullptr);
    EXPECT_EQ(copied_release(), 0);
    dlclose(library);
}

// ------------------------------------------------------------------------------------------

TEST(ControlRequests, ReachTheModuleOfTheDescriptor) {
    icv_t cd = icv_open("ISO-2022-KR", "UCS-2LE");
    ASSERT_NE(cd, failed_open);
    int value = ICV_ILLEGAL_DISCARD | ICV_NON_ID_DISCARD;
    ASSERT_EQ(icv_ctl(cd, ICV_SET_BEHAVIOR, &value), 0);
    value = -1;
    ASSERT_EQ(icv_ctl(cd, ICV_GET_BEHAVIOR, &value), 0);
    EXPECT_EQ(value, ICV_ILLEGAL_DISCARD | ICV_NON_ID_DISCARD);
    ASSERT_EQ(icv_ctl(cd, ICV_GET_DISCARD, &value), 0);
    EXPECT_EQ(value, 1);
    // The setting governs the very conversion: the unmappable character and the unpaired
    // surrogate are dropped.
    EXPECT_EQ(convert_and_flush(cd, ucs2le(u"a\u0E01b\xDC00" u"c")).output, "abc");

    value = 0;
    ASSERT_EQ(icv_ctl(cd, ICV_SET_DISCARD, &value), 0);
    ASSERT_EQ(icv_ctl(cd, ICV_GET_BEHAVIOR, &value), 0);
    EXPECT_EQ(value, 0);
    value = 1;
    ASSERT_EQ(icv_ctl(cd, ICV_SET_TRANSLITERATE, &value), 0);
    ASSERT_EQ(icv_ctl(cd, ICV_GET_TRANSLITERATE, &value), 0);
    EXPECT_EQ(value, 1);
    value = -1;
    ASSERT_EQ(icv_ctl(cd, ICV_GET_RESERVED, &value), 0);
    EXPECT_EQ(value, 0);
    icv_close(cd);
}

TEST(ControlRequests, FailAsTheHeaderSays) {
    icv_t cd = icv_open("ISO-2022-KR", "UCS-2LE");
    ASSERT_NE(cd, failed_open);
    int value = 0;
    for (const int unknown_request : {0, 9, -1, 1000}) {
        SCOPED_TRACE(unknown_request);
        errno = 0;
        EXPECT_EQ(icv_ctl(cd, unknown_request, &value), -1);
        EXPECT_EQ(errno, ENOTSUP);
    }
    errno = 0;
    EXPECT_EQ(icv_ctl(cd, ICV_GET_BEHAVIOR, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    icv_close(cd);
}

TEST(Descriptors, NullAndFailedOnesAreBadDescriptors) {
    for (icv_t cd : {static_cast<icv_t>(nullptr), failed_open}) {
        SCOPED_TRACE(cd == nullptr ? "null" : "(icv_t)-1");
        char input[] = "A";
        char* in = input;
        size_t in_left = 1;
        char output[8];
        char* out = output;
        size_t out_left = sizeof output;
        int value = 0;
        errno = 0;
        EXPECT_EQ(icv(cd, &in, &in_left, &out, &out_left), failed);
        EXPECT_EQ(errno, EBADF);
        EXPECT_EQ(in_left, 1u);
        errno = 0;
        EXPECT_EQ(icv_ctl(cd, ICV_GET_BEHAVIOR, &value), -1);
        EXPECT_EQ(errno, EBADF);
        errno = 0;
        EXPECT_EQ(icv_close(cd), -1);
        EXPECT_EQ(errno, EBADF);
    }
}

// ------------------------------------------------------------------------------------------

struct string_case {
    const char* name;
    std::string input;
    int attr;
    size_t result;  // or `failed`
    int error;      // when failed
    std::string output;
    size_t input_left;
};

void PrintTo(const string_case& c, std::ostream* os) { *os << c.name; }

class OneShotConversion : public ::testing::TestWithParam<string_case> {};

TEST_P(OneShotConversion, ConvertsTheWholeString) {
    const string_case& c = GetParam();
    const std::string input = c.input;
    char output[64];
    std::memset(output, 0x55, sizeof output);
    size_t in_left = input.size();
    const size_t room = c.output.size() + (c.error == E2BIG ? 0 : 16);
    size_t out_left = room;
    errno = 0;
    const size_t result =
        icv_str("ISO-2022-KR", "UCS-2LE", input.data(), &in_left, output, &out_left, c.attr);
    EXPECT_EQ(result, c.result);
    if (c.result == failed) {
        EXPECT_EQ(errno, c.error);
    }
    EXPECT_EQ(std::string(output, room - out_left), c.output);
    EXPECT_EQ(in_left, c.input_left);
    EXPECT_EQ(input, c.input) << "the source was written to";
}

INSTANTIATE_TEST_SUITE_P(
    Strings, OneShotConversion,
    ::testing::Values(
        string_case{"StopsAtNul", ucs2le(std::u16string(u"A\0B", 3)), 0, 0, 0, "A", 4},
        string_case{"SkipsNulOnRequest", ucs2le(std::u16string(u"A\0B", 3)),
                    ICV_STR_IGNORE_NULL, 0, 0, "AB", 0},
        string_case{"ClosesTheShiftState", ucs2le(u"\uAC00"), 0, 0, 0, hangul_ga_iso2022kr, 0},
        // Only the two one-shot attributes pass: a discard bit must not hide illegal input.
        string_case{"IgnoresOtherAttributes", ucs2le(u"A\xDC00"), ICV_ILLEGAL_DISCARD, failed,
                    EILSEQ, "A", 2},
        string_case{"IncompleteLastCharacter", ucs2le(u"A") + "B", 0, failed, EINVAL, "A", 1},
        string_case{"NoRoom", ucs2le(u"AB"), 0, failed, E2BIG, "A", 2}),
    [](const ::testing::TestParamInfo<string_case>& info) { return info.param.name; });

// Refused before any open, and the same after icv_open has resolved the very spelling.
TEST(OneShotConversion, RefusesSuffixes) {
    const std::string input = ucs2le(u"A");
    char output[16];
    for (const bool opened_first : {false, true}) {
        for (const char* tocode :
             {"ISO-2022-KR//IGNORE", "ISO-2022-KR//TRANSLIT", "csISO2022KR//TRANSLIT//IGNORE"}) {
            SCOPED_TRACE(std::string(tocode) + (opened_first ? " after icv_open" : ""));
            if (opened_first) {
                icv_t cd = icv_open(tocode, "UCS-2LE");
                ASSERT_NE(cd, failed_open) << std::strerror(errno);
                icv_close(cd);
            }
            size_t in_left = input.size();
            size_t out_left = sizeof output;
            errno = 0;
            EXPECT_EQ(icv_str(tocode, "UCS-2LE", input.data(), &in_left, output, &out_left, 0),
                      failed);
            EXPECT_EQ(errno, EINVAL);
            EXPECT_EQ(in_left, input.size());
            EXPECT_EQ(out_left, sizeof output);
        }
    }
    // The name without them converts.
    size_t in_left = input.size();
    size_t out_left = sizeof output;
    EXPECT_EQ(icv_str("csISO2022KR", "UCS-2LE", input.data(), &in_left, output, &out_left, 0), 0u);
    EXPECT_EQ(std::string(output, sizeof output - out_left), "A");
}

// ------------------------------------------------------------------------------------------

using pair_counts = std::map<std::pair<std::string, std::string>, int>;

int list_into(pair_counts* counts) {
    return icv_list(
        [](const char* from, const char* to, void* context) {
            ++(*static_cast<pair_counts*>(context))[{from, to}];
        },
        counts);
}

int total(const pair_counts& counts) {
    int sum = 0;
    for (const auto& [pair, count] : counts) sum += count;
    return sum;
}

TEST(ConversionList, ReportsTheBuiltModule) {
    pair_counts counts;
    const int result = list_into(&counts);
    EXPECT_EQ(result, total(counts));
    EXPECT_EQ((counts[{"UCS-2LE", "ISO2022-KR"}]), 1);
}

TEST_F(FrameworkWithModuleDirectory, ListsEachLoadablePairOnce) {
    copy_file_to(built_module, modules_ + "/TEST-FROM%TEST-TO.so");
    copy_file_to(built_module, modules_ + "/UCS-2LE%ISO2022-KR.so");  // shadows the build tree's
    copy_file_to(built_module, modules_ + "/ISO-2022-KR%UCS-2LE.so");  // not a canonical name
    copy_file_to(built_module, modules_ + "/x%y%z.so");
    copy_file_to(built_module, modules_ + "/notamodule.so");
    copy_file_to(built_module, modules_ + "/A%B.so.1");
    fs::create_directories(modules_ + "/DIR-FROM%DIR-TO.so");
    module_path_.set(modules_ + ":" + modules_);  // the same directory twice

    pair_counts counts;
    const int result = list_into(&counts);
    EXPECT_EQ(result, total(counts));
    EXPECT_EQ((counts[{"UCS-2LE", "ISO2022-KR"}]), 1);
    EXPECT_EQ((counts[{"TEST-FROM", "TEST-TO"}]), 1);
    for (const auto& [pair, count] : counts) {
        EXPECT_NE(pair.first, "ISO-2022-KR");
        EXPECT_NE(pair.first, "x");
        EXPECT_NE(pair.first, "A");
        EXPECT_NE(pair.first, "DIR-FROM");
    }
}

TEST(ConversionList, NeedsACallback) {
    errno = 0;
    EXPECT_EQ(icv_list(nullptr, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace

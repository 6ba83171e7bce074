// Every policy through every module of the seven codecs paired with ISO-2022-KR, as users reach
// them: the build's modules opened by name and alias through libicv (icv_open, icv_ctl,
// icv_str), and for transliteration the same modules built against this build's library,
// found through ICV_MODULE_PATH.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "icv.h"
#include "tests/support/bytes.h"
#include "tests/support/whole_conversion.h"
#include "tests/support/build_paths.h"

namespace {

using icv_test::bytes;
using icv_test::hex;

constexpr size_t failed = static_cast<size_t>(-1);
const icv_t failed_open = reinterpret_cast<icv_t>(-1);

// One codec's texts, each as bytes of the codec: "A", a character ISO-2022-KR lacks (none
// for EUC-KR, whose repertoire is ISO-2022-KR's), illegal input of more than one byte, and
// "가" (U+AC00), then "B".
struct codec_texts {
    const char* name;   // canonical
    const char* alias;  // a name users type
    std::string a;
    std::string b;
    std::string ga;
    std::string lacking;  // empty: none
    std::string lacking_transliterated;  // as ISO-2022-KR
    std::string illegal;
    std::string mark;  // what the codec writes first in a stream, and reads first here
};

void PrintTo(const codec_texts& c, std::ostream* os) { *os << c.name; }

const std::string designator = bytes("1B 24 29 43");
const std::string ga_iso2022kr = bytes("0E 30 21 0F");  // shifted out and back in
// U+AC02 (갂), which KS X 1001 lacks, as its filler form: the filler, ㄱ, ㅏ, ㄲ.
const std::string gagg_filler = bytes("0E 24 54 24 21 24 3F 24 22 0F");

const codec_texts codecs[] = {
    {"UTF-8", "utf8", "A", "B", bytes("EA B0 80"), bytes("C3 A9"), "e", bytes("E3 81"), ""},
    // Read after a little-endian mark, as the UTF-16 writer writes it.
    {"UTF-16", "UTF16", bytes("41 00"), bytes("42 00"), bytes("00 AC"), bytes("E9 00"), "e",
     bytes("00 DC"), bytes("FF FE")},
    {"UTF-16LE", "utf_16_le", bytes("41 00"), bytes("42 00"), bytes("00 AC"), bytes("E9 00"),
     "e", bytes("00 DC"), ""},
    {"UTF-16BE", "UnicodeBigUnmarked", bytes("00 41"), bytes("00 42"), bytes("AC 00"),
     bytes("00 E9"), "e", bytes("DC 00"), ""},
    {"UCS-2BE", "ucs-2be", bytes("00 41"), bytes("00 42"), bytes("AC 00"), bytes("00 E9"), "e",
     bytes("DC 00"), ""},
    {"EUC-KR", "EUC_KR", "A", "B", bytes("B0 A1"), "", "", bytes("A2 E8"), ""},
    {"CP949", "ks_c_5601-1987", "A", "B", bytes("B0 A1"), bytes("81 41"), gagg_filler,
     bytes("A2 E8"), ""},
};

using outcome = icv_test::whole_conversion;

class opened {
public:
    opened(const std::string& to, const std::string& from, int flags = -1)
        : cd_(icv_open(to.c_str(), from.c_str())) {
        if (cd_ == failed_open) {
            ADD_FAILURE() << "icv_open(" << to << ", " << from << "): " << std::strerror(errno);
            return;
        }
        if (flags >= 0 && icv_ctl(cd_, ICV_SET_BEHAVIOR, &flags) != 0)
            ADD_FAILURE() << "icv_ctl: " << std::strerror(errno);
    }
    ~opened() {
        if (cd_ != failed_open) icv_close(cd_);
    }
    opened(const opened&) = delete;
    opened& operator=(const opened&) = delete;
    bool ok() const { return cd_ != failed_open; }
    outcome convert(const std::string& input) const { return icv_test::convert_whole(cd_, input); }

private:
    icv_t cd_;
};

class to_iso2022kr : public ::testing::TestWithParam<codec_texts> {};

// A character ISO-2022-KR lacks, under each policy: "?", dropped, its own bytes as NI-- text in
// input order; each counted by the bytes it took.
TEST_P(to_iso2022kr, characters_iso2022kr_lacks_under_each_policy) {
    const codec_texts& c = GetParam();
    if (c.lacking.empty()) GTEST_SKIP() << c.name << " has no character ISO-2022-KR lacks";
    const std::string input = c.mark + c.a + c.ga + c.lacking + c.b;
    const std::string before = "A" + designator + ga_iso2022kr;
    std::string ni_text;
    for (unsigned char byte : c.lacking) ni_text += "NI--" + hex(std::string(1, char(byte)));
    struct policy {
        const char* name;
        const char* tocode;
        int flags;  // -1: the suffix's
        std::string output;
    };
    const policy policies[] = {
        {"default", "ISO-2022-KR", -1, before + "?B"},
        {"suffix //IGNORE", "ISO-2022-KR//IGNORE", -1, before + "B"},
        {"discard flag", "ISO-2022-KR", ICV_NON_ID_DISCARD, before + "B"},
        {"hex", "ISO-2022-KR", ICV_NON_ID_REPLACE_HEX, before + ni_text + "B"},
    };
    for (const policy& p : policies) {
        SCOPED_TRACE(p.name);
        for (const char* from : {c.name, c.alias}) {
            opened cd(p.tocode, from, p.flags);
            ASSERT_TRUE(cd.ok());
            const outcome r = cd.convert(input);
            EXPECT_EQ(r.result, c.lacking.size());
            EXPECT_EQ(r.consumed, input.size());
            EXPECT_EQ(hex(r.output), hex(p.output)) << from;
        }
    }
}

// Illegal input: stops before it by default; dropped, "?" or IL-- text of its own bytes in
// input order under the policies.
TEST_P(to_iso2022kr, illegal_input_under_each_policy) {
    const codec_texts& c = GetParam();
    const std::string input = c.mark + c.a + c.illegal + c.b;
    std::string il_text;
    for (unsigned char byte : c.illegal) il_text += "IL--" + hex(std::string(1, char(byte)));
    {
        opened cd("ISO-2022-KR", c.alias);
        const outcome r = cd.convert(input);
        EXPECT_EQ(r.result, failed);
        EXPECT_EQ(r.error, EILSEQ);
        EXPECT_EQ(r.consumed, c.mark.size() + c.a.size());
        EXPECT_EQ(r.output, "A");
    }
    const struct {
        int flags;
        std::string output;
    } policies[] = {
        {ICV_ILLEGAL_DISCARD, "AB"},
        {ICV_STR_REPLACE_INVALID, "A?B"},
        {ICV_ILLEGAL_REPLACE_HEX, "A" + il_text + "B"},
    };
    for (const auto& p : policies) {
        opened cd("ISO-2022-KR", c.name, p.flags);
        const outcome r = cd.convert(input);
        EXPECT_EQ(r.result, 0u) << p.flags;
        EXPECT_EQ(r.consumed, input.size()) << p.flags;
        EXPECT_EQ(hex(r.output), hex(p.output)) << p.flags;
    }
}

// The one-shot conversion: the whole string with its closing shift, "?" counted; without
// ICV_STR_IGNORE_NULL it stops at NUL.
TEST_P(to_iso2022kr, one_shot_conversion) {
    const codec_texts& c = GetParam();
    const std::string input = c.mark + c.a + c.ga + c.lacking + c.b;
    char out[256];
    size_t in_left = input.size();
    size_t out_left = sizeof out;
    EXPECT_EQ(icv_str("ISO-2022-KR", c.alias, input.data(), &in_left, out, &out_left, 0),
              c.lacking.size());
    EXPECT_EQ(in_left, 0u);
    const std::string lacking_out = c.lacking.empty() ? "" : "?";
    EXPECT_EQ(hex(std::string(out, sizeof out - out_left)),
              hex("A" + designator + ga_iso2022kr + lacking_out + "B"));

    // A cut-off last character fails with EINVAL, never half written.
    const std::string cut = c.mark + c.a + c.ga.substr(0, 1);
    in_left = cut.size();
    out_left = sizeof out;
    errno = 0;
    EXPECT_EQ(icv_str("ISO-2022-KR", c.name, cut.data(), &in_left, out, &out_left, 0), failed);
    EXPECT_EQ(errno, EINVAL);
}

// Restoration: the NI-- and IL-- text an earlier conversion wrote, read back by the reverse
// module, gives back the input's own bytes.
TEST_P(to_iso2022kr, hex_text_restored_by_the_reverse_module) {
    const codec_texts& c = GetParam();
    const std::string text_body = c.a + c.ga + c.lacking + c.illegal + c.b;
    opened there("ISO-2022-KR", c.name, ICV_NON_ID_REPLACE_HEX | ICV_ILLEGAL_REPLACE_HEX);
    const outcome hex_text = there.convert(c.mark + text_body);
    ASSERT_EQ(hex_text.consumed, c.mark.size() + text_body.size());
    opened back(c.name, "ISO-2022-KR", ICV_NON_ID_RESTORE_HEX | ICV_ILLEGAL_RESTORE_HEX);
    const outcome restored = back.convert(hex_text.output);
    EXPECT_EQ(restored.result, 0u);
    EXPECT_EQ(hex(restored.output), hex(c.mark + text_body));
}

// Transliteration, with the modules that find this build's library: the library's proposal,
// counted as one character the target lacks.
TEST_P(to_iso2022kr, transliteration_through_the_framework) {
    const codec_texts& c = GetParam();
    if (c.lacking.empty()) GTEST_SKIP() << c.name << " has no character ISO-2022-KR lacks";
    const std::string with_translit = icv_test::variant_directory(icv_test::with_translit);
    ASSERT_EQ(setenv("ICV_MODULE_PATH", with_translit.c_str(), 1), 0);
    const std::string input = c.mark + c.a + c.lacking + c.b;
    for (const auto& [tocode, flags] : {std::pair{"ISO-2022-KR//TRANSLIT", -1},
                                        std::pair{"ISO-2022-KR", ICV_NON_ID_TRANSLITERATE}}) {
        opened cd(tocode, c.alias, flags);
        const outcome r = cd.convert(input);
        EXPECT_EQ(r.result, c.lacking.size());
        const std::string shifted =
            c.lacking_transliterated[0] == '\x0E' ? designator + c.lacking_transliterated
                                                  : c.lacking_transliterated;
        EXPECT_EQ(hex(r.output), hex("A" + shifted + "B")) << tocode;
    }
    unsetenv("ICV_MODULE_PATH");
}

class from_iso2022kr : public ::testing::TestWithParam<codec_texts> {};

// Every ISO-2022-KR character is in every target: only illegal input takes a policy.
TEST_P(from_iso2022kr, illegal_input_under_each_policy) {
    const codec_texts& c = GetParam();
    // After a character of its own: a shift byte is shown with the character after it.
    const std::string input = "A" + designator + ga_iso2022kr + "B" + bytes("FF") + "B";
    // The target's own spelling of ASCII text, unit by unit.
    const auto ascii = [&c](const std::string& s) {
        std::string out;
        for (char ch : s) {
            if (c.a.size() == 1)
                out += ch;
            else if (c.a[0] == 'A')
                out += std::string{ch, '\0'};
            else
                out += std::string{'\0', ch};
        }
        return out;
    };
    {
        opened cd(c.alias, "ISO-2022-KR");
        const outcome r = cd.convert(input);
        EXPECT_EQ(r.result, failed);
        EXPECT_EQ(r.error, EILSEQ);
        EXPECT_EQ(r.consumed, 1 + designator.size() + ga_iso2022kr.size() + 1);
        EXPECT_EQ(hex(r.output), hex(c.mark + c.a + c.ga + c.b));
    }
    const struct {
        const char* tocode;
        int flags;
        std::string between;
    } policies[] = {
        {"", ICV_ILLEGAL_DISCARD, ""},
        {"//IGNORE", -1, ""},
        {"", ICV_STR_REPLACE_INVALID, ascii("?")},
        {"", ICV_ILLEGAL_REPLACE_HEX, ascii("IL--FF")},
        {"//TRANSLIT", ICV_ILLEGAL_REPLACE_HEX | ICV_NON_ID_TRANSLITERATE, ascii("IL--FF")},
    };
    for (const auto& p : policies) {
        opened cd(c.name + std::string(p.tocode), "ISO-2022-KR", p.flags);
        const outcome r = cd.convert(input);
        EXPECT_EQ(r.result, 0u) << p.tocode << " " << p.flags;
        EXPECT_EQ(r.consumed, input.size());
        EXPECT_EQ(hex(r.output), hex(c.mark + c.a + c.ga + c.b + p.between + c.b))
            << p.tocode << " " << p.flags;
    }
}

TEST_P(from_iso2022kr, one_shot_conversion) {
    const codec_texts& c = GetParam();
    const std::string input = "A" + designator + ga_iso2022kr + "B";
    char out[64];
    size_t in_left = input.size();
    size_t out_left = sizeof out;
    EXPECT_EQ(icv_str(c.alias, "ISO2022KR", input.data(), &in_left, out, &out_left, 0), 0u);
    EXPECT_EQ(in_left, 0u);
    EXPECT_EQ(hex(std::string(out, sizeof out - out_left)), hex(c.mark + c.a + c.ga + c.b));
}

const auto codec_name = [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (ch == '-') ch = '_';
    return name;
};

INSTANTIATE_TEST_SUITE_P(codecs, to_iso2022kr, ::testing::ValuesIn(codecs), codec_name);
INSTANTIATE_TEST_SUITE_P(codecs, from_iso2022kr, ::testing::ValuesIn(codecs), codec_name);

}  // namespace

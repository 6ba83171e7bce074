// Every policy through every module of a codec paired with ISO-2022-KR, as users reach them,
// with each codec's samples (tests/codec_samples.def): the build's modules opened by name and
// alias through libicv (icv_open, icv_ctl, icv_str), and for transliteration the same modules
// built against this build's library, found through ICV_MODULE_PATH.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "icv.h"
#include "tests/support/build_paths.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_samples.h"
#include "tests/support/codecs.h"
#include "tests/support/whole_conversion.h"

namespace {

using icv_test::bytes;
using icv_test::codec_sample;
using icv_test::hex;

constexpr size_t failed = static_cast<size_t>(-1);
const icv_t failed_open = reinterpret_cast<icv_t>(-1);

const std::string designator = bytes("1B 24 29 43");
const std::string ga_iso2022kr = bytes("0E 30 21 0F");  // shifted out and back in

// The sample of every codec paired with ISO-2022-KR, one way and the other.
std::vector<codec_sample> samples_of(const std::vector<icv_test::pair>& pairs, bool source) {
    std::vector<codec_sample> samples;
    for (const icv_test::pair& p : pairs)
        samples.push_back(icv_test::sample_of(source ? p.from : p.to));
    return samples;
}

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

class to_iso2022kr : public ::testing::TestWithParam<codec_sample> {};

// A character ISO-2022-KR lacks, under each policy: "?", dropped, its own bytes as NI-- text in
// input order; each counted by the bytes it took.
TEST_P(to_iso2022kr, characters_iso2022kr_lacks_under_each_policy) {
    const codec_sample& c = GetParam();
    if (c.lacking.empty()) GTEST_SKIP() << c.canonical << " has no character ISO-2022-KR lacks";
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
        for (const std::string& from : {c.canonical, c.alias}) {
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
    const codec_sample& c = GetParam();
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
        opened cd("ISO-2022-KR", c.canonical, p.flags);
        const outcome r = cd.convert(input);
        EXPECT_EQ(r.result, 0u) << p.flags;
        EXPECT_EQ(r.consumed, input.size()) << p.flags;
        EXPECT_EQ(hex(r.output), hex(p.output)) << p.flags;
    }
}

// The one-shot conversion: the whole string with its closing shift, "?" counted; without
// ICV_STR_IGNORE_NULL it stops at NUL.
TEST_P(to_iso2022kr, one_shot_conversion) {
    const codec_sample& c = GetParam();
    const std::string input = c.mark + c.a + c.ga + c.lacking + c.b;
    char out[256];
    size_t in_left = input.size();
    size_t out_left = sizeof out;
    EXPECT_EQ(icv_str("ISO-2022-KR", c.alias.c_str(), input.data(), &in_left, out, &out_left, 0),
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
    EXPECT_EQ(icv_str("ISO-2022-KR", c.canonical.c_str(), cut.data(), &in_left, out, &out_left, 0), failed);
    EXPECT_EQ(errno, EINVAL);
}

// Restoration: the NI-- and IL-- text an earlier conversion wrote, read back by the reverse
// module, gives back the input's own bytes.
TEST_P(to_iso2022kr, hex_text_restored_by_the_reverse_module) {
    const codec_sample& c = GetParam();
    const std::string text_body = c.a + c.ga + c.lacking + c.illegal + c.b;
    opened there("ISO-2022-KR", c.canonical, ICV_NON_ID_REPLACE_HEX | ICV_ILLEGAL_REPLACE_HEX);
    const outcome hex_text = there.convert(c.mark + text_body);
    ASSERT_EQ(hex_text.consumed, c.mark.size() + text_body.size());
    opened back(c.canonical, "ISO-2022-KR", ICV_NON_ID_RESTORE_HEX | ICV_ILLEGAL_RESTORE_HEX);
    const outcome restored = back.convert(hex_text.output);
    EXPECT_EQ(restored.result, 0u);
    EXPECT_EQ(hex(restored.output), hex(c.mark + text_body));
}

// Transliteration, with the modules that find this build's library: the library's proposal,
// counted as one character the target lacks.
TEST_P(to_iso2022kr, transliteration_through_the_framework) {
    const codec_sample& c = GetParam();
    if (c.lacking.empty()) GTEST_SKIP() << c.canonical << " has no character ISO-2022-KR lacks";
    const std::string with_translit = icv_test::variant_directory(icv_test::with_translit);
    ASSERT_EQ(setenv("ICV_MODULE_PATH", with_translit.c_str(), 1), 0);
    const std::string input = c.mark + c.a + c.lacking + c.b;
    for (const auto& [tocode, flags] : {std::pair{"ISO-2022-KR//TRANSLIT", -1},
                                        std::pair{"ISO-2022-KR", ICV_NON_ID_TRANSLITERATE}}) {
        opened cd(tocode, c.alias, flags);
        const outcome r = cd.convert(input);
        EXPECT_EQ(r.result, c.lacking.size());
        const std::string shifted =
            c.lacking_as_iso2022kr[0] == '\x0E' ? designator + c.lacking_as_iso2022kr
                                                : c.lacking_as_iso2022kr;
        EXPECT_EQ(hex(r.output), hex("A" + shifted + "B")) << tocode;
    }
    unsetenv("ICV_MODULE_PATH");
}

class from_iso2022kr : public ::testing::TestWithParam<codec_sample> {};

// Every ISO-2022-KR character is in every target: only illegal input takes a policy.
TEST_P(from_iso2022kr, illegal_input_under_each_policy) {
    const codec_sample& c = GetParam();
    // After a character of its own: a shift byte is shown with the character after it.
    const std::string input = "A" + designator + ga_iso2022kr + "B" + bytes("FF") + "B";
    // The target's own spelling of ASCII text, unit by unit.
    const auto ascii = [&c](const std::string& s) { return c.ascii(s); };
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
        opened cd(c.canonical + p.tocode, "ISO-2022-KR", p.flags);
        const outcome r = cd.convert(input);
        EXPECT_EQ(r.result, 0u) << p.tocode << " " << p.flags;
        EXPECT_EQ(r.consumed, input.size());
        EXPECT_EQ(hex(r.output), hex(c.mark + c.a + c.ga + c.b + p.between + c.b))
            << p.tocode << " " << p.flags;
    }
}

TEST_P(from_iso2022kr, one_shot_conversion) {
    const codec_sample& c = GetParam();
    const std::string input = "A" + designator + ga_iso2022kr + "B";
    char out[64];
    size_t in_left = input.size();
    size_t out_left = sizeof out;
    EXPECT_EQ(icv_str(c.alias.c_str(), "ISO2022KR", input.data(), &in_left, out, &out_left, 0), 0u);
    EXPECT_EQ(in_left, 0u);
    EXPECT_EQ(hex(std::string(out, sizeof out - out_left)), hex(c.mark + c.a + c.ga + c.b));
}

const auto codec_name = [](const auto& info) {
    return icv_test::case_name(info.param.canonical);
};

INSTANTIATE_TEST_SUITE_P(codecs, to_iso2022kr,
                         ::testing::ValuesIn(samples_of(icv_test::pairs_to("ISO2022-KR"), true)),
                         codec_name);
INSTANTIATE_TEST_SUITE_P(codecs, from_iso2022kr,
                         ::testing::ValuesIn(samples_of(icv_test::pairs_from("ISO2022-KR"), false)),
                         codec_name);

}  // namespace

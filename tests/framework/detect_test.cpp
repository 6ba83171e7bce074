// SPDX-License-Identifier: LGPL-2.1-or-later
// icv_detect through the library's C API: samples of real text in each codeset
// (detect_samples/, see its README), the same bytes cut into blocks anywhere and cut off
// anywhere, and the edges the header documents.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "icv.h"
#include "tests/support/bytes.h"

namespace {

using icv_test::bytes;

struct answer {
    std::string codeset;  // empty: no text
    int confidence;
    int mark;
    int result;
};

answer detect(const std::string& data) {
    struct icv_detection d {};
    errno = 0;
    const int result = icv_detect(data.data(), data.size(), 0, &d);
    return {d.codeset != nullptr ? d.codeset : "", d.confidence, d.mark, result};
}

// The same bytes in blocks that end at the given offsets, in ascending order.
answer detect_in_blocks(const std::string& data, const std::vector<std::size_t>& cuts) {
    struct icv_detection d {};
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        EXPECT_EQ(icv_detect(data.data() + from, cut - from, ICV_DETECT_MORE, &d), 0);
        EXPECT_EQ(d.codeset, nullptr) << "no answer before the last block";
        from = cut;
    }
    const int result = icv_detect(data.data() + from, data.size() - from, 0, &d);
    return {d.codeset != nullptr ? d.codeset : "", d.confidence, d.mark, result};
}

std::string sample(const std::string& name) {
    std::ifstream file(ICV_SOURCE_DIR "/tests/framework/detect_samples/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct sample_case {
    const char* file;
    const char* codeset;
    int mark;
};

void PrintTo(const sample_case& c, std::ostream* os) { *os << c.file; }

const sample_case sample_cases[] = {
    {"ascii-english.64", "ASCII", 0},
    {"ascii-english.512", "ASCII", 0},
    {"utf-8.64", "UTF-8", 0},
    {"utf-8.512", "UTF-8", 0},
    {"utf-8-with-a-mark.64", "UTF-8", 3},
    {"utf-8-with-a-mark.512", "UTF-8", 3},
    {"utf-16le-with-a-mark.64", "UTF-16", 2},
    {"utf-16le-with-a-mark.512", "UTF-16", 2},
    {"utf-16be-with-a-mark.64", "UTF-16", 2},
    {"utf-16be-with-a-mark.512", "UTF-16", 2},
    {"utf-16le.64", "UTF-16LE", 0},
    {"utf-16le.512", "UTF-16LE", 0},
    {"utf-16be.64", "UTF-16BE", 0},
    {"utf-16be.512", "UTF-16BE", 0},
    {"utf-16le-with-a-mark-latin.64", "UTF-16", 2},
    {"utf-16le-with-a-mark-latin.512", "UTF-16", 2},
    {"utf-16be-with-a-mark-latin.64", "UTF-16", 2},
    {"utf-16be-with-a-mark-latin.512", "UTF-16", 2},
    {"utf-16le-latin.64", "UTF-16LE", 0},
    {"utf-16le-latin.512", "UTF-16LE", 0},
    {"utf-16be-latin.64", "UTF-16BE", 0},
    {"utf-16be-latin.512", "UTF-16BE", 0},
    {"iso-2022-kr.64", "ISO2022-KR", 0},
    {"iso-2022-kr.512", "ISO2022-KR", 0},
    {"euc-kr.64", "EUC-KR", 0},
    {"euc-kr.512", "EUC-KR", 0},
    {"cp949-extension-syllables.64", "CP949", 0},
    {"cp949-extension-syllables.512", "CP949", 0},
    {"johab.64", "JOHAB", 0},
    {"johab.512", "JOHAB", 0},
};

class detect_sample : public testing::TestWithParam<sample_case> {};

TEST_P(detect_sample, is_its_codeset) {
    const answer a = detect(sample(GetParam().file));
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.codeset, GetParam().codeset);
    EXPECT_EQ(a.mark, GetParam().mark);
    EXPECT_GE(a.confidence, 50);
    EXPECT_LE(a.confidence, 100);
}

// Blocks may end anywhere, inside a character too: two blocks cut at every offset, and one
// byte a block, answer as one call does.
TEST_P(detect_sample, answers_alike_in_blocks_cut_anywhere) {
    const std::string data = sample(GetParam().file);
    const answer whole = detect(data);
    for (std::size_t cut = 0; cut <= data.size(); ++cut) {
        const answer split = detect_in_blocks(data, {cut});
        ASSERT_EQ(split.codeset, whole.codeset) << "cut at " << cut;
        ASSERT_EQ(split.confidence, whole.confidence) << "cut at " << cut;
        ASSERT_EQ(split.mark, whole.mark) << "cut at " << cut;
    }
    std::vector<std::size_t> every_byte;
    for (std::size_t cut = 1; cut < data.size(); ++cut) every_byte.push_back(cut);
    const answer bytewise = detect_in_blocks(data, every_byte);
    EXPECT_EQ(bytewise.codeset, whole.codeset);
    EXPECT_EQ(bytewise.confidence, whole.confidence);
}

// A prefix cut anywhere, as a caller that reads a bounded start of a file passes it, is still
// its codeset: the character cut off at its end does not count against it.
TEST_P(detect_sample, prefixes_cut_anywhere_keep_the_codeset) {
    const std::string data = sample(GetParam().file);
    for (std::size_t length = data.size() / 2; length <= data.size(); ++length)
        ASSERT_EQ(detect(data.substr(0, length)).codeset, GetParam().codeset)
            << "the first " << length << " bytes";
}

INSTANTIATE_TEST_SUITE_P(detect, detect_sample, testing::ValuesIn(sample_cases));

// The answers are the registry's canonical names, and the library's own strings.
TEST(detect, answers_canonical_names) {
    for (const sample_case& c : sample_cases) {
        char canonical[ICV_MAX_CODESET_NAME + 1];
        ASSERT_EQ(icv_canonical_name(c.codeset, canonical, sizeof canonical), 0);
        EXPECT_STREQ(canonical, c.codeset);
    }
}

struct edge_case {
    const char* what;
    std::string input;
    const char* codeset;  // null: no text
    int mark;
    bool certain;  // confidence 100
};

void PrintTo(const edge_case& c, std::ostream* os) { *os << c.what; }

// 4 KiB of the same pseudo-random bytes on every run.
std::string random_bytes() {
    std::mt19937 generator(20260102);
    std::string data(4096, '\0');
    for (char& c : data) c = static_cast<char>(generator() & 0xFF);
    return data;
}

const edge_case edge_cases[] = {
    {"no bytes", "", "ASCII", 0, true},
    {"the UTF-8 mark alone", bytes("EF BB BF"), "UTF-8", 3, false},
    {"the little-endian mark alone", bytes("FF FE"), "UTF-16", 2, true},
    {"the big-endian mark alone", bytes("FE FF"), "UTF-16", 2, true},
    {"ASCII", "plain text\n", "ASCII", 0, false},
    {"ASCII with the ISO-2022-KR designator", bytes("1B 24 29 43") + "text\n", "ISO2022-KR", 0,
     false},
    // 가나다 and the lead byte of 라
    {"EUC-KR cut off in a character", bytes("B0 A1 B3 AA B4 D9 B6"), "EUC-KR", 0, false},
    // 가나 and the first two bytes of 다
    {"UTF-8 cut off in a character", bytes("EA B0 80 EB 82 98 EB 8B"), "UTF-8", 0, false},
    // 똠방각하: one extension code, then KS X 1001
    {"one extension code makes CP949", bytes("8C 63 B9 E6 B0 A2 C7 CF"), "CP949", 0, false},
    // 방각하: the same without it
    {"KS X 1001 alone is EUC-KR", bytes("B9 E6 B0 A2 C7 CF"), "EUC-KR", 0, false},
    {"NUL bytes", std::string(1024, '\0'), nullptr, 0, false},
    {"random bytes", random_bytes(), nullptr, 0, false},
};

class detect_edge : public testing::TestWithParam<edge_case> {};

TEST_P(detect_edge, answers_as_documented) {
    const edge_case& c = GetParam();
    const answer a = detect(c.input);
    if (c.codeset == nullptr) {
        EXPECT_EQ(a.result, -1);
        EXPECT_EQ(errno, EILSEQ);
        EXPECT_EQ(a.codeset, "");
        EXPECT_EQ(a.confidence, 0);
        return;
    }
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.codeset, c.codeset);
    EXPECT_EQ(a.mark, c.mark);
    if (c.certain) {
        EXPECT_EQ(a.confidence, 100);
    } else {
        EXPECT_LT(a.confidence, 100);
        EXPECT_GT(a.confidence, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(detect, detect_edge, testing::ValuesIn(edge_cases));

TEST(detect, refuses_what_it_cannot_read) {
    struct icv_detection d {};
    errno = 0;
    EXPECT_EQ(icv_detect("x", 1, 0, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(icv_detect(nullptr, 1, 0, &d), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(icv_detect("x", 1, 0x2, &d), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(icv_detect(nullptr, 0, 0, &d), 0) << "no bytes need no pointer";
    EXPECT_STREQ(d.codeset, "ASCII");
}

// The answer leaves the state at zero, so that the struct serves the next text as it is.
TEST(detect, the_answer_starts_the_state_anew) {
    struct icv_detection d {};
    const std::string utf8 = sample("utf-8.512");
    ASSERT_EQ(icv_detect(utf8.data(), utf8.size(), ICV_DETECT_MORE, &d), 0);
    ASSERT_EQ(icv_detect(nullptr, 0, 0, &d), 0);
    EXPECT_STREQ(d.codeset, "UTF-8");
    for (const unsigned long long word : d.state) ASSERT_EQ(word, 0u);
    const std::string johab = sample("johab.512");
    ASSERT_EQ(icv_detect(johab.data(), johab.size(), 0, &d), 0);
    EXPECT_STREQ(d.codeset, "JOHAB");
}

// A character that is no text, as a stray BEL in a message catalog, costs its reading but does
// not hand a long text to a codeset that happens to read it without one (UTF-16, which pairs
// the BEL with a neighbour).
TEST(detect, a_stray_control_character_keeps_the_codeset) {
    for (const char* file : {"euc-kr.512", "utf-8.512", "johab.512", "iso-2022-kr.512",
                             "ascii-english.512"}) {
        const std::string text = sample(file);
        const std::string expected = detect(text).codeset;
        const std::string with_bel = text.substr(0, 301) + "\a" + text.substr(301);
        const answer a = detect(with_bel);
        EXPECT_EQ(a.codeset, expected) << file;
        EXPECT_LT(a.confidence, 100) << file;
    }
}

// A long text in blocks, as icvconv --whole passes it: the extension code far into it decides.
TEST(detect, reads_every_block_of_a_long_text) {
    struct icv_detection d {};
    const std::string euckr = sample("euc-kr.512");
    for (int block = 0; block < 1000; ++block)
        ASSERT_EQ(icv_detect(euckr.data(), euckr.size(), ICV_DETECT_MORE, &d), 0);
    const std::string cp949 = bytes("8C 63");  // 똠
    ASSERT_EQ(icv_detect(cp949.data(), cp949.size(), 0, &d), 0);
    EXPECT_STREQ(d.codeset, "CP949");
}

}  // namespace

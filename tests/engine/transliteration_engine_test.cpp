// SPDX-License-Identifier: LGPL-2.1-or-later
// How the engine uses a transliteration library, with a library whose answers the test
// scripts: when it asks, what it passes, and which answers it writes or replaces by "?".
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "tests/fixtures/scripted_transliteration.h"
#include "tests/support/build_paths.h"
#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"

namespace icv_test {
namespace {

constexpr int translit = CONV_NON_ID_TRANSLITERATE;
const std::string e_acute = bytes("E9 00");  // U+00E9, which ISO-2022-KR lacks

const module_under_test& scripted_module() {
    static const module_under_test m(
        variant_path("with_scripted_library", "UCS-2LE", "ISO2022-KR"));
    return m;
}

// The library as the module loaded it: the same object, so the script is the one it reads.
class scripted : public ::testing::Test {
protected:
    void SetUp() override {
        library_ =
            dlopen(test_library_path("scripted_transliteration").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        script_ = static_cast<transliteration_script_t*>(dlsym(library_, "transliteration_script"));
        ASSERT_NE(script_, nullptr);
        std::memset(script_, 0, sizeof *script_);
    }
    void TearDown() override { dlclose(library_); }

    void answer(std::u32string_view codes, int result = 1) {
        script_->answer = result;
        std::copy(codes.begin(), codes.end(), script_->codes);
        script_->answer_len = codes.size() * 4;
    }

    void* library_ = nullptr;
    transliteration_script_t* script_ = nullptr;
};

TEST_F(scripted, representable_answer_is_written) {
    descriptor d(scripted_module(), translit);
    answer(U"e");
    const call_record r = d.convert(e_acute);
    EXPECT_EQ(r.output, "e");
    EXPECT_EQ(r.result, 2u);
    EXPECT_EQ(script_->calls, 1);
    EXPECT_EQ(script_->seen, 0xE9u);
    EXPECT_EQ(script_->seen_len, 4u);
    EXPECT_EQ(script_->announced_capacity, 128u) << "the engine announces its buffer's size";
}

TEST_F(scripted, answers_and_what_the_engine_makes_of_them) {
    const struct {
        const char* name;
        std::u32string codes;
        int result;
        size_t reported_len;  // bytes reported; 0: 4 per code
        std::string expected;
    } cases[] = {
        {"one_letter", U"e", 1, 0, "e"},
        {"korean_and_ascii", U"\uAC00A", 1, 0, bytes("1B 24 29 43 0E 30 21 0F 41")},
        {"any_nonzero_result_is_success", U"e", -3, 0, "e"},
        {"no_answer", U"e", 0, 0, "?"},
        {"unrepresentable_code_point_gives_up_the_whole_answer", U"A\u00E9", 1, 0, "?"},
        {"unrepresentable_after_korean", U"\uAC00\U00010000", 1, 0, "?"},
        {"length_not_whole_code_points", U"ee", 1, 6, "?"},
        {"length_beyond_the_buffer", std::u32string(33, U'e'), 1, 0, "?"},
        {"length_filling_the_buffer", std::u32string(32, U'e'), 1, 0, std::string(32, 'e')},
    };
    for (const auto& c : cases) {
        descriptor d(scripted_module(), translit);
        answer(c.codes, c.result);
        if (c.reported_len != 0) script_->answer_len = c.reported_len;
        const call_record r = d.convert(e_acute);
        EXPECT_EQ(hex(r.output), hex(c.expected)) << c.name;
        EXPECT_EQ(r.result, 2u) << c.name;
        EXPECT_EQ(r.consumed, 2u) << c.name;
    }
}

TEST_F(scripted, empty_answer_drops_the_character) {
    descriptor d(scripted_module(), translit);
    answer(U"");
    const call_record r = d.convert(bytes("41 00") + e_acute + bytes("42 00"));
    EXPECT_EQ(r.output, "AB");
    EXPECT_EQ(r.result, 2u);
}

TEST_F(scripted, discard_and_hex_come_first) {
    answer(U"e");
    descriptor hex_text(scripted_module(), translit | CONV_NON_ID_REPLACE_HEX);
    EXPECT_EQ(hex_text.convert(e_acute).output, "NI--E9NI--00");
    descriptor dropped(scripted_module(), translit | CONV_NON_ID_DISCARD);
    EXPECT_EQ(dropped.convert(e_acute).output, "");
    EXPECT_EQ(script_->calls, 0);
}

// An escape takes the place of "?": where the library has an answer, the answer is written.
TEST_F(scripted, escape_is_written_where_the_library_has_no_answer) {
    const struct {
        const char* name;
        std::u32string codes;
        int result;
        std::string expected;
    } cases[] = {
        {"answer", U"e", 1, "e"},
        {"no_answer", U"e", 0, "&#x00E9;"},
        {"unrepresentable_answer", U"A\u00E9", 1, "&#x00E9;"},
    };
    for (const auto& c : cases) {
        descriptor d(scripted_module(), translit | CONV_NON_ID_ESCAPE_XML);
        answer(c.codes, c.result);
        const call_record r = d.convert(e_acute);
        EXPECT_EQ(r.output, c.expected) << c.name;
        EXPECT_EQ(r.result, 2u) << c.name;
    }
}

TEST_F(scripted, illegal_input_is_never_offered) {
    answer(U"e");
    descriptor d(scripted_module(), translit);
    const call_record r = d.convert(bytes("00 D8"));
    EXPECT_EQ(r.error, EILSEQ);
    EXPECT_EQ(script_->calls, 0);
}

TEST_F(scripted, asked_only_with_the_bit_set) {
    answer(U"e");
    descriptor d(scripted_module());
    EXPECT_EQ(d.convert(e_acute).output, "?");
    EXPECT_EQ(script_->calls, 0);
}

// An answer that does not fit is not written in part; the next call asks again.
TEST_F(scripted, answer_that_does_not_fit_is_asked_for_again) {
    answer(U"xyz");
    descriptor d(scripted_module(), translit);
    const call_record full = d.convert(e_acute, 2);
    EXPECT_EQ(full.error, E2BIG);
    EXPECT_EQ(full.output, "");
    EXPECT_EQ(full.consumed, 0u);
    const call_record r = d.convert(e_acute, 3);
    EXPECT_EQ(r.output, "xyz");
    EXPECT_EQ(r.result, 2u);
    EXPECT_EQ(script_->calls, 2);
}

TEST(transliteration_without_library, falls_back_to_question_mark_or_the_escape) {
    const module_under_test m(variant_path("without_library", "UCS-2LE", "ISO2022-KR"));
    descriptor d(m, translit);
    const call_record r = d.convert(e_acute);
    EXPECT_EQ(r.output, "?");
    EXPECT_EQ(r.result, 2u);
    descriptor escaping(m, translit | CONV_NON_ID_ESCAPE_C);
    EXPECT_EQ(escaping.convert(e_acute).output, "\\u00E9");
}

}  // namespace
}  // namespace icv_test

// SPDX-License-Identifier: LGPL-2.1-or-later
// The UCS-2 codec's operations, called through the slots of the ucs2le_desc that the module
// exports, on a state whose private data the codec itself created.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "encodings/ucs_common.h"
#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"

namespace icv_test {
namespace {

const encoding_desc& ucs2() { return *ucs2le_to_iso2022kr().ucs2le; }

// A state with the codec's private data on both sides, as the engine would set it up.
struct codec_state {
    iconv_state st{};
    codec_state() {
        EXPECT_GT(ucs2().init_udata(&st.from_enc_udata), 0);
        EXPECT_GT(ucs2().init_udata(&st.to_enc_udata), 0);
    }
    ~codec_state() {
        std::free(st.from_enc_udata);
        std::free(st.to_enc_udata);
    }
    const unicode_udata& source_word() const {
        return *static_cast<const unicode_udata*>(st.from_enc_udata);
    }
    const unicode_udata& target_word() const {
        return *static_cast<const unicode_udata*>(st.to_enc_udata);
    }
};

TEST(ucs2_descriptor, slots) {
    const encoding_desc& d = ucs2();
    ASSERT_EQ(d.non_id_chars_len, 4u);
    EXPECT_EQ(d.non_id_chars[0], 0x3Fu);
    ASSERT_EQ(d.non_id_replace_prefix_len, 16u);
    ASSERT_EQ(d.illegal_replace_prefix_len, 16u);
    EXPECT_EQ(std::u32string(reinterpret_cast<const char32_t*>(d.non_id_replace_prefix), 4), U"NI--");
    EXPECT_EQ(std::u32string(reinterpret_cast<const char32_t*>(d.illegal_replace_prefix), 4), U"IL--");
    EXPECT_EQ(d.save_udata, nullptr);
    EXPECT_EQ(d.restore_udata, nullptr);
    EXPECT_EQ(d.read_wchar, nullptr);
    EXPECT_EQ(d.output_wchar, nullptr);
    EXPECT_EQ(d.reset_shift_state, nullptr);
    EXPECT_NE(d.read_char, nullptr);
    EXPECT_NE(d.output_char, nullptr);
}

struct read_case {
    const char* name;
    const char* input;
    int result;
    int error;
    uint32_t inc;  // what read_char stores; kUntouched when it must store nothing
};

constexpr uint32_t kUntouched = 0x5EED;

const read_case read_cases[] = {
    {"ascii", "41 00", 2, 0, 0x41},
    {"replacement_character", "FD FF", 2, 0, 0xFFFD},
    {"private_use", "00 E0", 2, 0, 0xE000},
    {"hangul", "00 AC 41 00", 2, 0, 0xAC00},
    {"nul", "00 00", 2, 0, 0},
    {"byte_order_mark", "FF FE", 2, 0, INC_NO_CHARACTER},
    {"reversed_byte_order_mark", "FE FF", 2, EILSEQ, kUntouched},
    {"noncharacter_ffff", "FF FF", 2, EILSEQ, kUntouched},
    {"high_surrogate", "00 D8", 2, EILSEQ, kUntouched},
    {"low_surrogate", "FF DF", 2, EILSEQ, kUntouched},
    {"one_byte_left", "41", 0, EINVAL, kUntouched},
};

class ucs2_read : public ::testing::TestWithParam<read_case> {};

TEST_P(ucs2_read, reads_one_code_unit) {
    const read_case& c = GetParam();
    codec_state s;
    const std::string in = bytes(c.input);
    uint32_t inc = kUntouched;
    EXPECT_EQ(ucs2().read_char(&s.st, in.data(), in.size(), &inc), c.result);
    EXPECT_EQ(s.st._errno, c.error);
    EXPECT_EQ(inc, c.inc);
}

INSTANTIATE_TEST_SUITE_P(cases, ucs2_read, ::testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first read assigns the byte order (little-endian, no mark); a mark anywhere changes
// nothing, and a single byte does not even assign it.
TEST(ucs2_read, byte_order_is_assigned_once_and_never_from_the_input) {
    codec_state s;
    uint32_t inc = 0;
    EXPECT_EQ(s.source_word().setup, 0u);
    EXPECT_EQ(ucs2().read_char(&s.st, "\x41", 1, &inc), 0);
    EXPECT_EQ(s.source_word().setup, 0u);
    s.st._errno = 0;
    const std::string in = bytes("FF FE 41 00 FF FE 00 AC");
    for (size_t pos = 0; pos < in.size(); pos += 2) {
        EXPECT_EQ(ucs2().read_char(&s.st, in.data() + pos, in.size() - pos, &inc), 2);
        EXPECT_EQ(s.source_word().setup, 1u);
        EXPECT_EQ(s.source_word().byte_order, 1u);
        EXPECT_EQ(s.source_word().mark, 1u);
    }
    EXPECT_EQ(inc, 0xAC00u);
}

TEST(ucs2_udata, init_reuses_the_block_and_clears_the_fields) {
    codec_state s;
    uint32_t inc = 0;
    ucs2().read_char(&s.st, "A\0", 2, &inc);
    void* const block = s.st.from_enc_udata;
    EXPECT_GT(ucs2().init_udata(&s.st.from_enc_udata), 0);
    EXPECT_EQ(s.st.from_enc_udata, block);
    EXPECT_EQ(s.source_word().setup, 0u);
    EXPECT_EQ(s.source_word().byte_order, 0u);
    EXPECT_EQ(s.source_word().mark, 0u);
}

TEST(ucs2_hex_digit, values) {
    const struct {
        int c;
        int value;
    } cases[] = {{0x30, 0},   {0x39, 9},   {0x41, 10},  {0x46, 15},  {0x61, 10},
                 {0x66, 15},  {0x2F, -1},  {0x3A, -1},  {0x40, -1},  {0x47, -1},
                 {0x60, -1},  {0x67, -1},  {0x146, -1}, {0x130, -1}, {-1, -1}};
    for (const auto& c : cases) EXPECT_EQ(ucs2().ascii_hex_to_int(c.c), c.value) << c.c;
}

TEST(ucs2_to_ucs4, no_character_code_has_no_value) {
    uint32_t ucs4 = kUntouched;
    size_t len = 99;
    EXPECT_EQ(ucs2().inc_to_ucs4(&ucs4, &len, INC_NO_CHARACTER), -1);
    EXPECT_EQ(ucs4, kUntouched);
    EXPECT_EQ(len, 99u);
    EXPECT_EQ(ucs2().inc_to_ucs4(&ucs4, &len, 0xFFFD), 4);
    EXPECT_EQ(ucs4, 0xFFFDu);
    EXPECT_EQ(len, 4u);
}

TEST(ucs4_to_ucs2, only_bmp_characters_have_a_form) {
    const struct {
        uint32_t cp;
        int result;
    } cases[] = {{0x10000, 0}, {0xFFFE, 0},  {0xFFFF, 0},     {0xD800, 0},   {0xDFFF, 0},
                 {0xFFFD, 4},  {0xAC00, 4},  {0x0000, 4},     {0xD7FF, 4},   {0xE000, 4},
                 {0x110000, 0}, {0xFFFFFFFF, 0}};
    for (const auto& c : cases) {
        uint32_t inc = kUntouched;
        EXPECT_EQ(ucs2().ucs4_to_inc(&inc, &c.cp, 4), c.result) << std::hex << c.cp;
        EXPECT_EQ(inc, c.result ? c.cp : kUntouched) << std::hex << c.cp;
    }
}

TEST(ucs2_write, two_bytes_low_first_or_nothing) {
    codec_state s;
    char out[3] = {'x', 'x', 'x'};
    EXPECT_EQ(ucs2().output_char(&s.st, 0xAC00, out, 1), 0);
    EXPECT_EQ(s.st._errno, E2BIG);
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(s.target_word().setup, 1u) << "the first call assigns the byte order anyway";
    s.st._errno = 0;
    EXPECT_EQ(ucs2().output_char(&s.st, 0xAC00, out, 2), 2);
    EXPECT_EQ(hex(std::string(out, 2)), "00 AC");
    EXPECT_EQ(out[2], 'x');
    EXPECT_EQ(ucs2().output_char(&s.st, 0x12345, out, 2), 2);
    EXPECT_EQ(hex(std::string(out, 2)), "45 23") << "bits above 15 are ignored";
}

}  // namespace
}  // namespace icv_test

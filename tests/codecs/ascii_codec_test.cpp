// SPDX-License-Identifier: LGPL-2.1-or-later
// ASCII through the slots of ascii_desc: every byte read, every code point written, and the
// block functions a pair without a fast path reads and writes it with.
#include <gtest/gtest.h>

#include "encodings/ASCII.h"
#include "generic_iconv/block_codec.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_steps.h"

namespace icv_test {
namespace {

const read_steps_case read_cases[] = {
    {"letters_and_controls", "41 00 0A 7F", "1:41 1:0 1:A 1:7F"},
    {"high_bytes_one_by_one", "80 FF 41", "1:EILSEQ 1:EILSEQ 1:41"},
    {"shift_and_escape_are_characters", "0E 0F 1B", "1:E 1:F 1:1B"},
};

class ascii_read : public ::testing::TestWithParam<read_steps_case> {};

TEST_P(ascii_read, steps) {
    codec_state s(ascii_desc);
    EXPECT_EQ(s.read_steps(bytes(GetParam().input)), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(cases, ascii_read, ::testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes 0x00..0x7F are their code points and back; nothing else reads or writes.
TEST(ascii_repertoire, every_byte_and_every_code_point) {
    codec_state s(ascii_desc);
    for (uint32_t b = 0; b < 0x100; ++b) {
        const std::string in(1, static_cast<char>(b));
        uint32_t inc = 0;
        s.st._errno = 0;
        ASSERT_EQ(ascii_desc.read_char(&s.st, in.data(), 1, &inc), 1);
        ASSERT_EQ(s.st._errno, b < 0x80 ? 0 : EILSEQ) << b;
        if (b < 0x80) {
            ASSERT_EQ(inc, b);
            ASSERT_EQ(s.write(b), in);
        }
    }
    for (uint32_t cp : {0x80u, 0xE9u, 0xAC00u, 0x1F600u}) {
        bool representable = true;
        EXPECT_EQ(s.write(cp, 16, &representable), "");
        EXPECT_FALSE(representable) << cp;
    }
    EXPECT_EQ(s.write(0x41, 0), "");
    EXPECT_EQ(s.st._errno, E2BIG);
}

TEST(ascii_descriptor, stateless) {
    EXPECT_EQ(ascii_desc.init_udata, nullptr);
    EXPECT_EQ(ascii_desc.save_udata, nullptr);
    EXPECT_EQ(ascii_desc.reset_shift_state, nullptr);
    EXPECT_EQ(ascii_desc.non_id_chars[0], 0x3Fu);
    ASSERT_NE(ascii_desc.blocks, nullptr);
}

// The block reader stops before NUL and a byte above 0x7F, the writer before a code point above
// U+007F and where the room ends.
TEST(ascii_blocks, stop_where_the_loop_decides) {
    const codec_blocks& b = *ascii_desc.blocks;
    uint32_t cps[BLOCK_CHARACTERS];
    size_t consumed = 0;
    const std::string in = bytes("41 42 80 43");
    const auto* const in_bytes = reinterpret_cast<const unsigned char*>(in.data());
    ASSERT_EQ(b.read(nullptr, in_bytes, in.size(), cps, BLOCK_CHARACTERS, &consumed), 2u);
    EXPECT_EQ(cps[1], 0x42u);
    EXPECT_EQ(consumed, 2u);
    EXPECT_EQ(b.bytes_of(nullptr, in_bytes, in.size(), cps, 1), 1u);
    const std::string nul = bytes("41 00 42");
    EXPECT_EQ(b.read(nullptr, reinterpret_cast<const unsigned char*>(nul.data()), nul.size(), cps,
                     BLOCK_CHARACTERS, &consumed),
              1u);
    const uint32_t text[] = {0x61, 0x62, 0xE9, 0x63};
    unsigned char out[8];
    size_t written = 0;
    EXPECT_EQ(b.write(nullptr, text, 4, out, sizeof out, &written), 2u);
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(b.write(nullptr, text, 2, out, 1, &written), 1u);
}

}  // namespace
}  // namespace icv_test

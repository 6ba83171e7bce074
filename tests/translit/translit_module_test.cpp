// SPDX-License-Identifier: LGPL-2.1-or-later
// The module built against this build's glimvar.so.1, with CONV_NON_ID_TRANSLITERATE: what
// characters ISO-2022-KR lacks become on the wire.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"

namespace icv_test {
namespace {

constexpr int transliterate_flag = 0x4000;
const std::string designator_and_shift_out = bytes("1B 24 29 43 0E");
const std::string shift_in = bytes("0F");

const module_under_test& with_translit() {
    static const module_under_test module(
        variant_path(icv_test::with_translit, "UCS-2LE", "ISO2022-KR"));
    return module;
}

// The two 7-bit bytes of one KS X 1001 character, as the codec encodes it.
std::string ksx(uint32_t cp) {
    uint32_t inc = 0;
    if (with_translit().iso2022kr->ucs4_to_inc(&inc, &cp, sizeof cp) <= 0 || inc < 0x80)
        throw std::invalid_argument("not a KS X 1001 character");
    return std::string{static_cast<char>(inc >> 8), static_cast<char>(inc & 0xFF)};
}

std::string ucs2le_of(uint32_t cp) {
    return std::string{static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8)};
}

TEST(translit_module, finds_the_library) {
    descriptor d(with_translit(), transliterate_flag);
    EXPECT_NE(d.state()->translit_handle, nullptr);
    EXPECT_NE(d.state()->translit_func, nullptr);
}

// One character on a fresh descriptor: the bytes up to the end of the stream, and the result.
TEST(translit_module, characters_the_codec_lacks) {
    const struct {
        const char* input;
        std::string output;  // including what the flush writes
        const char* why;
    } cases[] = {
        {"E9 00", "e", "letter without its accent"},
        {"01 FB", "fi", "ligature"},
        {"20 B6", designator_and_shift_out + ksx(0x3164) + ksx(0x3138) + ksx(0x3157) +
                      ksx(0x3141) + shift_in,
         "syllable in the eight-byte filler form"},
        {"14 20", designator_and_shift_out + ksx(0x2015) + shift_in, "EM DASH"},
        {"01 0E", "?", "THAI CHARACTER KO KAI: no proposal"},
        {"78 03", "?", "U+0378, unassigned"},
        {"0B 20", "", "ZERO WIDTH SPACE dropped"},
    };
    for (const auto& c : cases) {
        descriptor d(with_translit(), transliterate_flag);
        const call_record r = d.convert(bytes(c.input));
        EXPECT_EQ(r.result, 2u) << c.why << ": counted as converted non-identically";
        EXPECT_EQ(r.consumed, 2u) << c.why;
        const call_record end = d.flush();
        EXPECT_EQ(hex(r.output + end.output), hex(c.output)) << c.why;
    }
}

TEST(translit_module, mixed_text_shifts_as_one_stream) {
    descriptor d(with_translit(), transliterate_flag);
    // "A" é 똠 가 ﬁ
    const call_record r = d.convert(bytes("41 00 E9 00 20 B6 00 AC 01 FB"));
    const std::string expected = "Ae" + designator_and_shift_out + ksx(0x3164) + ksx(0x3138) +
                                 ksx(0x3157) + ksx(0x3141) + ksx(0xAC00) + shift_in + "fi";
    EXPECT_EQ(hex(r.output), hex(expected));
    EXPECT_EQ(r.result, 6u) << "three characters of two bytes each";
    EXPECT_EQ(d.flush().output, "") << "already shifted in";
}

TEST(translit_module, library_unused_without_the_flag) {
    descriptor d(with_translit(), 0);
    EXPECT_EQ(d.convert(bytes("E9 00 20 B6")).output, "??");
}

// A transliteration is one unit: written whole when it fits, else E2BIG with nothing written.
TEST(translit_module, proposal_written_whole_or_not_at_all) {
    const size_t needed = designator_and_shift_out.size() + 4 * 2;
    {
        descriptor d(with_translit(), transliterate_flag);
        const call_record r = d.convert(bytes("20 B6"), needed - 1);
        EXPECT_EQ(r.result, failed);
        EXPECT_EQ(r.error, E2BIG);
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(r.consumed, 0u);
    }
    {
        descriptor d(with_translit(), transliterate_flag);
        const call_record r = d.convert(bytes("20 B6"), needed);
        EXPECT_EQ(r.result, 2u);
        EXPECT_EQ(r.output.size(), needed);
    }
}

// Every BMP character the codec lacks becomes exactly what converting the library's proposal
// as text gives, or "?" when there is none.
TEST(translit_module, every_lacking_character_as_its_proposal) {
    const module_under_test& m = with_translit();
    descriptor plain(m, 0);
    descriptor translit(m, transliterate_flag);
    const transliterate_fn library = translit.state()->translit_func;
    ASSERT_NE(library, nullptr);
    size_t lacking = 0;
    size_t transliterated = 0;
    for (uint32_t cp = 0; cp <= 0xFFFD; ++cp) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFEFF) continue;  // illegal; byte-order mark
        const call_record as_is = plain.convert(ucs2le_of(cp));
        plain.flush();
        if (as_is.result == 0) continue;
        ASSERT_EQ(as_is.result, 2u) << std::hex << cp;
        ++lacking;

        uint32_t result[32];
        size_t len = sizeof result;
        std::string expected = "?";
        if (library(result, &len, &cp, sizeof cp) != 0) {
            ++transliterated;
            std::string text;
            for (size_t i = 0; i < len / 4; ++i) text += ucs2le_of(result[i]);
            const call_record proposal = plain.convert(text);
            EXPECT_EQ(proposal.result, 0u) << "U+" << std::hex << cp << ": its proposal converts as is";
            expected = proposal.output + plain.flush().output;
        }
        const call_record got = translit.convert(ucs2le_of(cp));
        EXPECT_EQ(hex(got.output + translit.flush().output), hex(expected)) << "U+" << std::hex << cp;
    }
    EXPECT_GT(lacking, transliterated);
    EXPECT_GT(transliterated, 0u);
}

}  // namespace
}  // namespace icv_test

// The models of detection against the codecs: detection judges arithmetically, from two small
// sets of bits, which codes are characters; here every byte pair of each Korean codeset is
// put to the model and to the codec, and the kinds of syllable against the tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "encodings/CP949.h"
#include "encodings/EUC-KR.h"
#include "encodings/JOHAB.h"
#include "encodings/ksx1001.h"
#include "libicv/detect_korean_models.h"
#include "libicv/detect_unicode_models.h"
#include "tests/support/bytes.h"

namespace {

using codeset_detection::character_kind;

bool is_syllable(uint32_t cp) { return cp >= 0xAC00 && cp <= 0xD7A3; }

// A syllable is common when KS X 1001 has it in its Hangul rows (not the extra five of row
// 0xC9, which the tables add).
bool in_ksx1001_rows(uint32_t cp) {
    const uint32_t inc = ksx1001_encode.inc[cp];
    return inc >= 0x3021 && inc <= 0x487E;
}

character_kind expected_syllable_kind(uint32_t cp) {
    return in_ksx1001_rows(cp) ? character_kind::common_syllable : character_kind::rare_syllable;
}

TEST(detect_models, ksx1001_cells_are_those_the_codecs_read) {
    for (uint32_t row = 0x21; row <= 0x7E; ++row)
        for (uint32_t cell = 0x21; cell <= 0x7E; ++cell) {
            const bool read =
                ksx1001_decode.code_point[ksx1001_decode_index::slot(row << 8 | cell)] != 0;
            ASSERT_EQ(codeset_detection::is_ksx1001_character(row, cell), read)
                << std::hex << row << " " << cell;
        }
}

// The lead bytes, and every two-byte code: a character for the model exactly when it is one
// for the codec, and a syllable the model calls common exactly when KS X 1001 has it.
template <class Codes, uint32_t (*CodePoint)(uint32_t), bool (*IsLead)(uint32_t)>
void expect_codes_as_the_codec(const char* codeset) {
    for (uint32_t b = 0x80; b <= 0xFF; ++b)
        ASSERT_EQ(Codes::is_lead(b), IsLead(b)) << codeset << " byte " << std::hex << b;
    int syllables = 0;
    for (uint32_t lead = 0x80; lead <= 0xFF; ++lead) {
        if (!IsLead(lead)) continue;
        for (uint32_t trail = 0; trail <= 0xFF; ++trail) {
            const uint32_t code = lead << 8 | trail;
            const uint32_t cp = CodePoint(code);
            character_kind kind = character_kind::other;
            ASSERT_EQ(Codes::kind_of(lead, trail, &kind), cp != 0)
                << codeset << " code " << std::hex << code;
            if (cp == 0) continue;
            if (is_syllable(cp)) {
                ++syllables;
                ASSERT_EQ(kind, expected_syllable_kind(cp))
                    << codeset << " code " << std::hex << code << " U+" << cp;
            } else {
                ASSERT_NE(kind, character_kind::common_syllable)
                    << codeset << " code " << std::hex << code;
            }
        }
    }
    EXPECT_GT(syllables, 2349) << codeset;
}

TEST(detect_models, euckr_codes_are_the_codecs) {
    expect_codes_as_the_codec<codeset_detection::euckr_codes, euckr_code_point, is_euckr_byte>(
        "EUC-KR");
}

TEST(detect_models, cp949_codes_are_the_codecs) {
    expect_codes_as_the_codec<codeset_detection::cp949_codes, cp949_code_point, is_cp949_lead>(
        "CP949");
}

TEST(detect_models, johab_codes_are_the_codecs) {
    expect_codes_as_the_codec<codeset_detection::johab_codes, johab_code_point, is_johab_lead>(
        "JOHAB");
}

// CP949's extension is the syllables KS X 1001 lacks, in order: the n-th extension code is
// the n-th of them.
TEST(detect_models, cp949_extension_codes_follow_the_syllables_in_order) {
    int place = 0;
    for (uint32_t cp = 0xAC00; cp <= 0xD7A3; ++cp) {
        const uint16_t code = cp949_extension.code[cp - CP949_SYLLABLES_FIRST];
        if (in_ksx1001_rows(cp)) continue;
        ASSERT_NE(code, 0) << "U+" << std::hex << cp;
        ASSERT_EQ(codeset_detection::cp949_codes::extension_place(code >> 8, code & 0xFF), place)
            << "U+" << std::hex << cp;
        ++place;
    }
    EXPECT_EQ(place, 8822);
}

// The Unicode models against the cases that make UTF-8 and UTF-16 illegal.
struct unicode_case {
    const char* what;
    std::string input;
    uint64_t characters, illegal;
};

void PrintTo(const unicode_case& c, std::ostream* os) { *os << c.what; }

template <class Model>
codeset_detection::reading read_with(const std::string& input) {
    Model model{};
    for (const char c : input) model.feed(static_cast<uint8_t>(c));
    return model.at_end();
}

class utf8_model : public testing::TestWithParam<unicode_case> {};

TEST_P(utf8_model, counts_characters_and_illegal_sequences) {
    const codeset_detection::reading r = read_with<codeset_detection::utf8_model>(GetParam().input);
    EXPECT_EQ(r.characters, GetParam().characters);
    EXPECT_EQ(r.illegal, GetParam().illegal);
}

INSTANTIATE_TEST_SUITE_P(
    detect_models, utf8_model,
    testing::Values(
        unicode_case{"one of each length", icv_test::bytes("41 C3A9 EAB080 F09F9880"), 4, 0},
        unicode_case{"overlong forms", icv_test::bytes("C0 80 E0 80 80 F0 80 80 80"), 0, 9},
        unicode_case{"a surrogate", icv_test::bytes("ED A0 80"), 0, 3},
        unicode_case{"above U+10FFFF", icv_test::bytes("F4 90 80 80 F5"), 0, 5},
        unicode_case{"a sequence cut short by ASCII", icv_test::bytes("EA B0 41"), 1, 1},
        unicode_case{"a lone continuation byte", icv_test::bytes("80 41"), 1, 1},
        unicode_case{"the mark, then text", icv_test::bytes("EF BB BF 41"), 1, 0},
        unicode_case{"cut off at the end", icv_test::bytes("41 EA B0"), 1, 0}));

class utf16le_model : public testing::TestWithParam<unicode_case> {};

TEST_P(utf16le_model, counts_characters_and_illegal_sequences) {
    const codeset_detection::reading r =
        read_with<codeset_detection::utf16_model<false>>(GetParam().input);
    EXPECT_EQ(r.characters, GetParam().characters);
    EXPECT_EQ(r.illegal, GetParam().illegal);
}

INSTANTIATE_TEST_SUITE_P(
    detect_models, utf16le_model,
    testing::Values(
        unicode_case{"the mark, a syllable, a pair", icv_test::bytes("FFFE 00AC 3DD8 00DE"), 2, 0},
        unicode_case{"a high surrogate before a letter", icv_test::bytes("3DD8 4100"), 1, 1},
        unicode_case{"a low surrogate alone", icv_test::bytes("00DE 4100"), 1, 1},
        unicode_case{"the other order's mark", icv_test::bytes("FEFF 4100"), 2, 0},
        unicode_case{"cut off after a high surrogate", icv_test::bytes("4100 3DD8 00"), 1, 0}));

// ISO-2022-KR: the designator and the shifts cost nothing; an escape that is no designator and
// a line end while shifted out are illegal.
TEST(detect_models, iso2022kr_reads_as_the_codec) {
    const auto read = read_with<codeset_detection::iso2022kr_model>;
    const codeset_detection::reading text = read(icv_test::bytes("1B242943 0E 3021 3B33 0F 0A"));
    EXPECT_EQ(text.characters, 3u);
    EXPECT_EQ(text.illegal, 0u);
    EXPECT_EQ(text.bits, 11u + 11u + 5u);
    EXPECT_EQ(read(icv_test::bytes("1B 28 42 41")).illegal, 1u) << "ESC ( B";
    EXPECT_EQ(read(icv_test::bytes("0E 3021 0A")).illegal, 1u) << "a line end shifted out";
    EXPECT_EQ(read(icv_test::bytes("0E 2F21")).illegal, 1u) << "an empty cell";
    EXPECT_EQ(read(icv_test::bytes("41 B0A1")).illegal, 2u) << "bytes with the high bit";
}

}  // namespace

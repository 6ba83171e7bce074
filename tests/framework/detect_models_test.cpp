// SPDX-License-Identifier: LGPL-2.1-or-later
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

// The models of the other codesets against the cases that make a sequence illegal in them.
template <class Model>
codeset_detection::reading read_with(const std::string& input) {
    Model model{};
    for (const char c : input) model.feed(static_cast<uint8_t>(c));
    return model.at_end();
}

const auto utf8 = read_with<codeset_detection::utf8_model>;
const auto utf16le = read_with<codeset_detection::utf16_model<false>>;
const auto utf16be = read_with<codeset_detection::utf16_model<true>>;
const auto iso2022kr = read_with<codeset_detection::iso2022kr_model>;

struct model_case {
    const char* what;
    codeset_detection::reading (*read)(const std::string&);
    std::string input;
    uint64_t characters, illegal;
};

void PrintTo(const model_case& c, std::ostream* os) { *os << c.what; }

class detect_model : public testing::TestWithParam<model_case> {};

TEST_P(detect_model, counts_characters_and_illegal_sequences) {
    const codeset_detection::reading r = GetParam().read(GetParam().input);
    EXPECT_EQ(r.characters, GetParam().characters);
    EXPECT_EQ(r.illegal, GetParam().illegal);
}

using icv_test::bytes;

INSTANTIATE_TEST_SUITE_P(
    detect_models, detect_model,
    testing::Values(
        model_case{"UTF-8, one of each length", utf8, bytes("41 C3A9 EAB080 F09F9880"), 4, 0},
        model_case{"UTF-8, overlong forms", utf8, bytes("C0 80 E0 80 80 F0 80 80 80"), 0, 9},
        model_case{"UTF-8, a surrogate", utf8, bytes("ED A0 80"), 0, 3},
        model_case{"UTF-8, above U+10FFFF", utf8, bytes("F4 90 80 80 F5"), 0, 5},
        model_case{"UTF-8, a sequence cut short by ASCII", utf8, bytes("EA B0 41"), 1, 1},
        model_case{"UTF-8, a lone continuation byte", utf8, bytes("80 41"), 1, 1},
        model_case{"UTF-8, the mark, then text", utf8, bytes("EF BB BF 41"), 1, 0},
        model_case{"UTF-8, cut off at the end", utf8, bytes("41 EA B0"), 1, 0},
        model_case{"UTF-16LE, the mark, a syllable, a pair", utf16le, bytes("FFFE 00AC 3DD8 00DE"),
                   2, 0},
        model_case{"UTF-16LE, a high surrogate before a letter", utf16le, bytes("3DD8 4100"), 1, 1},
        model_case{"UTF-16LE, a low surrogate alone", utf16le, bytes("00DE 4100"), 1, 1},
        model_case{"UTF-16LE, the other order's mark", utf16le, bytes("FEFF 4100"), 2, 0},
        model_case{"UTF-16LE, cut off after a high surrogate", utf16le, bytes("4100 3DD8 00"), 1,
                   0},
        model_case{"UTF-16BE, the mark, a pair, a low surrogate alone", utf16be,
                   bytes("FEFF D83D DE00 DE00"), 1, 1},
        model_case{"ISO-2022-KR, the designator and two syllables", iso2022kr,
                   bytes("1B242943 0E 3021 3B33 0F 0A"), 3, 0},
        model_case{"ISO-2022-KR, an escape that is no designator", iso2022kr, bytes("1B 28 42 41"),
                   3, 1},
        model_case{"ISO-2022-KR, a line end shifted out", iso2022kr, bytes("0E 3021 0A"), 1, 1},
        model_case{"ISO-2022-KR, an empty cell", iso2022kr, bytes("0E 2F21"), 0, 1},
        model_case{"ISO-2022-KR, bytes with the high bit", iso2022kr, bytes("41 B0A1"), 1, 2}));

// The designator and the shifts cost nothing: the two syllables and the line end are all.
TEST(detect_models, iso2022kr_charges_only_the_characters) {
    EXPECT_EQ(iso2022kr(bytes("1B242943 0E 3021 3B33 0F 0A")).bits, 11u + 11u + 5u);
}

}  // namespace

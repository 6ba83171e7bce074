// SPDX-License-Identifier: LGPL-2.1-or-later
// The module from ISO-2022-KR to UCS-2LE through its entry points, and round trips through both
// modules: every character of the repertoire, long mixed texts, any split of the input and any
// output room.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"

namespace icv_test {
namespace {

constexpr size_t ample = 1 << 16;

struct reverse_case {
    const char* name;
    int flags;
    const char* input;  // ISO-2022-KR, hexadecimal
    std::string expected;  // UCS-2LE
    size_t result;
    int error;
    size_t consumed;
};

void PrintTo(const reverse_case& c, std::ostream* os) { *os << c.name; }

const reverse_case reverse_cases[] = {
    {"ascii", 0, "41 0A 42", bytes("41 00 0A 00 42 00"), 0, 0, 3},
    {"designator_before_shift_out", 0, "41 1B 24 29 43 0E 30 21 0F 42",
     bytes("41 00 00 AC 42 00"), 0, 0, 10},
    // RFC 1557 places the designator at the beginning of a line; other writers repeat it on
    // every line. Both read the same.
    {"designator_at_start_of_text", 0, "1B 24 29 43 41 0E 30 21 0F 0A 0E 30 22 0F",
     bytes("41 00 00 AC 0A 00 01 AC"), 0, 0, 14},
    {"designator_on_every_line", 0, "1B 24 29 43 0E 30 21 0F 0A 1B 24 29 43 0E 30 22 0F 0A",
     bytes("00 AC 0A 00 01 AC 0A 00"), 0, 0, 18},
    {"shift_out_without_designator", 0, "0E 30 21 0F", bytes("00 AC"), 0, 0, 4},
    {"ends_shifted_out", 0, "1B 24 29 43 0E 30 21", bytes("00 AC"), 0, 0, 7},
    {"extra_syllable", 0, "0E 49 7A", bytes("94 B8"), 0, 0, 3},
    {"user_defined_rows", 0, "0E 49 21 7E 7E", bytes("00 F7 BB F7"), 0, 0, 5},
    {"nul", 0, "00 41", bytes("00 00 41 00"), 0, 0, 2},
    {"code_without_character", 0, "41 0E 2F 21", bytes("41 00"), failed, EILSEQ, 2},
    {"code_without_character_hex", CONV_ILLEGAL_REPLACE_HEX, "0E 2F 21 0F 41",
     ucs2le(u"IL--0EIL--2FIL--21A"), 0, 0, 5},
    {"line_end_while_shifted_out", 0, "0E 30 21 0A", bytes("00 AC"), failed, EILSEQ, 3},
    // The shift-out belongs to the character before: the record shows only the line end.
    {"line_end_while_shifted_out_hex", CONV_ILLEGAL_REPLACE_HEX, "0E 30 21 0A 0F 41",
     bytes("00 AC") + ucs2le(u"IL--0AA"), 0, 0, 6},
    {"still_shifted_out_after_illegal_byte", CONV_ILLEGAL_DISCARD, "0E 30 21 0A 41",
     bytes("00 AC"), failed, EINVAL, 4},
    {"broken_pair_hex_shows_its_context", CONV_ILLEGAL_REPLACE_HEX,
     "1B 24 29 43 0E 30 0A", ucs2le(u"IL--1BIL--24IL--29IL--43IL--0EIL--30IL--0A"), 0, 0, 7},
    {"broken_pair_discarded", CONV_ILLEGAL_DISCARD, "0E 30 0A 31 21", bytes("0C AD"), 0, 0, 5},
    {"eight_bit_byte_replaced", STR_REPLACE_INVALID, "41 C1 42", bytes("41 00 3F 00 42 00"), 0, 0,
     3},
    {"other_escape_sequence", 0, "1B 28 42 41", "", failed, EILSEQ, 0},
    {"pair_cut_off", 0, "41 0E 30", bytes("41 00"), failed, EINVAL, 2},
    {"designator_cut_off", 0, "41 1B 24 29", bytes("41 00"), failed, EINVAL, 1},
    {"ends_on_a_designator", 0, "41 1B 24 29 43", bytes("41 00"), 0, 0, 5},
    {"restoration_of_text", CONV_ILLEGAL_RESTORE_HEX, "49 4C 2D 2D 34 31", bytes("41"), 0, 0, 6},
};

class reverse : public ::testing::TestWithParam<reverse_case> {};

TEST_P(reverse, converts_iso2022kr_to_ucs2le) {
    const reverse_case& c = GetParam();
    descriptor d(iso2022kr_to_ucs2le(), c.flags);
    const call_record r = d.convert(bytes(c.input), ample);
    EXPECT_EQ(hex(r.output), hex(c.expected));
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.consumed, c.consumed);
}

INSTANTIATE_TEST_SUITE_P(cases, reverse, ::testing::ValuesIn(reverse_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// After an error nothing of the failed character is consumed, but the shift bytes before it
// are, with the state they set: the next call reads the character afresh in that state.
TEST(reverse_calls, failed_character_is_read_again_from_its_context) {
    descriptor d(iso2022kr_to_ucs2le());
    const call_record cut = d.convert(bytes("0E 30"));
    EXPECT_EQ(cut.error, EINVAL);
    EXPECT_EQ(cut.consumed, 1u);
    const call_record r = d.convert(bytes("30 21 0F"));
    EXPECT_EQ(hex(r.output), "00 AC");
    EXPECT_EQ(r.consumed, 3u);
}

TEST(reverse_calls, shift_state_carries_across_calls_and_the_flush_resets_it) {
    descriptor d(iso2022kr_to_ucs2le());
    EXPECT_EQ(hex(d.convert(bytes("0E 30 21")).output), "00 AC");
    EXPECT_EQ(hex(d.convert(bytes("30 22")).output), "01 AC");
    EXPECT_EQ(d.flush().output, "") << "UCS-2 has no shift state to return";
    EXPECT_EQ(hex(d.convert(bytes("30 22")).output), "30 00 22 00") << "single-byte again";
}

TEST(reverse_calls, one_shot_conversion) {
    const module_under_test& m = iso2022kr_to_ucs2le();
    const std::string in = bytes("1B 24 29 43 0E 30 21 0F 41 00 42");
    char out[32];
    size_t src = in.size();
    size_t dst = sizeof out;
    EXPECT_EQ(m.iconvstr(in.data(), &src, out, &dst, 0), 0u);
    EXPECT_EQ(hex(std::string(out, sizeof out - dst)), "00 AC 41 00");
    EXPECT_EQ(src, 2u) << "stopped at the NUL";
}

// --- round trips --------------------------------------------------------------------------

std::string ucs2_of(const std::vector<uint32_t>& cps) {
    std::string s;
    for (uint32_t cp : cps) {
        s.push_back(static_cast<char>(cp & 0xFF));
        s.push_back(static_cast<char>(cp >> 8));
    }
    return s;
}

// What reading back gives for a code point: the Unicode 1.1 Hangul aliases and the
// user-defined cells shared with the five extra syllables decode to another code point.
uint32_t read_back_as(uint32_t cp, const encoding_desc& iso) {
    uint32_t inc = 0;
    iso.ucs4_to_inc(&inc, &cp, 4);
    uint32_t back = 0;
    size_t len = 0;
    iso.inc_to_ucs4(&back, &len, inc);
    return back;
}

TEST(round_trip, every_character_of_the_repertoire) {
    const encoding_desc& iso = *ucs2le_to_iso2022kr().iso2022kr;
    std::vector<uint32_t> repertoire, expected;
    size_t aliases = 0;
    for (uint32_t cp = 1; cp <= 0xFFFD; ++cp) {
        if (cp == 0xFEFF || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
        // Written as plain bytes, SO, SI and ESC read back as shifts and escapes.
        if (cp == 0x0E || cp == 0x0F || cp == 0x1B) continue;
        uint32_t inc = 0;
        if (iso.ucs4_to_inc(&inc, &cp, 4) <= 0) continue;
        repertoire.push_back(cp);
        expected.push_back(read_back_as(cp, iso));
        aliases += expected.back() != cp;
    }
    EXPECT_EQ(repertoire.size(), 124u + 8226u + 2350u + 5u + 188u);
    EXPECT_EQ(aliases, 2350u + 5u);
    constexpr size_t whole = 1 << 20;
    const std::string iso_text =
        convert_in_pieces(ucs2le_to_iso2022kr(), ucs2_of(repertoire), whole, whole);
    const std::string back = convert_in_pieces(iso2022kr_to_ucs2le(), iso_text, whole, whole);
    EXPECT_TRUE(back == ucs2_of(expected)) << "the repertoire does not come back";
}

TEST(round_trip, aliases_come_back_as_the_modern_code_points) {
    const struct {
        uint32_t cp;
        uint32_t back;
    } cases[] = {{0x3400, 0xAC00}, {0x3D2D, 0xD79D}, {0xF759, 0xB894}, {0xF75A, 0xC330},
                 {0xF75B, 0xC3BC}, {0xF75C, 0xC4D4}, {0xF75D, 0xCB2C}, {0xF758, 0xF758},
                 {0xF75E, 0xF75E}, {0xB894, 0xB894}};
    for (const auto& c : cases) {
        const std::string iso_text =
            convert_in_pieces(ucs2le_to_iso2022kr(), ucs2_of({c.cp}), 64, 64);
        EXPECT_EQ(hex(convert_in_pieces(iso2022kr_to_ucs2le(), iso_text, 64, 64)),
                  hex(ucs2_of({c.back})))
            << std::hex << "U+" << c.cp;
    }
}

// Random text in the shape of Korean prose, converted there and back with every combination of
// input chunk and output room: the same bytes each way, whatever the split.
TEST(round_trip, mixed_text_across_splits_and_small_buffers) {
    const encoding_desc& iso = *ucs2le_to_iso2022kr().iso2022kr;
    std::vector<uint32_t> hangul, hanja, symbols;
    for (uint32_t cp = 0xA1; cp <= 0xFFE6; ++cp) {
        uint32_t inc = 0;
        if ((cp >= 0x3400 && cp <= 0x3D2D) || (cp >= 0xF759 && cp <= 0xF75D)) continue;
        if (iso.ucs4_to_inc(&inc, &cp, 4) <= 0) continue;
        (cp >= 0xAC00 && cp <= 0xD7A3 ? hangul : cp >= 0x4E00 && cp <= 0x9FFF ? hanja : symbols)
            .push_back(cp);
    }
    std::mt19937 rng(1557);
    std::vector<uint32_t> text;
    for (int i = 0; i < 3000; ++i) {
        const int kind = static_cast<int>(rng() % 20);
        if (kind < 11) text.push_back(hangul[rng() % hangul.size()]);
        else if (kind < 14) text.push_back(' ');
        else if (kind < 16) text.push_back(0x21 + rng() % 94);
        else if (kind < 17) text.push_back('\n');
        else if (kind < 19) text.push_back(hanja[rng() % hanja.size()]);
        else text.push_back(symbols[rng() % symbols.size()]);
    }
    const std::string ucs2 = ucs2_of(text);
    constexpr size_t whole = 1 << 20;
    const std::string iso_text = convert_in_pieces(ucs2le_to_iso2022kr(), ucs2, whole, whole);
    ASSERT_EQ(convert_in_pieces(iso2022kr_to_ucs2le(), iso_text, whole, whole), ucs2);
    for (size_t chunk : {1, 2, 3, 5, 7, 64, 1000}) {
        for (size_t room : {7, 8, 9, 13, 64}) {
            EXPECT_TRUE(convert_in_pieces(ucs2le_to_iso2022kr(), ucs2, chunk, room) == iso_text)
                << "to ISO-2022-KR, chunk " << chunk << " room " << room;
            const size_t even_room = room % 2 ? room + 1 : room;  // UCS-2 needs two at a time
            EXPECT_TRUE(convert_in_pieces(iso2022kr_to_ucs2le(), iso_text, chunk, even_room) ==
                        ucs2)
                << "to UCS-2LE, chunk " << chunk << " room " << room;
        }
    }
}

}  // namespace
}  // namespace icv_test

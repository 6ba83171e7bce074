// SPDX-License-Identifier: LGPL-2.1-or-later
// UTF-16, UTF-16LE and UTF-16BE through the slots of their descriptors. The repertoire is
// checked against the surrogate arithmetic of RFC 2781 applied here.
#include <gtest/gtest.h>

#include "encodings/UTF-16.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_steps.h"

namespace icv_test {
namespace {

struct utf16_read_case {
    const char* name;
    const encoding_desc* desc;
    const char* input;
    const char* steps;
};

void PrintTo(const utf16_read_case& c, std::ostream* os) { *os << c.name; }

const utf16_read_case read_cases[] = {
    // The byte order of "UTF-16": from the mark, big-endian without one.
    {"mark_big_endian", &utf16_desc, "FE FF 00 41 AC 00", "2:- 2:41 2:AC00"},
    {"mark_little_endian", &utf16_desc, "FF FE 41 00 00 AC", "2:- 2:41 2:AC00"},
    {"no_mark_is_big_endian", &utf16_desc, "00 41 AC 00", "2:41 2:AC00"},
    {"second_mark_is_a_character", &utf16_desc, "FF FE FF FE FE FF", "2:- 2:FEFF 2:FFFE"},
    {"mark_after_a_character", &utf16_desc, "00 41 FE FF", "2:41 2:FEFF"},
    {"mark_after_an_illegal_unit", &utf16_desc, "DC 00 FE FF", "2:EILSEQ 2:FEFF"},
    {"pair_little_endian", &utf16_desc, "FF FE 3D D8 00 DE", "2:- 4:1F600"},
    {"le_own_mark_dropped", &utf16le_desc, "FF FE 41 00", "2:- 2:41"},
    {"le_reversed_mark", &utf16le_desc, "FE FF 41 00", "2:FFFE 2:41"},
    {"le_mark_later", &utf16le_desc, "41 00 FF FE", "2:41 2:FEFF"},
    {"be_own_mark_dropped", &utf16be_desc, "FE FF 00 41", "2:- 2:41"},
    {"be_reversed_mark", &utf16be_desc, "FF FE 00 41", "2:FFFE 2:41"},
    // Surrogates, big-endian.
    {"pair", &utf16be_desc, "D8 00 DC 00 DB FF DF FF", "4:10000 4:10FFFF"},
    {"pair_then_unit", &utf16be_desc, "D8 3D DE 00 00 41", "4:1F600 2:41"},
    {"lone_low", &utf16be_desc, "DC 00 00 41", "2:EILSEQ 2:41"},
    {"lone_high_then_unit", &utf16be_desc, "D8 00 00 41", "2:EILSEQ 2:41"},
    {"two_highs_then_low", &utf16be_desc, "D8 00 D8 01 DC 02", "2:EILSEQ 4:10402"},
    {"reversed_pair", &utf16be_desc, "DC 00 D8 00 00 41", "2:EILSEQ 2:EILSEQ 2:41"},
    {"high_at_the_end", &utf16be_desc, "00 41 D8 00", "2:41 0:EINVAL"},
    {"high_then_half_a_unit", &utf16be_desc, "D8 00 DC", "0:EINVAL"},
    {"half_a_unit", &utf16be_desc, "00 41 00", "2:41 0:EINVAL"},
    {"half_a_mark", &utf16_desc, "FF", "0:EINVAL"},
    {"lone_high_little_endian", &utf16le_desc, "00 D8 41 00", "2:EILSEQ 2:41"},
    {"noncharacters", &utf16be_desc, "FF FE FF FF", "2:FFFE 2:FFFF"},
    {"nul", &utf16le_desc, "00 00", "2:0"},
};

class utf16_read : public ::testing::TestWithParam<utf16_read_case> {};

TEST_P(utf16_read, steps) {
    codec_state s(*GetParam().desc);
    EXPECT_EQ(s.read_steps(bytes(GetParam().input)), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(cases, utf16_read, ::testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The units of a scalar value, high byte first.
std::string utf16be_of(uint32_t cp) {
    auto unit = [](uint32_t u) {
        return std::string{static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
    };
    if (cp < 0x10000) return unit(cp);
    const uint32_t v = cp - 0x10000;
    return unit(0xD800 | (v >> 10)) + unit(0xDC00 | (v & 0x3FF));
}

std::string swap_units(const std::string& be) {
    std::string le = be;
    for (size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
    return le;
}

// Every scalar value written in each form and read back by each; surrogates and values above
// U+10FFFF have no form. Each stream starts with "A" so that U+FEFF is a character.
TEST(utf16_repertoire, every_code_point_both_ways_in_every_form) {
    codec_state le(utf16le_desc), be(utf16be_desc), marked(utf16_desc);
    EXPECT_EQ(hex(marked.write(0x41)), "FF FE 41 00");
    for (uint32_t cp = 0; cp <= 0x110000; ++cp) {
        const bool scalar = cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        bool representable = false;
        const std::string written_be = be.write(cp, 4, &representable);
        ASSERT_EQ(representable, scalar) << std::hex << cp;
        if (!scalar) continue;
        const std::string form_be = utf16be_of(cp);
        const std::string form_le = swap_units(form_be);
        ASSERT_EQ(hex(written_be), hex(form_be)) << std::hex << cp;
        ASSERT_EQ(hex(le.write(cp, 4)), hex(form_le)) << std::hex << cp;
        ASSERT_EQ(hex(marked.write(cp, 4)), hex(form_le)) << std::hex << cp;
        const std::vector<uint32_t> want = {0x41, cp};
        ASSERT_EQ(be.read_code_points(bytes("00 41") + form_be), want) << std::hex << cp;
        ASSERT_EQ(le.read_code_points(bytes("41 00") + form_le), want) << std::hex << cp;
        ASSERT_EQ(marked.read_code_points(bytes("00 41") + form_be), want) << std::hex << cp;
    }
}

// Every pair of units from the surrogate range and its edges: a pair only high then low.
TEST(utf16_repertoire, every_surrogate_combination) {
    const uint32_t edges[] = {0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000};
    for (uint32_t first = 0xD7FF; first <= 0xE000; ++first) {
        for (uint32_t second : edges) {
            codec_state s(utf16be_desc);
            const std::string in = utf16be_of(first) + utf16be_of(second);
            const bool high = first >= 0xD800 && first <= 0xDBFF;
            const bool low = second >= 0xDC00 && second <= 0xDFFF;
            uint32_t inc = 0;
            const int len = utf16be_desc.read_char(&s.st, in.data(), in.size(), &inc);
            if (high && low) {
                ASSERT_EQ(len, 4);
                ASSERT_EQ(s.st._errno, 0);
                ASSERT_EQ(inc, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
            } else if (first >= 0xD800 && first <= 0xDFFF) {
                ASSERT_EQ(len, 2) << std::hex << first << " " << second;
                ASSERT_EQ(s.st._errno, EILSEQ);
            } else {
                ASSERT_EQ(len, 2);
                ASSERT_EQ(s.st._errno, 0);
                ASSERT_EQ(inc, first);
            }
        }
    }
}

// "UTF-16" writes its mark with the first character of each stream, and only when that
// character fits whole; a failed write leaves the mark still to come.
TEST(utf16_write, mark_with_the_first_character_only) {
    codec_state s(utf16_desc);
    EXPECT_EQ(s.write(0x1F600, 5), "");
    EXPECT_EQ(s.st._errno, E2BIG);
    EXPECT_EQ(s.write(0x41, 3), "");
    EXPECT_EQ(hex(s.write(0x41, 4)), "FF FE 41 00");
    EXPECT_EQ(hex(s.write(0x1F600, 4)), "3D D8 00 DE");
    EXPECT_EQ(s.write(0x1F600, 3), "");
    s.reset();
    EXPECT_EQ(hex(s.write(0xFEFF)), "FF FE FF FE") << "a new stream, a new mark";
}

TEST(utf16_write, no_mark_in_the_fixed_orders) {
    codec_state le(utf16le_desc), be(utf16be_desc);
    EXPECT_EQ(hex(le.write(0xAC00)), "00 AC");
    EXPECT_EQ(hex(be.write(0xAC00)), "AC 00");
    EXPECT_EQ(be.write(0x10000, 3), "");
    EXPECT_EQ(be.st._errno, E2BIG);
    EXPECT_EQ(hex(be.write(0x10000, 4)), "D8 00 DC 00");
}

// The byte order a mark chose holds for the stream; a reset forgets it, and a character given
// back to the snapshot is read again as at the start.
TEST(utf16_mark, order_lasts_for_the_stream) {
    codec_state s(utf16_desc);
    EXPECT_EQ(s.read_steps(bytes("FF FE 41 00")), "2:- 2:41");
    EXPECT_EQ(s.read_steps(bytes("42 00")), "2:42");
    s.reset();
    EXPECT_EQ(s.read_steps(bytes("00 41")), "2:41");

    s.reset();
    const std::string mark = bytes("FF FE");
    uint32_t inc = 0;
    utf16_desc.save_udata(s.st.from_enc_udata);
    EXPECT_EQ(utf16_desc.read_char(&s.st, mark.data(), 2, &inc), 2);
    EXPECT_EQ(inc, INC_NO_CHARACTER);
    utf16_desc.restore_udata(s.st.from_enc_udata);
    EXPECT_EQ(s.read_steps(bytes("FF FE 41 00")), "2:- 2:41");
}

// An incomplete read at the start leaves the stream unbegun: the mark still counts once the
// rest of it arrives.
TEST(utf16_mark, incomplete_read_does_not_begin_the_stream) {
    codec_state s(utf16_desc);
    EXPECT_EQ(s.read_steps(bytes("FF")), "0:EINVAL");
    EXPECT_EQ(s.read_steps(bytes("FF FE 41 00")), "2:- 2:41");
}

TEST(utf16_descriptor, slots) {
    for (const encoding_desc* d : {&utf16_desc, &utf16le_desc, &utf16be_desc}) {
        EXPECT_EQ(d->non_id_chars_len, 4u);
        EXPECT_EQ(d->non_id_chars[0], 0x3Fu);
        EXPECT_NE(d->save_udata, nullptr);
        EXPECT_NE(d->restore_udata, nullptr);
        EXPECT_EQ(d->reset_shift_state, nullptr);
        EXPECT_EQ(d->read_wchar, nullptr);
        EXPECT_EQ(d->output_wchar, nullptr);
    }
}

}  // namespace
}  // namespace icv_test

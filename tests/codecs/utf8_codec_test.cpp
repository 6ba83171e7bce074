// SPDX-License-Identifier: LGPL-2.1-or-later
// UTF-8 through the slots of utf8_desc. The repertoire and the ill-formed sequences are checked
// against the Unicode Standard's rules applied here: the shortest form of each scalar value
// computed bit by bit, and the table of well-formed byte sequences (Table 3-7) for where an
// illegal sequence ends.
#include <gtest/gtest.h>

#include <cstdio>

#include "encodings/UTF-8.h"
#include "generic_iconv/block_codec.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_steps.h"

namespace icv_test {
namespace {

const read_steps_case read_cases[] = {
    {"ascii", "41 7F 00", "1:41 1:7F 1:0"},
    {"two_bytes", "C2 80 DF BF", "2:80 2:7FF"},
    {"three_bytes", "E0 A0 80 EA B0 80 EF BF BD", "3:800 3:AC00 3:FFFD"},
    {"four_bytes", "F0 90 80 80 F4 8F BF BF", "4:10000 4:10FFFF"},
    {"noncharacters", "EF BF BE EF BF BF F4 8F BF BE", "3:FFFE 3:FFFF 4:10FFFE"},
    {"mark_at_the_start", "EF BB BF 41", "3:- 1:41"},
    {"mark_after_the_start", "41 EF BB BF", "1:41 3:FEFF"},
    {"second_mark", "EF BB BF EF BB BF", "3:- 3:FEFF"},
    {"mark_after_an_illegal_byte", "80 EF BB BF", "1:EILSEQ 3:FEFF"},
    {"stray_continuation", "80 BF 41", "1:EILSEQ 1:EILSEQ 1:41"},
    {"overlong_two_bytes", "C0 AF C1 BF", "1:EILSEQ 1:EILSEQ 1:EILSEQ 1:EILSEQ"},
    {"overlong_three_bytes", "E0 80 AF", "1:EILSEQ 1:EILSEQ 1:EILSEQ"},
    {"overlong_four_bytes", "F0 8F BF BF", "1:EILSEQ 1:EILSEQ 1:EILSEQ 1:EILSEQ"},
    {"surrogate", "ED A0 80", "1:EILSEQ 1:EILSEQ 1:EILSEQ"},
    {"cesu_pair", "ED A0 80 ED B0 80",
     "1:EILSEQ 1:EILSEQ 1:EILSEQ 1:EILSEQ 1:EILSEQ 1:EILSEQ"},
    {"last_before_surrogates", "ED 9F BF", "3:D7FF"},
    {"above_u10ffff", "F4 90 80 80", "1:EILSEQ 1:EILSEQ 1:EILSEQ 1:EILSEQ"},
    {"never_a_lead", "F5 80 FE FF", "1:EILSEQ 1:EILSEQ 1:EILSEQ 1:EILSEQ"},
    {"lead_then_ascii", "C3 41", "1:EILSEQ 1:41"},
    {"three_byte_start_then_ascii", "E3 81 41", "2:EILSEQ 1:41"},
    {"four_byte_start_then_lead", "F0 9F 98 C3 A9", "3:EILSEQ 2:E9"},
    {"two_leads", "E3 E3 81 82", "1:EILSEQ 3:3042"},
    {"cut_off_after_lead", "41 E3", "1:41 0:EINVAL"},
    {"cut_off_after_two", "E3 81", "0:EINVAL"},
    {"cut_off_four", "F0 9F 98", "0:EINVAL"},
    {"cut_off_mark", "EF BB", "0:EINVAL"},
    {"cut_off_but_already_illegal", "E0 80", "1:EILSEQ 1:EILSEQ"},
    {"cut_off_surrogate", "ED A0", "1:EILSEQ 1:EILSEQ"},
};

class utf8_read : public ::testing::TestWithParam<read_steps_case> {};

TEST_P(utf8_read, steps) {
    codec_state s(utf8_desc);
    EXPECT_EQ(s.read_steps(bytes(GetParam().input)), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(cases, utf8_read, ::testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(utf8_descriptor, slots) {
    EXPECT_EQ(utf8_desc.non_id_chars_len, 4u);
    EXPECT_EQ(utf8_desc.non_id_chars[0], 0x3Fu);
    EXPECT_EQ(std::u32string(reinterpret_cast<const char32_t*>(utf8_desc.illegal_replace_prefix), 4),
              U"IL--");
    EXPECT_EQ(std::u32string(reinterpret_cast<const char32_t*>(utf8_desc.non_id_replace_prefix), 4),
              U"NI--");
    EXPECT_NE(utf8_desc.init_udata, nullptr);
    EXPECT_NE(utf8_desc.save_udata, nullptr);
    EXPECT_NE(utf8_desc.restore_udata, nullptr);
    EXPECT_EQ(utf8_desc.reset_shift_state, nullptr);
    EXPECT_EQ(utf8_desc.read_wchar, nullptr);
    EXPECT_EQ(utf8_desc.output_wchar, nullptr);
}

// Every scalar value written, and read back after a character (so that U+FEFF is no mark);
// surrogates and values above U+10FFFF have no form.
TEST(utf8_repertoire, every_code_point_both_ways) {
    codec_state s(utf8_desc);
    size_t scalar_values = 0;
    for (uint32_t cp = 0; cp <= 0x110000; ++cp) {
        bool representable = false;
        const std::string written = s.write(cp, 4, &representable);
        const bool scalar = cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        ASSERT_EQ(representable, scalar) << std::hex << cp;
        if (!scalar) continue;
        ++scalar_values;
        const std::string form = utf8_of(cp);
        ASSERT_EQ(hex(written), hex(form)) << std::hex << cp;
        ASSERT_EQ(s.read_code_points("A" + form), (std::vector<uint32_t>{0x41, cp}))
            << std::hex << cp;
    }
    EXPECT_EQ(scalar_values, 0x110000u - 0x800u);
}

TEST(utf8_write, a_character_fits_whole_or_not_at_all) {
    const uint32_t cps[] = {0x41, 0xE9, 0xAC00, 0x1F600};
    for (uint32_t cp : cps) {
        codec_state s(utf8_desc);
        const size_t len = utf8_of(cp).size();
        for (size_t room = 0; room < len; ++room) {
            EXPECT_EQ(s.write(cp, room), "") << std::hex << cp << " room " << room;
            EXPECT_EQ(s.st._errno, E2BIG);
        }
        EXPECT_EQ(hex(s.write(cp, len)), hex(utf8_of(cp)));
    }
}

// --- ill-formed input against Table 3-7 ------------------------------------------------

struct byte_range {
    unsigned char low, high;
};

// The well-formed byte sequences, one row per form: the range each byte may take.
const std::vector<std::vector<byte_range>> well_formed = {
    {{0x00, 0x7F}},
    {{0xC2, 0xDF}, {0x80, 0xBF}},
    {{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}},
    {{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}},
    {{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}},
    {{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}},
    {{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}},
    {{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}},
    {{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}},
};

// What the first read of `in` must give: a whole row matched is a character of that length;
// a row's start matched to the end of the input is incomplete; otherwise illegal over the
// longest start any row matches, at least one byte.
std::string expected_first_step(const unsigned char* in, size_t n) {
    for (const auto& row : well_formed) {
        size_t k = 0;
        while (k < row.size() && k < n && in[k] >= row[k].low && in[k] <= row[k].high) ++k;
        if (k == 0) continue;
        if (k == row.size()) return std::to_string(k) + ":char";
        if (k == n) return "0:EINVAL";
        return std::to_string(k) + ":EILSEQ";
    }
    return "1:EILSEQ";
}

std::string first_step(codec_state& s, const unsigned char* in, size_t n) {
    uint32_t inc = 0;
    s.st._errno = 0;
    const int len = utf8_desc.read_char(&s.st, reinterpret_cast<const char*>(in), n, &inc);
    const int error = s.st._errno;
    s.st._errno = 0;
    if (error == EINVAL) return std::to_string(len) + ":EINVAL";
    if (error == EILSEQ) return std::to_string(len) + ":EILSEQ";
    return std::to_string(len) + ":char";
}

// Every input of one, two and three bytes; for four bytes, every lead and second byte with
// the third and fourth at the edges of the continuation range.
TEST(utf8_ill_formed, every_short_input_ends_where_table_3_7_says) {
    codec_state s(utf8_desc);
    unsigned char in[4] = {};
    for (unsigned a = 0; a < 256; ++a) {
        in[0] = static_cast<unsigned char>(a);
        ASSERT_EQ(first_step(s, in, 1), expected_first_step(in, 1)) << hex({(char*)in, 1});
        for (unsigned b = 0; b < 256; ++b) {
            in[1] = static_cast<unsigned char>(b);
            ASSERT_EQ(first_step(s, in, 2), expected_first_step(in, 2)) << hex({(char*)in, 2});
            if (a < 0xC0) continue;  // the first read ends at the first byte whatever follows
            for (unsigned c = 0; c < 256; ++c) {
                in[2] = static_cast<unsigned char>(c);
                ASSERT_EQ(first_step(s, in, 3), expected_first_step(in, 3))
                    << hex({(char*)in, 3});
            }
            if (a < 0xF0) continue;
            for (unsigned c : {0x7F, 0x80, 0xBF, 0xC0}) {
                for (unsigned d : {0x7F, 0x80, 0xBF, 0xC0}) {
                    in[2] = static_cast<unsigned char>(c);
                    in[3] = static_cast<unsigned char>(d);
                    ASSERT_EQ(first_step(s, in, 4), expected_first_step(in, 4))
                        << hex({(char*)in, 4});
                }
            }
        }
    }
}

// The block reader, once the stream has begun, takes the first character of every input of
// two and three bytes (every lead from 0xC0, every second and third byte) exactly when the
// slot reads one there, in as many bytes and as the same code point, and nothing otherwise.
TEST(utf8_blocks, take_a_character_where_the_slot_reads_one) {
    codec_state s(utf8_desc);
    uint32_t inc = 0;
    ASSERT_EQ(utf8_desc.read_char(&s.st, "a", 1, &inc), 1);  // the stream begins
    const codec_blocks& b = *utf8_desc.blocks;
    ASSERT_TRUE(b.source_ready(s.st.from_enc_udata));
    size_t characters = 0;
    unsigned char in[3] = {};
    for (unsigned a = 0xC0; a < 256; ++a) {
        for (unsigned second = 0; second < 256; ++second) {
            for (unsigned third = 0; third < 256; ++third) {
                in[0] = static_cast<unsigned char>(a);
                in[1] = static_cast<unsigned char>(second);
                in[2] = static_cast<unsigned char>(third);
                s.st._errno = 0;
                const int read = utf8_desc.read_char(&s.st, reinterpret_cast<const char*>(in),
                                                     3, &inc);
                const bool character = s.st._errno == 0 && read > 0;
                s.st._errno = 0;
                uint32_t ucs4[4] = {};
                size_t ucs4_len = 0;
                if (character) utf8_desc.inc_to_ucs4(ucs4, &ucs4_len, inc);
                uint32_t cp = 0;
                size_t consumed = 0;
                const size_t n = b.read(s.st.from_enc_udata, in, 3, &cp, 1, &consumed);
                const std::string where = hex({reinterpret_cast<char*>(in), 3});
                ASSERT_EQ(n, character ? 1u : 0u) << where;
                if (!character) continue;
                ASSERT_EQ(consumed, static_cast<size_t>(read)) << where;
                ASSERT_EQ(cp, ucs4[0]) << where;
                ++characters;
            }
        }
    }
    // Two bytes: 30 leads, 64 second bytes, any third; three: E0 and ED with 32 second bytes,
    // the 14 other leads with 64, then 64 third bytes.
    EXPECT_EQ(characters, 30u * 64 * 256 + (2u * 32 + 14u * 64) * 64);
}

// --- the mark and the start of the stream ------------------------------------------------

// A reset starts a new stream, and a character given back to the snapshot is read again as
// at the start: the mark is dropped again in both cases.
TEST(utf8_mark, dropped_again_after_a_reset_and_after_a_restore) {
    codec_state s(utf8_desc);
    const std::string mark = bytes("EF BB BF");
    EXPECT_EQ(s.read_steps(mark + "A" + mark), "3:- 1:41 3:FEFF");
    s.reset();
    EXPECT_EQ(s.read_steps(mark), "3:-");

    s.reset();
    uint32_t inc = 0;
    utf8_desc.save_udata(s.st.from_enc_udata);
    EXPECT_EQ(utf8_desc.read_char(&s.st, mark.data(), mark.size(), &inc), 3);
    EXPECT_EQ(inc, INC_NO_CHARACTER);
    utf8_desc.restore_udata(s.st.from_enc_udata);
    EXPECT_EQ(utf8_desc.read_char(&s.st, mark.data(), mark.size(), &inc), 3);
    EXPECT_EQ(inc, INC_NO_CHARACTER);
}

TEST(utf8_mark, never_written) {
    codec_state s(utf8_desc);
    EXPECT_EQ(hex(s.write(0x41)), "41");
    EXPECT_EQ(hex(s.write(0xFEFF)), "EF BB BF");
}

}  // namespace
}  // namespace icv_test

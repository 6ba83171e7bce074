// SPDX-License-Identifier: LGPL-2.1-or-later
// Control requests (_icv_iconvctl) and the one-shot string conversion (_icv_iconvstr).
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"

namespace icv_test {
namespace {

const module_under_test& m() { return ucs2le_to_iso2022kr(); }

// One request on a descriptor whose flags word is `flags`: the result, errno, *arg and the
// flags word afterwards.
struct request_outcome {
    int result;
    int error;
    int arg;
    uint32_t flags;
};

request_outcome request(uint32_t flags, int number, int arg) {
    descriptor d(m(), static_cast<int>(flags));
    errno = 0;
    request_outcome o{};
    o.result = m().iconvctl(d.cd(), number, &arg);
    o.error = o.result == 0 ? 0 : errno;
    o.arg = arg;
    o.flags = d.state()->flags;
    return o;
}

TEST(iconvctl, requests) {
    const struct {
        const char* name;
        uint32_t flags;
        int number;
        int arg;
        request_outcome expected;
    } cases[] = {
        {"none_0", 0x1234, 0, 55, {-1, ENOTSUP, 55, 0x1234}},
        {"none_9", 0x1234, 9, 55, {-1, ENOTSUP, 55, 0x1234}},
        {"none_negative", 0x1234, -1, 55, {-1, ENOTSUP, 55, 0x1234}},
        {"none_min", 0x1234, INT_MIN, 55, {-1, ENOTSUP, 55, 0x1234}},
        {"get_behavior_whole_word", 0x80004103, 1, 55, {0, 0, static_cast<int>(0x80004103), 0x80004103}},
        {"get_discard_illegal_bit", 0x0100, 2, 55, {0, 0, 1, 0x0100}},
        {"get_discard_non_id_bit", 0x0800, 2, 55, {0, 0, 1, 0x0800}},
        {"get_discard_none", 0x4603, 2, 55, {0, 0, 0, 0x4603}},
        {"get_transliterate_on", 0x4000, 3, 55, {0, 0, 1, 0x4000}},
        {"get_transliterate_off", 0xBFFF, 3, 55, {0, 0, 0, 0xBFFF}},
        {"set_behavior_replaces_all", 0x1234, 4, 0x0100, {0, 0, 0x0100, 0x0100}},
        {"set_behavior_zero_clears_attributes", 0x0003, 4, 0, {0, 0, 0, 0}},
        {"set_discard_sets_both", 0x1000, 5, 7, {0, 0, 7, 0x1900}},
        {"set_discard_zero_clears_both", 0x1903, 5, 0, {0, 0, 0, 0x1003}},
        {"set_transliterate_on", 0x0002, 6, -5, {0, 0, -5, 0x4002}},
        {"set_transliterate_off", 0x4802, 6, 0, {0, 0, 0, 0x0802}},
        {"get_reserved", 0x4802, 7, 55, {0, 0, 0, 0x4802}},
        {"new_input_reads_nothing_and_keeps_the_flags", 0x4802, 8, 55, {0, 0, 55, 0x4802}},
    };
    for (const auto& c : cases) {
        const request_outcome o = request(c.flags, c.number, c.arg);
        EXPECT_EQ(o.result, c.expected.result) << c.name;
        EXPECT_EQ(o.error, c.expected.error) << c.name;
        EXPECT_EQ(o.arg, c.expected.arg) << c.name;
        EXPECT_EQ(o.flags, c.expected.flags) << c.name;
    }
}

TEST(iconvctl, settings_read_back) {
    descriptor d(m());
    int v = 7;
    ASSERT_EQ(m().iconvctl(d.cd(), 5, &v), 0);
    ASSERT_EQ(m().iconvctl(d.cd(), 2, &v), 0);
    EXPECT_EQ(v, 1);
    v = 1;
    ASSERT_EQ(m().iconvctl(d.cd(), 6, &v), 0);  // whether or not a library was found
    ASSERT_EQ(m().iconvctl(d.cd(), 3, &v), 0);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(m().iconvctl(d.cd(), 1, &v), 0);
    EXPECT_EQ(v, 0x4900);
    v = 0;
    ASSERT_EQ(m().iconvctl(d.cd(), 4, &v), 0);
    ASSERT_EQ(m().iconvctl(d.cd(), 1, &v), 0);
    EXPECT_EQ(v, 0);
}

TEST(iconvctl, null_descriptor_or_argument_touches_nothing) {
    int v = 55;
    errno = 0;
    EXPECT_EQ(m().iconvctl(nullptr, 1, &v), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(v, 55);
    descriptor d(m(), 0x0100);
    errno = 0;
    EXPECT_EQ(m().iconvctl(d.cd(), 4, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(m().iconvctl(nullptr, 0, nullptr), -1);
    EXPECT_EQ(d.state()->flags, 0x0100u);
}

// One _icv_iconvstr call: the output, the result, errno and what is left of both lengths.
struct string_call {
    std::string output;
    size_t result;
    int error;
    size_t srclen;
    size_t dstlen;
};

string_call iconvstr(const std::string& input, size_t room, int attr) {
    std::string out(room + 8, '\xAA');
    string_call c{};
    c.srclen = input.size();
    c.dstlen = room;
    errno = EDOM;
    c.result = m().iconvstr(input.data(), &c.srclen, out.data(), &c.dstlen, attr);
    c.error = c.result == failed ? errno : 0;
    c.output = out.substr(0, room - c.dstlen);
    EXPECT_EQ(out.substr(room - c.dstlen), std::string(c.dstlen + 8, '\xAA'))
        << "nothing written past what the lengths report";
    return c;
}

TEST(iconvstr, cases) {
    const std::string designated_ga = "1B 24 29 43 0E 30 21";
    const struct {
        const char* name;
        const char* input;
        size_t room;
        int attr;
        std::string expected;  // hexadecimal
        size_t result;
        int error;
        size_t srclen;  // input left
    } cases[] = {
        {"stops_at_nul", "41 00 00 00 42 00", 64, 0, "41", 0, 0, 4},
        {"skips_nul", "41 00 00 00 42 00", 64, STR_IGNORE_NULL, "41 42", 0, 0, 0},
        {"shift_returned", "00 AC", 64, 0, designated_ga + " 0F", 0, 0, 0},
        {"shift_return_does_not_fit", "00 AC", 7, 0, designated_ga, failed, E2BIG, 0},
        {"illegal_then_shift_return", "00 AC 00 D8", 64, 0, designated_ga + " 0F", failed, EILSEQ, 2},
        // The output is full after the Korean character: the call ends there with E2BIG before
        // it reads the surrogate, so no flush follows.
        {"full_before_illegal", "00 AC 00 D8", 7, 0, designated_ga, failed, E2BIG, 2},
        {"illegal_shift_return_fits_exactly", "00 AC 00 D8", 8, 0, designated_ga + " 0F", failed,
         EILSEQ, 2},
        {"no_flush_after_e2big", "00 AC 04 AC", 8, 0, designated_ga, failed, E2BIG, 2},
        {"cut_off_unit_replaced", "41 00 42", 64, STR_REPLACE_INVALID, "41 3F", 0, 0, 0},
        {"cut_off_unit_fails", "41 00 42", 64, 0, "41", failed, EINVAL, 1},
        {"cut_off_unit_after_korean", "00 AC 42", 64, 0, designated_ga + " 0F", failed, EINVAL, 1},
        {"unmappable_counted", "E9 00 41 00", 64, 0, "3F 41", 2, 0, 0},
        // Only the two attribute bits are taken: no discard, no transliteration.
        {"behaviour_bits_dropped", "00 D8 41 00", 64, 0x4102, "3F 41", 0, 0, 0},
        {"discard_bit_alone_dropped", "00 D8 41 00", 64, CONV_ILLEGAL_DISCARD, "", failed, EILSEQ, 4},
        {"hex_bits_dropped", "E9 00", 64, CONV_NON_ID_REPLACE_HEX | CONV_ILLEGAL_REPLACE_HEX, "3F", 2,
         0, 0},
        {"empty", "", 64, 0, "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const string_call r = iconvstr(bytes(c.input), c.room, c.attr);
        EXPECT_EQ(hex(r.output), hex(bytes(c.expected))) << c.name;
        EXPECT_EQ(r.result, c.result) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(r.srclen, c.srclen) << c.name;
    }
}

TEST(iconvstr, null_lengths_are_refused) {
    char out[8];
    size_t len = 8;
    errno = 0;
    EXPECT_EQ(m().iconvstr("A\0", nullptr, out, &len, 0), failed);
    EXPECT_EQ(errno, EINVAL);
    size_t src = 2;
    EXPECT_EQ(m().iconvstr("A\0", &src, out, nullptr, 0), failed);
    EXPECT_EQ(m().iconvstr("A\0", &src, nullptr, &len, 0), failed);
    EXPECT_EQ(src, 2u);
}

}  // namespace
}  // namespace icv_test

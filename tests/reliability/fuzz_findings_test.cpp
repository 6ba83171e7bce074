// SPDX-License-Identifier: LGPL-2.1-or-later
// What the fuzzers found, each as the smallest call sequence that shows it; the fuzzers' own
// inputs for them are replayed from tests/fuzz/regressions.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"

namespace icv_test {
namespace {

constexpr unsigned char guard = 0xA5;

// A run that ends exactly at the end of the room, on a Korean character that needs a
// shift-out, puts back one byte it never saved: the byte after the room, from uninitialised
// stack (kernels/scalar_steps.h, `*out = kept[out - chunk_out]` when out has reached
// chunk_out + 3 * chunk).
TEST(fuzz_findings, run_ending_at_the_end_of_the_room_writes_nothing_after_it) {
    descriptor d(ucs2le_to_iso2022kr());
    const std::string input = bytes("00 AC 41 00 01 AC");  // U+AC00 A U+AC01
    std::vector<unsigned char> out(12 + 8, guard);
    const char* in = input.data();
    size_t in_left = input.size();
    char* o = reinterpret_cast<char*>(out.data());
    size_t room = 12;
    EXPECT_EQ(ucs2le_to_iso2022kr().iconv(d.cd(), &in, &in_left, &o, &room), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), 12),
              bytes("1B 24 29 43 0E 30 21 0F 41 0E 30 22"));
    for (size_t i = 12; i < out.size(); ++i) EXPECT_EQ(out[i], guard) << "byte " << i;
}

// The same through the one-shot entry: the conversion fits, the closing shift-in does not.
TEST(fuzz_findings, one_shot_that_fails_with_e2big_writes_nothing_after_the_room) {
    const std::string input = bytes("00 B3 00 42 00 39");
    std::vector<unsigned char> out(12 + 8, guard);
    size_t src_left = input.size();
    size_t dst_left = 12;
    EXPECT_EQ(ucs2le_to_iso2022kr().iconvstr(input.data(), &src_left,
                                             reinterpret_cast<char*>(out.data()), &dst_left, 1),
              failed);
    EXPECT_EQ(errno, E2BIG);
    for (size_t i = 12; i < out.size(); ++i) EXPECT_EQ(out[i], guard) << "byte " << i;
}

// Illegal ESC SI under CONV_ILLEGAL_REPLACE_HEX: after a first attempt that did not fit, the
// retry takes the SI of the failed attempt's own record for a shift that came before, and
// writes IL--0F in front (encodings/ISO2022-KR.h, record_iso2022kr_raw_bytes: the memchr for SO
// and SI over the whole earlier record).
TEST(fuzz_findings, hex_text_after_e2big_is_that_of_one_call) {
    const module_under_test& m = iso2022kr_to_ucs2le();
    const std::string input = bytes("1B 0F");
    descriptor ample(m, CONV_ILLEGAL_REPLACE_HEX);
    const call_record whole = ample.convert(input, 64);
    ASSERT_EQ(whole.output, ucs2le(u"IL--1BIL--0F"));

    descriptor retried(m, CONV_ILLEGAL_REPLACE_HEX);
    const call_record first = retried.convert(input, 8);
    ASSERT_EQ(first.result, failed);
    ASSERT_EQ(first.error, E2BIG);
    ASSERT_EQ(first.consumed, 0u);
    const call_record second = retried.convert(input, 64);
    EXPECT_EQ(hex(second.output), hex(whole.output));
}

}  // namespace
}  // namespace icv_test

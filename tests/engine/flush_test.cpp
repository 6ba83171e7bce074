// SPDX-License-Identifier: LGPL-2.1-or-later
// The end-of-stream call: the shift return, held restoration codes, E2BIG at each step, and the
// fresh stream that follows.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"

namespace icv_test {
namespace {

const std::string hangul_ga = bytes("00 AC");  // U+AC00
const char* const designated_ga = "1B 24 29 43 0E 30 21";

TEST(flush, fresh_descriptor_writes_nothing) {
    descriptor d(ucs2le_to_iso2022kr());
    const call_record r = d.flush();
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.output, "");
}

TEST(flush, shifts_in_and_starts_a_fresh_stream) {
    descriptor d(ucs2le_to_iso2022kr());
    EXPECT_EQ(hex(d.convert(hangul_ga).output), designated_ga);
    const call_record r = d.flush();
    EXPECT_EQ(hex(r.output), "0F");
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(hex(d.convert(hangul_ga).output), designated_ga);  // designated again
}

TEST(flush, after_ascii_writes_nothing) {
    descriptor d(ucs2le_to_iso2022kr());
    d.convert(bytes("41 00"));
    EXPECT_EQ(d.flush().output, "");
}

TEST(flush, without_room_fails_and_can_be_repeated) {
    descriptor d(ucs2le_to_iso2022kr());
    d.convert(hangul_ga);
    const call_record full = d.flush(0);
    EXPECT_EQ(full.result, failed);
    EXPECT_EQ(full.error, E2BIG);
    EXPECT_EQ(full.output, "");
    const call_record r = d.flush(1);
    EXPECT_EQ(hex(r.output), "0F");
    EXPECT_EQ(r.result, 0u);
}

// A failed flush re-initialises nothing: the writer is still shifted out and designated.
TEST(flush, failed_flush_leaves_the_stream_as_it_was) {
    descriptor d(ucs2le_to_iso2022kr());
    d.convert(hangul_ga);
    d.flush(0);
    EXPECT_EQ(hex(d.convert(bytes("01 AC")).output), "30 22");
}

TEST(flush, without_output_buffer_resets_without_writing) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    descriptor d(m);
    d.convert(hangul_ga);
    size_t room = 16;
    EXPECT_EQ(m.iconv(d.cd(), nullptr, nullptr, nullptr, &room), 0u);
    char* null_out = nullptr;
    EXPECT_EQ(m.iconv(d.cd(), nullptr, nullptr, &null_out, &room), 0u);
    EXPECT_EQ(room, 16u);
    EXPECT_EQ(hex(d.convert(bytes("41 00")).output), "41");  // no shift-in: single-byte mode
}

TEST(flush, after_an_error_still_shifts_in) {
    descriptor d(ucs2le_to_iso2022kr());
    const call_record failed_call = d.convert(bytes("00 AC 00 D8"));
    EXPECT_EQ(failed_call.error, EILSEQ);
    EXPECT_EQ(hex(failed_call.output), designated_ga);
    const call_record r = d.flush();
    EXPECT_EQ(hex(r.output), "0F");
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(d.state()->_errno, 0);
}

TEST(flush, null_inbuf_and_null_input_pointer_are_the_same) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    for (bool null_inbuf : {true, false}) {
        descriptor d(m);
        d.convert(hangul_ga);
        const char* no_input = nullptr;
        size_t in_left = 5;
        char out[4];
        char* o = out;
        size_t room = sizeof out;
        const size_t r = m.iconv(d.cd(), null_inbuf ? nullptr : &no_input, &in_left, &o, &room);
        EXPECT_EQ(r, 0u);
        EXPECT_EQ(o - out, 1);
        EXPECT_EQ(out[0], 0x0F);
        EXPECT_EQ(in_left, 5u) << "the input count is not used";
    }
}

// Codes that restoration holds back are written by the flush as ordinary text. Here the test
// places them in the window itself.
void hold(const descriptor& d, std::u16string_view codes) {
    iconv_state* st = d.state();
    st->restore_count = codes.size();
    for (size_t i = 0; i < codes.size(); ++i) st->restore_window[i] = codes[i];
}

TEST(flush, writes_held_codes_as_text) {
    descriptor d(ucs2le_to_iso2022kr());
    hold(d, u"NI-");
    const call_record r = d.flush();
    EXPECT_EQ(r.output, "NI-");
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(d.state()->restore_count, 0u);
}

TEST(flush, held_codes_that_do_not_fit_stay_held) {
    descriptor d(ucs2le_to_iso2022kr());
    hold(d, u"NI-");
    const call_record full = d.flush(2);
    EXPECT_EQ(full.result, failed);
    EXPECT_EQ(full.error, E2BIG);
    EXPECT_EQ(full.output, "");
    EXPECT_EQ(d.state()->restore_count, 3u);
    const call_record r = d.flush(3);
    EXPECT_EQ(r.output, "NI-");
    EXPECT_EQ(r.result, 0u);
}

// The held codes go through the writer, which shifts in before them; the shift return then
// has nothing left to do.
TEST(flush, held_codes_after_korean_text_are_shifted_in) {
    descriptor d(ucs2le_to_iso2022kr());
    d.convert(hangul_ga);
    hold(d, u"IL");
    EXPECT_EQ(d.flush(2).error, E2BIG);
    const call_record r = d.flush(3);
    EXPECT_EQ(hex(r.output), "0F 49 4C");
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(hex(d.convert(hangul_ga).output), designated_ga);
}

TEST(flush, without_output_buffer_keeps_held_codes) {
    const module_under_test& m = ucs2le_to_iso2022kr();
    descriptor d(m);
    hold(d, u"IL-");
    EXPECT_EQ(m.iconv(d.cd(), nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(d.state()->restore_count, 3u);
    EXPECT_EQ(d.flush().output, "IL-");
}

}  // namespace
}  // namespace icv_test

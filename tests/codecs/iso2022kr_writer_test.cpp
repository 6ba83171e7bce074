// SPDX-License-Identifier: LGPL-2.1-or-later
// The ISO-2022-KR writer, called through the slots of the iso2022kr_desc that the module exports.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "encodings/ISO2022-KR.h"
#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"

namespace icv_test {
namespace {

const encoding_desc& iso2022kr() { return *ucs2le_to_iso2022kr().iso2022kr; }

struct writer {
    iconv_state st{};
    writer() { EXPECT_GT(iso2022kr().init_udata(&st.to_enc_udata), 0); }
    ~writer() { std::free(st.to_enc_udata); }
    const iso2022kr_states& states() const {
        return static_cast<const iso2022kr_udata*>(st.to_enc_udata)->curr_states;
    }
    // Writes the codes one by one with ample room; the bytes written.
    std::string write(std::initializer_list<uint32_t> codes) {
        std::string out;
        for (uint32_t code : codes) {
            char buf[16];
            const int n = iso2022kr().output_char(&st, code, buf, sizeof buf);
            EXPECT_GT(n, 0);
            out.append(buf, static_cast<size_t>(n > 0 ? n : 0));
        }
        return out;
    }
    std::string reset(size_t room, int* result) {
        char buf[4] = {};
        *result = iso2022kr().reset_shift_state(&st, buf, room);
        return std::string(buf, static_cast<size_t>(*result > 0 ? *result : 0));
    }
};

TEST(iso2022kr_descriptor, slots) {
    const encoding_desc& d = iso2022kr();
    ASSERT_EQ(d.non_id_chars_len, 4u);
    EXPECT_EQ(d.non_id_chars[0], 0x3Fu);
    EXPECT_EQ(d.non_id_replace_prefix_len, 16u);
    EXPECT_EQ(d.illegal_replace_prefix_len, 16u);
    EXPECT_EQ(std::u32string(reinterpret_cast<const char32_t*>(d.non_id_replace_prefix), 4), U"NI--");
    EXPECT_EQ(std::u32string(reinterpret_cast<const char32_t*>(d.illegal_replace_prefix), 4), U"IL--");
    EXPECT_EQ(d.read_wchar, nullptr);
    EXPECT_EQ(d.output_wchar, nullptr);
    for (auto slot : {(void*)d.init_udata, (void*)d.save_udata, (void*)d.restore_udata,
                      (void*)d.output_char, (void*)d.reset_shift_state, (void*)d.inc_to_ucs4,
                      (void*)d.ucs4_to_inc, (void*)d.ascii_hex_to_int})
        EXPECT_NE(slot, nullptr);
    EXPECT_EQ(d.ascii_hex_to_int(0x66), 15);
    EXPECT_EQ(d.ascii_hex_to_int(0x146), -1);
}

struct write_case {
    const char* name;
    std::vector<uint32_t> codes;
    const char* expected;
};

const write_case write_cases[] = {
    {"ascii_unchanged", {0x41, 0x0A, 0x7F, 0x00}, "41 0A 7F 00"},
    {"designator_shift_out_and_back", {0x41, 0x3021, 0x42}, "41 1B 24 29 43 0E 30 21 0F 42"},
    {"designator_once", {0x3021, 0x3022}, "1B 24 29 43 0E 30 21 30 22"},
    {"shift_out_again_without_designator", {0x3021, 0x0A, 0x3022},
     "1B 24 29 43 0E 30 21 0F 0A 0E 30 22"},
    {"controls_are_not_shifts", {0x0E, 0x0F, 0x1B, 0x41}, "0E 0F 1B 41"},
    {"user_defined_rows", {0x4921, 0x7E7E}, "1B 24 29 43 0E 49 21 7E 7E"},
    {"high_bits_ignored", {0x10041, 0xFF3021}, "41 1B 24 29 43 0E 30 21"},
};

class iso2022kr_write : public ::testing::TestWithParam<write_case> {};

TEST_P(iso2022kr_write, emits_the_sequence) {
    writer w;
    std::string out;
    for (uint32_t code : GetParam().codes) out += w.write({code});
    EXPECT_EQ(hex(out), hex(bytes(GetParam().expected)));
}

INSTANTIATE_TEST_SUITE_P(cases, iso2022kr_write, ::testing::ValuesIn(write_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(iso2022kr_write, state_follows_the_table) {
    writer w;
    EXPECT_EQ(w.states()._designated, 0u);
    EXPECT_EQ(w.states()._shift_state, 0u);
    w.write({0x41});
    EXPECT_EQ(w.states()._designated, 0u);
    w.write({0x3021});
    EXPECT_EQ(w.states()._designated, 1u);
    EXPECT_EQ(w.states()._shift_state, 1u);
    w.write({0x41});
    EXPECT_EQ(w.states()._designated, 1u);
    EXPECT_EQ(w.states()._shift_state, 0u);
}

// A sequence that does not fit is not written at all and leaves the state alone.
TEST(iso2022kr_write, whole_sequence_or_nothing) {
    const struct {
        const char* name;
        uint32_t before;  // written first with ample room (0: nothing)
        uint32_t code;
        size_t needs;
    } cases[] = {
        {"designated", 0, 0x3021, 7},
        {"shift_out", 0x0A, 0x3021, 7},
        {"shift_in", 0x3021, 0x41, 2},
        {"shifted_out_pair", 0x3021, 0x3022, 2},
        {"plain_byte", 0x41, 0x42, 1},
    };
    for (const auto& c : cases) {
        writer w;
        if (c.before != 0) w.write({c.before});
        const iso2022kr_states before = w.states();
        char buf[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
        EXPECT_EQ(iso2022kr().output_char(&w.st, c.code, buf, c.needs - 1), 0) << c.name;
        EXPECT_EQ(w.st._errno, E2BIG) << c.name;
        EXPECT_EQ(std::string(buf, sizeof buf), "xxxxxxxx") << c.name;
        EXPECT_EQ(w.states()._designated, before._designated) << c.name;
        EXPECT_EQ(w.states()._shift_state, before._shift_state) << c.name;
        w.st._errno = 0;
        EXPECT_EQ(iso2022kr().output_char(&w.st, c.code, buf, c.needs), static_cast<int>(c.needs))
            << c.name;
    }
}

TEST(iso2022kr_reset, shifts_in_once) {
    writer w;
    w.write({0x3021});
    int result = -1;
    EXPECT_EQ(hex(w.reset(1, &result)), "0F");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(w.reset(1, &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(w.states()._designated, 1u) << "the engine's re-initialisation clears it";
    EXPECT_EQ(hex(w.write({0x3022})), "0E 30 22");
    EXPECT_GT(iso2022kr().init_udata(&w.st.to_enc_udata), 0);
    EXPECT_EQ(hex(w.write({0x3022})), "1B 24 29 43 0E 30 22");
}

TEST(iso2022kr_reset, shifted_in_needs_no_room) {
    writer w;
    w.write({0x3021, 0x41});
    int result = -1;
    EXPECT_EQ(w.reset(0, &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(w.st._errno, 0);
}

TEST(iso2022kr_reset, shifted_out_without_room_is_e2big) {
    writer w;
    w.write({0x3021});
    int result = -1;
    EXPECT_EQ(w.reset(0, &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(w.st._errno, E2BIG);
    EXPECT_EQ(w.states()._shift_state, 1u);
}

TEST(iso2022kr_reset, pending_error_writes_nothing) {
    writer w;
    w.write({0x3021});
    w.st._errno = EILSEQ;
    int result = -1;
    EXPECT_EQ(w.reset(1, &result), "");
    EXPECT_EQ(w.states()._shift_state, 1u);
}

TEST(iso2022kr_udata, save_and_restore_whole_words) {
    writer w;
    iso2022kr().save_udata(w.st.to_enc_udata);
    w.write({0x3021});
    iso2022kr().restore_udata(w.st.to_enc_udata);
    EXPECT_EQ(w.states()._designated, 0u);
    EXPECT_EQ(w.states()._shift_state, 0u);
    void* const block = w.st.to_enc_udata;
    w.write({0x3021});
    EXPECT_GT(iso2022kr().init_udata(&w.st.to_enc_udata), 0);
    EXPECT_EQ(w.st.to_enc_udata, block) << "re-initialised in place";
    EXPECT_EQ(w.states()._designated, 0u);
}

TEST(iso2022kr_reset_death, missing_private_data_is_a_programming_error) {
    iconv_state st{};
    char buf[1];
    EXPECT_DEATH(iso2022kr().reset_shift_state(&st, buf, 1),
                 "encodings/ISO2022-KR:[0-9]+: reset_iso2022kr_shift_state: Assertion `ust' failed");
}

}  // namespace
}  // namespace icv_test

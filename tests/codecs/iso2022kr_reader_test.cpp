// SPDX-License-Identifier: LGPL-2.1-or-later
// The ISO-2022-KR reader, called through the read_char slot of the module's iso2022kr_desc: what
// it consumes, the internal code it yields, its parse state afterwards, and the raw-byte record
// it leaves for hexadecimal text.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "encodings/ISO2022-KR.h"
#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"

namespace icv_test {
namespace {

const encoding_desc& iso2022kr() { return *iso2022kr_to_ucs2le().iso2022kr; }
constexpr uint32_t kUntouched = 0x5EED;

struct reader {
    iconv_state st{};
    explicit reader(unsigned gstate = G0, uint32_t flags = 0) {
        EXPECT_GT(iso2022kr().init_udata(&st.from_enc_udata), 0);
        states()._gstate = gstate;
        states()._recover_gstate = gstate;
        states()._shift_state = gstate == G2 ? 1 : 0;
        st.flags = flags;
    }
    ~reader() { std::free(st.from_enc_udata); }
    iso2022kr_states& states() {
        return static_cast<iso2022kr_udata*>(st.from_enc_udata)->curr_states;
    }
    int read(const std::string& in, uint32_t* inc) {
        return iso2022kr().read_char(&st, in.data(), in.size(), inc);
    }
    std::string record() const {
        return std::string(reinterpret_cast<const char*>(st.raw_bytes), st.raw_len);
    }
};

struct read_case {
    const char* name;
    unsigned start;  // G0 or G2
    const char* input;
    int result;
    int error;
    uint32_t inc;
    unsigned gstate;
    unsigned shift_state;
};

void PrintTo(const read_case& c, std::ostream* os) { *os << c.name; }

const read_case read_cases[] = {
    {"designated_double_byte", G0, "1B 24 29 43 0E 30 21 0F 41", 7, 0, 0x3021, G2, 1},
    {"single_byte_after_shift_in", G2, "0F 41", 2, 0, 0x41, G0, 0},
    {"shift_out_alone", G0, "0E", 1, 0, INC_NO_CHARACTER, G2, 1},
    {"repeated_shift_out", G0, "0E 0E 30 21", 4, 0, 0x3021, G2, 1},
    {"esc_alone", G0, "1B", 0, EINVAL, kUntouched, G0, 0},
    {"designator_cut_off", G0, "1B 24 29", 0, EINVAL, kUntouched, G0, 0},
    // A complete designator at the end of the input is consumed on its own.
    {"designator_at_the_end", G0, "1B 24 29 43", 4, 0, INC_NO_CHARACTER, G0, 0},
    {"designator_at_the_end_while_shifted_out", G2, "1B 24 29 43", 4, 0, INC_NO_CHARACTER, G2,
     1},
    {"designator_then_character", G0, "1B 24 29 43 41", 5, 0, 0x41, G0, 0},
    {"several_designators", G0, "1B 24 29 43 1B 24 29 43 0E 30 21", 11, 0, 0x3021, G2, 1},
    // A designator changes the designation only: shifted out, the bytes after it are a pair.
    {"designator_while_shifted_out", G2, "1B 24 29 43 30 21", 6, 0, 0x3021, G2, 1},
    {"designator_between_shift_out_and_shift_in", G0, "0E 1B 24 29 43 0F 41", 7, 0, 0x41, G0,
     0},
    // Designators and shifts before refused or cut-off bytes are read on their own, so that the
    // next read stands at those bytes wherever the input was cut.
    {"designator_before_a_refused_line_end", G2, "1B 24 29 43 0A", 4, 0, INC_NO_CHARACTER, G2, 1},
    {"shift_out_before_a_refused_byte", G0, "0E 80", 1, 0, INC_NO_CHARACTER, G2, 1},
    {"designator_and_shift_before_a_cut_off_pair", G0, "1B 24 29 43 0E 30", 5, 0,
     INC_NO_CHARACTER, G2, 1},
    {"shift_out_before_a_cut_off_escape", G0, "0E 1B 24", 1, 0, INC_NO_CHARACTER, G2, 1},
    {"designator_before_an_unknown_escape", G0, "1B 24 29 43 1B 24 41", 4, 0, INC_NO_CHARACTER,
     G0, 0},
    {"shifts_before_a_broken_pair", G2, "0F 0E 30 0A", 2, 0, INC_NO_CHARACTER, G2, 1},
    {"shift_out_before_a_pair_without_character", G0, "0E 2F 21", 1, 0, INC_NO_CHARACTER, G2, 1},
    {"pair_without_character_alone", G2, "2F 21", 2, 0, 0x2F21, G2, 1},
    {"other_escape_sequence", G0, "1B 28 42 41", 2, EILSEQ, kUntouched, G0, 0},
    {"esc_cut_off_while_shifted_out", G2, "1B 24", 0, EINVAL, kUntouched, G2, 1},
    {"stops_before_the_next_character", G0, "41 42", 1, 0, 0x41, G0, 0},
    {"nul", G0, "00 41", 1, 0, 0x00, G0, 0},
    {"eight_bit_byte", G0, "80", 1, EILSEQ, kUntouched, G0, 0},
    {"line_end_while_shifted_out", G2, "0A", 1, EILSEQ, kUntouched, G2, 1},
    {"space_while_shifted_out", G2, "20 30 21", 1, EILSEQ, kUntouched, G2, 1},
    {"broken_pair", G2, "30 0A", 2, EILSEQ, kUntouched, G2, 1},
    {"pair_cut_off", G2, "30", 0, EINVAL, kUntouched, G2, 1},
    {"pair", G2, "30 21 30 22", 2, 0, 0x3021, G2, 1},
    {"shift_in_then_line_end", G2, "0F 0A", 2, 0, 0x0A, G0, 0},
    {"shift_in_at_the_end", G2, "0F", 1, 0, INC_NO_CHARACTER, G0, 0},
};

class iso2022kr_read : public ::testing::TestWithParam<read_case> {};

TEST_P(iso2022kr_read, consumes_yields_and_moves_as_expected) {
    const read_case& c = GetParam();
    reader r(c.start);
    uint32_t inc = kUntouched;
    EXPECT_EQ(r.read(bytes(c.input), &inc), c.result);
    EXPECT_EQ(r.st._errno, c.error);
    EXPECT_EQ(inc, c.inc);
    EXPECT_EQ(r.states()._gstate, c.gstate);
    EXPECT_EQ(r.states()._shift_state, c.shift_state);
    if (c.error != 0 || c.inc != INC_NO_CHARACTER)
        EXPECT_EQ(r.st.raw_len, 0u) << "no record of a character without a hexadecimal policy";
    else
        EXPECT_NE(r.st.raw_len, 0u) << "designators and shifts read alone are the next's context";
}

INSTANTIATE_TEST_SUITE_P(cases, iso2022kr_read, ::testing::ValuesIn(read_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reading on after each result, as the engine does: the bytes after an illegal escape sequence
// are read afresh.
TEST(iso2022kr_read_on, after_an_illegal_escape_sequence) {
    reader r;
    const std::string in = bytes("1B 28 42 41");
    uint32_t inc = 0;
    ASSERT_EQ(r.read(in, &inc), 2);
    r.st._errno = 0;
    EXPECT_EQ(r.read(in.substr(2), &inc), 1);
    EXPECT_EQ(inc, 0x42u);
    EXPECT_EQ(r.read(in.substr(3), &inc), 1);
    EXPECT_EQ(inc, 0x41u);
}

// Read as the engine reads: on after bytes that stand for no character, which it skips, up to
// a character or an error; the record is the last read's.
TEST(iso2022kr_raw_record, holds_the_character_with_its_context) {
    const struct {
        const char* name;
        unsigned start;
        const char* input;
        const char* record;
    } cases[] = {
        {"designator_shift_and_pair", G0, "1B 24 29 43 0E 30 21 41", "1B 24 29 43 0E 30 21"},
        {"pair_alone", G2, "30 21 30 22", "30 21"},
        {"shift_and_pair", G0, "0E 30 21", "0E 30 21"},
        {"broken_pair_after_shift", G0, "0E 30 0A", "0E 30 0A"},
        {"broken_pair_after_designator_and_shift", G0, "1B 24 29 43 0E 30 0A",
         "1B 24 29 43 0E 30 0A"},
        {"refused_byte_after_designator", G0, "1B 24 29 43 80", "1B 24 29 43 80"},
        {"shift_in_and_byte", G2, "0F 41", "0F 41"},
        {"illegal_escape", G0, "1B 28 42", "1B 28"},
        {"only_shifts", G0, "0E 0F", "0F"},
        {"designator_at_the_end", G0, "1B 24 29 43", "1B 24 29 43"},
    };
    for (const auto& c : cases) {
        reader r(c.start, CONV_NON_ID_REPLACE_HEX);
        const std::string in = bytes(c.input);
        uint32_t inc = INC_NO_CHARACTER;
        size_t at = 0;
        while (at < in.size() && inc == INC_NO_CHARACTER && r.st._errno == 0)
            at += static_cast<size_t>(r.read(in.substr(at), &inc));
        EXPECT_EQ(hex(r.record()), hex(bytes(c.record))) << c.name;
    }
}

// A record left from an earlier attempt passes its designator and shift on; its character
// bytes are dropped.
TEST(iso2022kr_raw_record, context_of_an_earlier_record_is_kept) {
    reader r(G2, CONV_ILLEGAL_REPLACE_HEX);
    const std::string earlier = bytes("1B 24 29 43 0E 30");
    std::copy(earlier.begin(), earlier.end(), r.st.raw_bytes);
    r.st.raw_len = earlier.size();
    uint32_t inc = 0;
    EXPECT_EQ(r.read(bytes("30 0A"), &inc), 2);
    EXPECT_EQ(hex(r.record()), "1B 24 29 43 0E 30 0A");
}

TEST(iso2022kr_raw_record, incomplete_input_leaves_the_record_alone) {
    reader r(G0, CONV_ILLEGAL_REPLACE_HEX);
    r.st.raw_bytes[0] = 0x0E;
    r.st.raw_len = 1;
    uint32_t inc = 0;
    EXPECT_EQ(r.read(bytes("0E 30"), &inc), 1) << "the shift before the cut-off pair";
    EXPECT_EQ(r.st._errno, 0);
    EXPECT_EQ(r.read(bytes("30"), &inc), 0);
    EXPECT_EQ(r.st._errno, EINVAL);
    EXPECT_EQ(hex(r.record()), "0E");
}

TEST(iso2022kr_read_death, requires_a_clear_error) {
    reader r;
    r.st._errno = EILSEQ;
    uint32_t inc = 0;
    EXPECT_DEATH(r.read("A", &inc), "encodings/ISO2022-KR:[0-9]+: read_iso2022kr_char: Assertion "
                                    "`st != NULL && inbuf != NULL && inbytesleft != 0 && "
                                    "st->_errno == 0' failed");
}

}  // namespace
}  // namespace icv_test

// SPDX-License-Identifier: LGPL-2.1-or-later
// Conversion through a module's _icv_iconv, for one pair per build of this file: ICV_FUZZ_FROM
// to ICV_FUZZ_TO, ISO-2022-KR on one side. ICV_FUZZ_PARTNER_STATE is what private data the
// other codec has (icv_test::partner_state); with ICV_FUZZ_UCS2_MODEL that codec is UCS-2LE,
// whose text the checks below read unit by unit. Without it only ISO-2022-KR to the other
// codec is fuzzed here (tests/fuzz/pair_module_fuzzer.cpp takes the other way).
//
// The fuzzer's bytes: the flags word (2 bytes), the length of the schedule (1 byte, mod 32),
// the schedule (split steps and output rooms of successive calls), then the text.
//
// All of it is done once with every run kernel this CPU runs. Every call passes the checks of
// checked_call. Every call is also made on a twin descriptor
// through _generic_iconv and must do the same and leave the same state. The chunked conversion
// is made again with interludes between the calls (flushes with little room, flag changes, as
// the reversed schedule says); while every flush in between failed and no flag changed, it must
// give what it gave without them. Under any flags, restoration included, the chunked
// conversion must equal one call over the whole text: the same bytes, the same ending, the same
// error at the same offset, the same count. Without the restoration bits, which let raw bytes
// through, the output must be well formed in its encoding and read back to what it was made
// from, through the module of the way back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "tests/support/visible_state.h"

namespace {

using namespace icv_fuzz;

constexpr uint32_t restoration_bits = 0x0400 | 0x2000;
constexpr uint32_t illegal_policy_bits = 0x0002 | 0x0100 | 0x0200;

constexpr std::string_view from_codec = ICV_FUZZ_FROM;
constexpr std::string_view to_codec = ICV_FUZZ_TO;
constexpr bool iso2022kr_source = from_codec == "ISO2022-KR";
#ifdef ICV_FUZZ_UCS2_MODEL
constexpr bool ucs2_source = !iso2022kr_source;
constexpr bool ucs2_target = iso2022kr_source;
#else
constexpr bool ucs2_source = false;
constexpr bool ucs2_target = false;
static_assert(iso2022kr_source, "a source other than UCS-2LE has pair_module_fuzzer.cpp");
#endif
static_assert(iso2022kr_source || to_codec == "ISO2022-KR", "a pair with ISO-2022-KR");

const module& forward() { return module_of(from_codec, to_codec); }
const module& backward() { return module_of(to_codec, from_codec); }

std::string state_of(void* cd) {
    return icv_test::visible_state(static_cast<const iconv_state*>(cd), !iso2022kr_source,
                                   icv_test::partner_state::ICV_FUZZ_PARTNER_STATE);
}

// UCS-2LE text as the UCS-2 writer produces it: whole code units, none a surrogate or a
// noncharacter.
void check_ucs2_stream(std::string_view stream) {
    FUZZ_CHECK(stream.size() % 2 == 0, "UCS-2 output of odd length %zu", stream.size());
    for (uint16_t u : code_units(stream))
        FUZZ_CHECK(u < 0xD800 || (u > 0xDFFF && u < 0xFFFE), "code unit %04X written", u);
}

// The text reads back to itself when it is made only of characters that survive the way
// there and back: no byte-order marks (dropped), no U+000E, U+000F, U+001B (read back as shifts
// and an escape), no Unicode 1.1 Hangul (U+3400..U+3D2D) and none of the five private-use
// characters whose codes read as syllables (U+F759..U+F75D).
bool survives_round_trip(uint16_t u) {
    return u != 0xFEFF && u != 0x0E && u != 0x0F && u != 0x1B && !(u >= 0x3400 && u <= 0x3D2D) &&
           !(u >= 0xF759 && u <= 0xF75D);
}

// The writer passes every code point below 0x80 through as its byte, these three too: text that
// holds them is no well-formed ISO-2022-KR stream, by design.
bool holds_shift_or_escape(std::string_view text) {
    for (uint16_t u : code_units(text))
        if (u == 0x0E || u == 0x0F || u == 0x1B) return true;
    return false;
}

void check_output(uint32_t flags, std::string_view text, const stream_result& whole) {
    const std::string stream = whole.output + whole.ending;
    if (ucs2_source) {
        if (holds_shift_or_escape(text)) return;
        check_iso2022kr_stream(stream);
        // Whatever the policies made of the text, it is ISO-2022-KR that reads without trouble.
        const stream_result back = convert_fresh(backward(), 0, stream);
        FUZZ_CHECK(back.how == stop::end && back.non_identical == 0,
                   "output %s reads back with %s at %zu", hex(stream).c_str(),
                   stop_name(back.how), back.stopped_at);
        // Text that converted completely and identically comes back as it was.
        if (whole.how != stop::end || whole.non_identical != 0 || (flags & illegal_policy_bits))
            return;
        std::string expected;
        for (uint16_t u : code_units(text)) {
            if (!survives_round_trip(u)) return;
            expected += static_cast<char>(u & 0xFF);
            expected += static_cast<char>(u >> 8);
        }
        FUZZ_CHECK(back.output == expected, "round trip of %s gave %s", hex(text).c_str(),
                   hex(back.output).c_str());
    } else {
        // UCS-2LE is checked unit by unit; any other target is held by the way back, whose
        // reader takes nothing ill-formed without an error.
        if (ucs2_target) check_ucs2_stream(stream);
        // The characters read are all in the repertoire: written again and read again, they
        // are the same characters.
        const stream_result there = convert_fresh(backward(), 0, stream);
        FUZZ_CHECK(there.how == stop::end && there.non_identical == 0,
                   "characters %s do not convert back: %s at %zu, %zu non-identical",
                   hex(stream).c_str(), stop_name(there.how), there.stopped_at,
                   there.non_identical);
        const std::string iso = there.output + there.ending;
        check_iso2022kr_stream(iso);
        const stream_result again = convert_fresh(forward(), 0, iso);
        FUZZ_CHECK(again.how == stop::end && again.output == stream,
                   "characters %s written as %s read back as %s", hex(stream).c_str(),
                   hex(iso).c_str(), hex(again.output).c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    byte_reader reader(data, size);
    const uint32_t flags = reader.u16();
    const std::string_view schedule_bytes = reader.take(reader.byte() % 32);
    const std::string_view text = reader.rest();
    const module& m = forward();

    for (const std::string& kernel : m.kernels()) {
        if (!m.use_kernel(kernel)) continue;
        const std::string context = "kernel " + kernel + " flags " + std::to_string(flags) +
                                    " schedule " + hex(schedule_bytes) + " text " + hex(text);
        const stream_result whole =
            check_calls_against_one_call(m, flags, schedule_bytes, text, state_of, context);

        // Restored bytes go to the output as they are: only text without them must be well
        // formed.
        if (!(flags & restoration_bits)) check_output(flags, text, whole);
    }
    return 0;
}

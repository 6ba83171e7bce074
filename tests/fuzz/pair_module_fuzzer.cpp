// SPDX-License-Identifier: LGPL-2.1-or-later
// Conversion to ISO-2022-KR through the module of a source codec, built once per codec:
// ICV_FUZZ_FROM is the codec, ICV_FUZZ_PARTNER_STATE what private data it has
// (icv_test::partner_state), compared with its snapshot.
//
// The fuzzer's bytes are those of convert_fuzzer.cpp: the flags word (2 bytes), the length of
// the schedule (1 byte, mod 32), the schedule, then the text.
//
// All of it is done once with every run kernel this CPU runs (a fast path may read and write
// with a kernel's code).
// Every call passes the checks of checked_call and is made again on a twin descriptor through
// _generic_iconv, which must do the same and leave the same state: the pair's fast path, when it
// has one, against the per-character loop. Under any flags, restoration included, the chunked
// conversion must equal one call over the whole text; without the restoration bits, which let
// raw bytes through, the output must be ISO-2022-KR as the writer promises it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "tests/support/visible_state.h"

namespace {

using namespace icv_fuzz;

constexpr uint32_t restoration_bits = 0x0400 | 0x2000;

const module& pair_module() { return module_of(ICV_FUZZ_FROM, "ISO2022-KR"); }

std::string state_of(void* cd) {
    return icv_test::visible_state(static_cast<const iconv_state*>(cd), true,
                                   icv_test::partner_state::ICV_FUZZ_PARTNER_STATE);
}

// The writer passes every character below 0x80 through as its byte, shifts and escape too:
// text that holds those bytes is no well-formed ISO-2022-KR stream, by design. (In every
// source these three are single bytes of their own or the low byte of a 16-bit unit.)
bool may_hold_shift_or_escape(std::string_view text) {
    for (char c : text)
        if (c == 0x0E || c == 0x0F || c == 0x1B) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    byte_reader reader(data, size);
    const uint32_t flags = reader.u16();
    const std::string_view schedule_bytes = reader.take(reader.byte() % 32);
    const std::string_view text = reader.rest();
    const module& m = pair_module();

    for (const std::string& kernel : m.kernels()) {
        if (!m.use_kernel(kernel)) continue;
        const stream_result whole = convert_fresh(m, flags, text);
        schedule plan(schedule_bytes);
        descriptor fast(m, flags);
        descriptor general(m, flags);
        const stream_result chunked = drive(fast_entry(m), fast.cd(), text, plan,
                                            general_entry(m), general.cd(), nullptr, state_of);

        const std::string context = "kernel " + kernel + " flags " +
                                    std::to_string(flags) + " schedule " + hex(schedule_bytes) +
                                    " text " + hex(text);
        check_same_as_one_call(chunked, whole, context);
        // Restored bytes go to the output as they are.
        if (!(flags & restoration_bits) && !may_hold_shift_or_escape(text))
            check_iso2022kr_stream(whole.output + whole.ending);
    }
    return 0;
}

// SPDX-License-Identifier: LGPL-2.1-or-later
// Conversion through the module of any pair of the registry, the pair taken from the input: its
// first two bytes name the source and the target codec (each modulo the number of codecs, in the
// registry's order), the third the run kernel (modulo the module's kernels; one this CPU does
// not run leaves the kernel in use as it is). Then the bytes of convert_fuzzer.cpp: the flags
// word (2 bytes), the length of the schedule (1 byte, mod 32), the schedule, the text. The
// pairs with a fast path of their own have fuzzers of their own besides, which convert each
// input with every kernel.
//
// Every call passes the checks of checked_call and is made again on a twin descriptor through
// _generic_iconv, which must do the same and leave the same state: the pair's fast path or the
// block path against the per-character loop. The chunked conversion is made again with
// interludes between the calls (flushes with little room, flag changes); while every flush in
// between failed and no flag changed, it gives what it gave without them. Under any flags,
// restoration included, the chunked conversion equals one call over the whole text. Without
// the restoration bits, which let raw bytes through: ISO-2022-KR written is as the writer
// promises it, and the characters of ISO-2022-KR written in any codec convert back and read
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "tests/support/visible_state.h"

namespace {

using namespace icv_fuzz;
using icv_test::partner_state;

constexpr uint32_t restoration_bits = 0x0400 | 0x2000;

struct codec {
    std::string_view canonical;
    partner_state private_data;
};

constexpr codec codecs[] = {
#define ICV_CODEC(canonical, prefix, header, code_unit, max_bytes, characters, private_data, ...) \
    {canonical, partner_state::private_data},
#define ICV_TABLE(...)
#include "encodings/codecs.def"
#undef ICV_TABLE
#undef ICV_CODEC
};

// The pair of the input at hand, for state_of, which drive() calls through a plain pointer.
const codec* from_codec = nullptr;
const codec* to_codec = nullptr;

std::string state_of(void* cd) {
    return icv_test::visible_state(static_cast<const iconv_state*>(cd), from_codec->private_data,
                                   to_codec->private_data);
}

// The writer passes every character below 0x80 through as its byte, shifts and escape too:
// text that holds those bytes is no well-formed ISO-2022-KR stream, by design. (In every
// source these three are single bytes of their own or the low byte of a 16-bit unit.)
bool may_hold_shift_or_escape(std::string_view text) {
    for (char c : text)
        if (c == 0x0E || c == 0x0F || c == 0x1B) return true;
    return false;
}

void check_output(std::string_view text, const stream_result& whole) {
    const std::string stream = whole.output + whole.ending;
    if (to_codec->canonical == "ISO2022-KR" && !may_hold_shift_or_escape(text))
        check_iso2022kr_stream(stream);
    if (from_codec->canonical != "ISO2022-KR" || to_codec->canonical == "ISO2022-KR") return;
    // Characters of ISO-2022-KR (or the replacements for those the target lacks, which
    // ISO-2022-KR has too): written back and read again, they are the same bytes.
    const module& back = module_of(to_codec->canonical, from_codec->canonical);
    const stream_result there = convert_fresh(back, 0, stream);
    FUZZ_CHECK(there.how == stop::end && there.non_identical == 0,
               "characters %s do not convert back: %s at %zu, %zu non-identical",
               hex(stream).c_str(), stop_name(there.how), there.stopped_at, there.non_identical);
    const std::string iso = there.output + there.ending;
    check_iso2022kr_stream(iso);
    const module& forth = module_of(from_codec->canonical, to_codec->canonical);
    const stream_result again = convert_fresh(forth, 0, iso);
    FUZZ_CHECK(again.how == stop::end && again.output + again.ending == stream,
               "characters %s written as %s read back as %s", hex(stream).c_str(),
               hex(iso).c_str(), hex(again.output + again.ending).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    byte_reader reader(data, size);
    from_codec = &codecs[reader.byte() % std::size(codecs)];
    to_codec = &codecs[reader.byte() % std::size(codecs)];
    const module& m = module_of(from_codec->canonical, to_codec->canonical);
    const std::vector<std::string> kernels = m.kernels();
    m.use_kernel(kernels[reader.byte() % kernels.size()]);
    const uint32_t flags = reader.u16();
    const std::string_view schedule_bytes = reader.take(reader.byte() % 32);
    const std::string_view text = reader.rest();

    const std::string context = std::string(from_codec->canonical) + " to " +
                                std::string(to_codec->canonical) + " flags " +
                                std::to_string(flags) + " schedule " + hex(schedule_bytes) +
                                " text " + hex(text);
    const stream_result whole =
        check_calls_against_one_call(m, flags, schedule_bytes, text, state_of, context);
    if (!(flags & restoration_bits)) check_output(text, whole);
    return 0;
}

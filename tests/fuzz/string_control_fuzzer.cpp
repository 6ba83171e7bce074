// SPDX-License-Identifier: LGPL-2.1-or-later
// The one-shot entry _icv_iconvstr and the control entry _icv_iconvctl, with arbitrary
// arguments behind valid pointers, on either module.
//
// The fuzzer's bytes: a selector (module, which tests to run), the attribute word (4 bytes),
// the destination size (2 bytes), a script of control requests and conversion steps (its
// length in 1 byte, then the steps), then the source text.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"

namespace {

using namespace icv_fuzz;

// The flag bits the requests know, as the module's header defines them.
constexpr uint32_t discard_bits = 0x0100 | 0x0800;
constexpr uint32_t transliterate_bit = 0x4000;

struct string_outcome {
    size_t result;
    int error;
    size_t src_left;
    size_t dst_left;
    std::string output;
};

// One _icv_iconvstr call over an exactly sized copy of the source and a destination of
// `room` bytes followed by guard bytes.
string_outcome one_shot(const module& m, std::string_view src, size_t room, int attr) {
    char* src_block = static_cast<char*>(std::malloc(src.empty() ? 1 : src.size()));
    if (!src.empty()) std::memcpy(src_block, src.data(), src.size());
    unsigned char* dst_block = static_cast<unsigned char*>(std::malloc(room + guard_size));
    std::memset(dst_block + room, guard_byte, guard_size);

    string_outcome o;
    o.src_left = src.size();
    o.dst_left = room;
    errno = EDOM;
    o.result = m.iconvstr(src_block, &o.src_left, reinterpret_cast<char*>(dst_block), &o.dst_left,
                          attr);
    o.error = errno;
    for (size_t i = 0; i < guard_size; ++i)
        FUZZ_CHECK(dst_block[room + i] == guard_byte, "one-shot: byte %zu after %zu written", i,
                   room);
    FUZZ_CHECK(o.src_left <= src.size(), "one-shot: source count grew to %zu", o.src_left);
    FUZZ_CHECK(o.dst_left <= room, "one-shot: room grew from %zu to %zu", room, o.dst_left);
    FUZZ_CHECK(std::memcmp(src_block, src.data(), src.size()) == 0, "one-shot: source changed");
    if (o.result == failed)
        FUZZ_CHECK(o.error == E2BIG || o.error == EINVAL || o.error == EILSEQ,
                   "one-shot failed with errno %d", o.error);
    else
        FUZZ_CHECK(o.error == 0, "one-shot succeeded (%zu) with errno %d", o.result, o.error);
    o.output.assign(reinterpret_cast<char*>(dst_block), room - o.dst_left);
    std::free(src_block);
    std::free(dst_block);
    return o;
}

bool same(const string_outcome& a, const string_outcome& b) {
    return a.result == b.result && a.error == b.error && a.src_left == b.src_left &&
           a.dst_left == b.dst_left && a.output == b.output;
}

void check_one_shot(const module& m, std::string_view src, size_t room, int attr) {
    const string_outcome small = one_shot(m, src, room, attr);
    FUZZ_CHECK(same(small, one_shot(m, src, room, attr)), "one-shot is not deterministic");

    // With room for everything: the bytes of any smaller room are a beginning of these, and
    // a call that succeeded in less room did the very same.
    const size_t ample = 256 * src.size() + 4096;
    const string_outcome full = one_shot(m, src, ample, attr);
    FUZZ_CHECK(!(full.result == failed && full.error == E2BIG), "one-shot E2BIG with %zu bytes",
               ample);
    FUZZ_CHECK(full.output.compare(0, small.output.size(), small.output) == 0,
               "one-shot with %zu bytes wrote %s, with ample room %s", room,
               hex(small.output).c_str(), hex(full.output).c_str());
    if (small.result != failed)
        FUZZ_CHECK(small.output == full.output && small.result == full.result &&
                       small.src_left == full.src_left,
                   "one-shot with %zu bytes of room succeeded differently", room);

    // A string without NUL bytes and without a cut-off end converts as a descriptor with the
    // same attributes converts it, closing shift sequence included.
    if (src.find('\0') != std::string_view::npos) return;
    descriptor d(m, static_cast<uint32_t>(attr) & 0x0003);
    const stream_result stream = convert_whole(m, d.cd(), src);
    if (stream.how == stop::incomplete) return;
    FUZZ_CHECK(full.output == stream.output + stream.ending,
               "one-shot wrote %s, a descriptor %s", hex(full.output).c_str(),
               hex(stream.output + stream.ending).c_str());
    FUZZ_CHECK(full.src_left == src.size() - stream.stopped_at,
               "one-shot left %zu bytes, a descriptor stopped at %zu of %zu", full.src_left,
               stream.stopped_at, src.size());
    FUZZ_CHECK((full.result == failed) == (stream.how == stop::illegal),
               "one-shot result %zd, a descriptor stopped with %s",
               static_cast<ssize_t>(full.result), stop_name(stream.how));
    if (stream.how == stop::end) FUZZ_CHECK(full.result == stream.non_identical,
                                            "one-shot counted %zu, a descriptor %zu",
                                            full.result, stream.non_identical);
}

void check_argument_errors(const module& m) {
    size_t len = 1;
    char c = 'A';
    errno = 0;
    FUZZ_CHECK(m.iconvstr(&c, nullptr, &c, &len, 0) == failed && errno == EINVAL,
               "one-shot without a source count");
    errno = 0;
    FUZZ_CHECK(m.iconvstr(&c, &len, &c, nullptr, 0) == failed && errno == EINVAL,
               "one-shot without a destination count");
    len = 1;
    errno = 0;
    FUZZ_CHECK(m.iconvctl(nullptr, 1, reinterpret_cast<int*>(&len)) == -1 && errno == EBADF,
               "control request on a null descriptor");
}

// A script of control requests and conversion steps on one descriptor, checked against a
// model of the flags word.
void run_control_script(const module& m, uint32_t attr, byte_reader& script,
                        std::string_view text) {
    descriptor d(m, attr);
    uint32_t model = attr;
    size_t pos = 0;
    for (int step = 0; step < 64; ++step) {
        const uint8_t op = script.byte();
        if (op == 0) break;
        if (op >= 0xF0) {
            // A conversion step over the next piece of text, or the end of the stream.
            const size_t room = script.byte() % 64;
            if (op == 0xFF || pos >= text.size()) {
                checked_call(fast_entry(m), d.cd(), nullptr, room);
                continue;
            }
            const std::string_view piece = text.substr(pos, 1 + script.byte() % 32);
            const call_outcome c = checked_call(fast_entry(m), d.cd(), &piece, room);
            pos += c.consumed;
            if (c.result == failed && c.error == EILSEQ) ++pos;  // step over it
            continue;
        }
        int request = op % 10;  // 0 and 9 are unknown, 1..8 the requests
        if (op >= 0xE0) request = static_cast<int>(script.u32());  // anything at all
        const int value = static_cast<int>(script.u32());
        int arg = value;
        const uint32_t before = model;
        errno = EDOM;
        const int ret = m.iconvctl(d.cd(), request, &arg);
        const int error = errno;
        switch (request) {
            case 1:
                FUZZ_CHECK(ret == 0 && static_cast<uint32_t>(arg) == model,
                           "behaviour %08X, expected %08X", static_cast<uint32_t>(arg), model);
                break;
            case 2:
                FUZZ_CHECK(ret == 0 && arg == ((model & discard_bits) != 0 ? 1 : 0),
                           "discard query gave %d for %08X", arg, model);
                break;
            case 3:
                FUZZ_CHECK(ret == 0 && arg == ((model & transliterate_bit) != 0 ? 1 : 0),
                           "transliteration query gave %d for %08X", arg, model);
                break;
            case 4:
                model = static_cast<uint32_t>(value);
                break;
            case 5:
                model = value != 0 ? (model | discard_bits) : (model & ~discard_bits);
                break;
            case 6:
                model = value != 0 ? (model | transliterate_bit) : (model & ~transliterate_bit);
                break;
            case 7:
                FUZZ_CHECK(ret == 0 && arg == 0, "reserved query gave %d", arg);
                break;
            case 8:  // a new input: the flags stay, the argument is not read
                FUZZ_CHECK(ret == 0 && arg == value, "new input returned %d", ret);
                break;
            default:
                FUZZ_CHECK(ret == -1 && error == ENOTSUP && arg == value,
                           "unknown request %d returned %d, errno %d", request, ret, error);
                break;
        }
        if (request >= 4 && request <= 6)
            FUZZ_CHECK(ret == 0 && arg == value, "setting %d returned %d and changed its argument",
                       request, ret);
        if (request < 1 || request > 8)
            FUZZ_CHECK(model == before, "model changed by an unknown request");
        int now = 0;
        FUZZ_CHECK(m.iconvctl(d.cd(), 1, &now) == 0 && static_cast<uint32_t>(now) == model,
                   "after request %d the behaviour is %08X, expected %08X", request,
                   static_cast<uint32_t>(now), model);
        FUZZ_CHECK(m.iconvctl(d.cd(), request, nullptr) == -1 && errno == EINVAL,
                   "request %d with a null argument", request);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    byte_reader reader(data, size);
    const uint8_t selector = reader.byte();
    const int attr = static_cast<int>(reader.u32());
    const size_t room = reader.u16() % 2048;
    const std::string_view script_bytes = reader.take(reader.byte());
    const std::string_view text = reader.rest();
    const module& m = (selector & 1) ? iso2022kr_to_ucs2le() : ucs2le_to_iso2022kr();

    check_argument_errors(m);
    if (!(selector & 2)) check_one_shot(m, text, room, attr);
    if (!(selector & 4)) {
        byte_reader script(reinterpret_cast<const uint8_t*>(script_bytes.data()),
                           script_bytes.size());
        run_control_script(m, static_cast<uint32_t>(attr), script, text);
    }
    return 0;
}

// SPDX-License-Identifier: LGPL-2.1-or-later
// What the fuzzers share: the modules loaded with dlopen as the framework loads them, a reader
// over the fuzzer's bytes, and a caller that drives a descriptor the way a correct iconv caller
// does while checking, after every call, what any call must satisfy. A violated invariant prints
// what was seen and aborts, so libFuzzer keeps the input as a crash.
#ifndef ICV_TESTS_FUZZ_FUZZ_SUPPORT_H
#define ICV_TESTS_FUZZ_FUZZ_SUPPORT_H

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generic_iconv/generic_iconv.h"
#include "module_interface/icv_module.h"
#include "module_interface/loaded_module.h"
#include "tests/support/build_paths.h"

namespace icv_fuzz {

[[noreturn]] inline void violation(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::fputs("invariant violated: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(condition, ...) \
    ((condition) ? static_cast<void>(0) : ::icv_fuzz::violation(__VA_ARGS__))

inline constexpr size_t failed = static_cast<size_t>(-1);
inline void* const failed_open = reinterpret_cast<void*>(-1);

inline std::string hex(std::string_view data, size_t limit = 96) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < data.size() && i < limit; ++i) {
        std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X",
                      static_cast<unsigned char>(data[i]));
        out += buf;
    }
    if (data.size() > limit) out += " ...";
    return out;
}

// Shared objects with coverage counters must stay mapped while libFuzzer runs: one that a
// descriptor loads and unloads again (the transliteration library) is held loaded from the
// start. Replay builds hold nothing, so that unloading is exercised as it happens in use.
inline void keep_loaded(const char* path) {
#ifdef ICV_FUZZ_WITH_LIBFUZZER
    if (dlopen(path, RTLD_NOW | RTLD_NODELETE) == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        std::exit(2);
    }
#else
    (void)path;
#endif
}

// One module and its entry points, loaded once per process and never unloaded: the copy of a
// pair built against this build's transliteration library, with kernel selection
// (build/variants/with_translit).
struct module {
    icv_loaded_module loaded;
    icv_module_open_fn open = nullptr;
    icv_module_open_attr_fn open_attr = nullptr;
    icv_module_iconv_fn iconv = nullptr;
    // The same conversion through the descriptors' slots; a descriptor is an iconv_state.
    icv_module_generic_iconv_fn generic_iconv = nullptr;
    icv_module_close_fn close = nullptr;
    icv_module_iconvctl_fn iconvctl = nullptr;
    icv_module_iconvstr_fn iconvstr = nullptr;

    explicit module(const std::string& path) : loaded(path) {
        if (!loaded.loaded()) {
            std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), loaded.error().c_str());
            std::exit(2);
        }
        loaded.keep();
        const icv_module_entries& entries = loaded.entries();
        open = require(entries.open, ICV_MODULE_OPEN_SYMBOL);
        open_attr = require(entries.open_attr, ICV_MODULE_OPEN_ATTR_SYMBOL);
        iconv = require(entries.iconv, ICV_MODULE_ICONV_SYMBOL);
        close = require(entries.close, ICV_MODULE_CLOSE_SYMBOL);
        iconvctl = require(entries.iconvctl, ICV_MODULE_ICONVCTL_SYMBOL);
        iconvstr = require(entries.iconvstr, ICV_MODULE_ICONVSTR_SYMBOL);
        generic_iconv = require(entries.generic_iconv, ICV_MODULE_GENERIC_ICONV_SYMBOL);
        if (!loaded.selects_kernels() || loaded.kernels().empty()) {
            std::fprintf(stderr, "%s: built without kernel selection\n", path.c_str());
            std::exit(2);
        }
    }

    // The run kernels the module has; each input is converted with every one this CPU runs.
    std::vector<std::string> kernels() const { return loaded.kernels(); }
    // Puts the named run kernel in use; false when this CPU cannot run it.
    bool use_kernel(const std::string& name) const {
        return loaded.select_kernel(name.c_str()) == 1;
    }

private:
    template <class F>
    static F require(F f, const char* name) {
        if (f == nullptr) {
            std::fprintf(stderr, "module lacks %s\n", name);
            std::exit(2);
        }
        return f;
    }
};

// The module of a pair, FROM%TO.
inline const module& module_of(std::string_view from, std::string_view to) {
    static std::map<std::string, std::unique_ptr<const module>> loaded;
    std::unique_ptr<const module>& m = loaded[icv_test::module_file(from, to)];
    if (m == nullptr) {
        // The library a descriptor loads and unloads again, held from before the first.
        keep_loaded(icv_test::translit_library_path().c_str());
        m = std::make_unique<const module>(
            icv_test::variant_path(icv_test::with_translit, from, to));
    }
    return *m;
}

inline const module& ucs2le_to_iso2022kr() { return module_of("UCS-2LE", "ISO2022-KR"); }
inline const module& iso2022kr_to_ucs2le() { return module_of("ISO2022-KR", "UCS-2LE"); }

// A conversion entry of a module: _icv_iconv, or _generic_iconv over the same descriptor.
struct entry_point {
    const module* m;
    bool generic;
    size_t operator()(void* cd, const char** in, size_t* in_left, char** out,
                      size_t* out_left) const {
        return generic ? m->generic_iconv(static_cast<iconv_state*>(cd), in, in_left, out, out_left)
                       : m->iconv(cd, in, in_left, out, out_left);
    }
};

inline entry_point fast_entry(const module& m) { return {&m, false}; }
inline entry_point general_entry(const module& m) { return {&m, true}; }

// Takes values off the front of the fuzzer's bytes; past the end everything reads as zero.
class byte_reader {
public:
    byte_reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    uint32_t u32() { return u16() | (static_cast<uint32_t>(u16()) << 16); }
    std::string_view take(size_t n) {
        n = std::min(n, size_ - pos_);
        std::string_view s(reinterpret_cast<const char*>(data_) + pos_, n);
        pos_ += n;
        return s;
    }
    std::string_view rest() { return take(size_ - pos_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A cycle over the schedule bytes: the split points and output rooms of successive calls.
class schedule {
public:
    explicit schedule(std::string_view bytes) : bytes_(bytes) {}
    bool empty() const { return bytes_.empty(); }
    uint8_t next() {
        if (bytes_.empty()) return 0xFF;
        const uint8_t b = static_cast<uint8_t>(bytes_[at_ % bytes_.size()]);
        ++at_;
        return b;
    }
    // Input bytes to present beyond what the previous call left: mostly small steps.
    size_t step() {
        if (bytes_.empty()) return SIZE_MAX / 2;
        const uint8_t b = next();
        return b < 160 ? b : static_cast<size_t>(b - 159) * 32;
    }
    // Output room of a call: every tiny size, then coarser ones.
    size_t room() {
        if (bytes_.empty()) return 1 << 20;
        const uint8_t b = next();
        return b < 48 ? b : static_cast<size_t>(b - 47) * 24;
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

inline constexpr size_t guard_size = 32;
inline constexpr unsigned char guard_byte = 0xA5;

// What one call did, after the checks every call must pass.
struct call_outcome {
    size_t result = 0;
    int error = 0;
    size_t consumed = 0;
    std::string output;
};

// One conversion call (`input` null: the end-of-stream call) over a copy of the input in a
// block of exactly its size, so that a read past *inbytesleft is an AddressSanitizer report,
// and with guard bytes behind the `room` bytes of output.
inline call_outcome checked_call(entry_point fn, void* cd, const std::string_view* input,
                                 size_t room) {
    const size_t in_size = input != nullptr ? input->size() : 0;
    char* in_block = static_cast<char*>(std::malloc(in_size == 0 ? 1 : in_size));
    if (input != nullptr && in_size != 0) std::memcpy(in_block, input->data(), in_size);
    unsigned char* out_block = static_cast<unsigned char*>(std::malloc(room + guard_size));
    std::memset(out_block + room, guard_byte, guard_size);

    const char* in = in_block;
    size_t in_left = in_size;
    char* out = reinterpret_cast<char*>(out_block);
    size_t out_left = room;
    errno = EDOM;
    call_outcome c;
    c.result = input != nullptr ? fn(cd, &in, &in_left, &out, &out_left)
                                : fn(cd, nullptr, nullptr, &out, &out_left);
    c.error = errno;

    for (size_t i = 0; i < guard_size; ++i)
        FUZZ_CHECK(out_block[room + i] == guard_byte, "byte %zu after %zu bytes of room written",
                   i, room);
    FUZZ_CHECK(out_left <= room, "room grew from %zu to %zu", room, out_left);
    const size_t written = room - out_left;
    FUZZ_CHECK(out == reinterpret_cast<char*>(out_block) + written,
               "output pointer moved %td, count says %zu", out - reinterpret_cast<char*>(out_block),
               written);
    c.output.assign(reinterpret_cast<char*>(out_block), written);
    if (input != nullptr) {
        FUZZ_CHECK(in_left <= in_size, "input count grew from %zu to %zu", in_size, in_left);
        c.consumed = in_size - in_left;
        FUZZ_CHECK(in == in_block + c.consumed, "input pointer moved %td, count says %zu",
                   in - in_block, c.consumed);
        if (c.result == failed) {
            FUZZ_CHECK(c.error == E2BIG || c.error == EINVAL || c.error == EILSEQ,
                       "failed with errno %d", c.error);
            FUZZ_CHECK(c.error == E2BIG || c.consumed < in_size,
                       "errno %d although all %zu bytes were consumed", c.error, in_size);
        } else {
            FUZZ_CHECK(c.error == 0, "succeeded (%zu) with errno %d", c.result, c.error);
            FUZZ_CHECK(c.consumed == in_size, "succeeded with %zu of %zu bytes consumed",
                       c.consumed, in_size);
            FUZZ_CHECK(c.result <= c.consumed, "%zu bytes non-identical of %zu consumed",
                       c.result, c.consumed);
        }
    } else if (c.result == failed) {
        FUZZ_CHECK(c.error == E2BIG, "end of stream failed with errno %d", c.error);
    } else {
        FUZZ_CHECK(c.result == 0, "end of stream returned %zu", c.result);
    }
    std::free(in_block);
    std::free(out_block);
    return c;
}

// How a conversion of a whole text ended.
enum class stop { end, illegal, incomplete };

inline const char* stop_name(stop s) {
    return s == stop::end ? "end" : s == stop::illegal ? "EILSEQ" : "EINVAL";
}

// What a caller may do between two conversion calls, one byte of its own schedule each: mostly
// nothing; a flush with at most two bytes of room, which fails when output is pending (and
// then must change nothing) and ends the stream when not; or new flags through _icv_iconvctl:
// the current ones without the restoration bits, or a value of `flag_values`.
struct interludes {
    static constexpr int get_behavior = 1;  // the control requests that read and set the flags
    static constexpr int set_behavior = 4;
    schedule events;
    std::string_view flag_values;  // two bytes per value
    bool stream_ended = false;     // a flush in between succeeded
    bool flags_changed = false;
};

struct stream_result {
    std::string output;         // before the end-of-stream call
    std::string ending;         // what the end-of-stream call wrote
    stop how = stop::end;
    size_t stopped_at = 0;      // input offset of the illegal or incomplete character
    size_t non_identical = 0;   // sum of the results
    bool every_call_succeeded = true;  // so that non_identical counts everything
    int calls = 0;
};

// Drives one descriptor over `text` as a correct caller does: presents input in steps taken
// from the schedule, drains on E2BIG and calls again, presents an incomplete tail again with
// more input, stops at the first EILSEQ or at EINVAL at the true end, then ends the stream,
// repeating that call while it reports E2BIG. When `twin` is given, every call is repeated on
// it through `twin_fn` and must do exactly the same, and leave the same state as `state_of`
// tells it when given. With `between`, its interludes come before the conversion calls, on
// both descriptors.
inline stream_result drive(entry_point fn, void* cd, std::string_view text, schedule& plan,
                           entry_point twin_fn = {}, void* twin = nullptr,
                           interludes* between = nullptr,
                           std::string (*state_of)(void* cd) = nullptr) {
    stream_result r;
    size_t pos = 0;
    size_t presented = 0;
    size_t room_floor = 0;  // raised while calls make no progress
    const auto call = [&](const std::string_view* piece, size_t room) {
        const call_outcome c = checked_call(fn, cd, piece, room);
        if (twin != nullptr) {
            const call_outcome t = checked_call(twin_fn, twin, piece, room);
            FUZZ_CHECK(c.output == t.output && c.result == t.result && c.error == t.error &&
                           c.consumed == t.consumed,
                       "call %d at %zu (%s, room %zu) differs between the entry points:\n"
                       "  _icv_iconv:     result %zd errno %d consumed %zu output %s\n"
                       "  _generic_iconv: result %zd errno %d consumed %zu output %s",
                       r.calls, pos, piece != nullptr ? "input" : "end", room,
                       static_cast<ssize_t>(c.result), c.error, c.consumed, hex(c.output).c_str(),
                       static_cast<ssize_t>(t.result), t.error, t.consumed,
                       hex(t.output).c_str());
            const std::string a = state_of != nullptr ? state_of(cd) : std::string();
            const std::string b = state_of != nullptr ? state_of(twin) : std::string();
            FUZZ_CHECK(a == b, "call %d at %zu (%s, room %zu) leaves different states:\n"
                       "  _icv_iconv:     %s\n  _generic_iconv: %s",
                       r.calls, pos, piece != nullptr ? "input" : "end", room, hex(a).c_str(),
                       hex(b).c_str());
        }
        ++r.calls;
        return c;
    };
    const auto interlude = [&]() {
        const uint8_t b = between->events.next();
        if (b % 16 < 2) {
            const call_outcome c = call(nullptr, (b >> 4) % 3);
            r.output += c.output;
            if (c.result != failed) between->stream_ended = true;
        } else if (b % 16 == 2) {
            int flags = 0;
            fn.m->iconvctl(cd, interludes::get_behavior, &flags);
            const size_t values = between->flag_values.size() / 2;
            if ((b >> 4) % 2 == 0 || values == 0) {
                flags &= ~static_cast<int>(CONV_ILLEGAL_RESTORE_HEX | CONV_NON_ID_RESTORE_HEX);
            } else {
                const size_t at = 2 * ((b >> 5) % values);
                flags = static_cast<uint8_t>(between->flag_values[at]) |
                        (static_cast<uint8_t>(between->flag_values[at + 1]) << 8);
            }
            FUZZ_CHECK(fn.m->iconvctl(cd, interludes::set_behavior, &flags) == 0, "flags not set");
            if (twin != nullptr)
                FUZZ_CHECK(twin_fn.m->iconvctl(twin, interludes::set_behavior, &flags) == 0,
                           "flags not set on the twin");
            between->flags_changed = true;
        }
    };

    // Bounded: each call consumes input, writes output or raises the room floor.
    const int call_limit = static_cast<int>(32 * text.size()) + 256;
    for (int conversions = 0; pos < text.size(); ++conversions) {
        FUZZ_CHECK(conversions < call_limit, "no progress after %d calls at %zu of %zu",
                   conversions, pos, text.size());
        if (between != nullptr) interlude();
        const size_t step = plan.step();
        presented = std::max(presented, pos + 1 + std::min(step, text.size()));
        presented = std::min(presented, text.size());
        const std::string_view piece = text.substr(pos, presented - pos);
        const size_t room = std::max(plan.room(), room_floor);
        const call_outcome c = call(&piece, room);
        r.output += c.output;
        pos += c.consumed;
        if (c.result != failed) {
            r.non_identical += c.result;
            room_floor = 0;
            continue;
        }
        r.every_call_succeeded = false;
        if (c.error == EILSEQ) {
            r.how = stop::illegal;
            break;
        }
        if (c.error == EINVAL) {
            if (presented == text.size()) {
                r.how = stop::incomplete;
                break;
            }
            presented = std::min(text.size(), presented + 1 + plan.step() % 64);
            continue;
        }
        // E2BIG: what was written is drained; with no progress at all, more room next time.
        if (c.consumed == 0 && c.output.empty()) {
            room_floor = std::max<size_t>(2 * room_floor, 8);
            FUZZ_CHECK(room_floor <= (1 << 16), "E2BIG with %zu bytes of room and nothing done",
                       room);
        } else {
            room_floor = 0;
        }
    }
    r.stopped_at = pos;

    room_floor = 0;
    for (int attempt = 0;; ++attempt) {
        FUZZ_CHECK(attempt < 64, "end of stream still E2BIG after %d calls", attempt);
        const size_t room = std::max(plan.room() % 16, room_floor);
        const call_outcome c = call(nullptr, room);
        r.ending += c.output;
        if (c.result != failed) break;
        if (c.output.empty()) room_floor = std::max<size_t>(2 * room_floor, 1);
    }
    return r;
}

// The same text in one call with room for any expansion, then the end of the stream.
inline stream_result convert_whole(const module& m, void* cd, std::string_view text) {
    stream_result r;
    const size_t ample = 256 * text.size() + 4096;
    const call_outcome c = checked_call(fast_entry(m), cd, &text, ample);
    FUZZ_CHECK(c.result != failed || c.error != E2BIG, "E2BIG with %zu bytes of room for %zu",
               ample, text.size());
    r.output = c.output;
    r.stopped_at = c.consumed;
    r.calls = 1;
    if (c.result == failed) {
        r.every_call_succeeded = false;
        r.how = c.error == EILSEQ ? stop::illegal : stop::incomplete;
    } else {
        r.non_identical = c.result;
    }
    const call_outcome e = checked_call(fast_entry(m), cd, nullptr, ample);
    FUZZ_CHECK(e.result == 0, "end of stream failed with %zu bytes of room", ample);
    r.ending = e.output;
    return r;
}

// A descriptor for the length of a scope.
class descriptor {
public:
    descriptor(const module& m, uint32_t flags)
        : m_(m), cd_(m.open_attr(static_cast<int>(flags), nullptr)) {
        FUZZ_CHECK(cd_ != failed_open && cd_ != nullptr, "open failed: errno %d", errno);
    }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() { m_.close(cd_); }
    void* cd() const { return cd_; }

private:
    const module& m_;
    void* cd_;
};

// `text` under `flags` in one call on a fresh descriptor of `m`.
inline stream_result convert_fresh(const module& m, uint32_t flags, std::string_view text) {
    descriptor d(m, flags);
    return convert_whole(m, d.cd(), text);
}

// A conversion in several calls ends as the same text in one call ends, with the same output
// and, where no call failed, the same count of non-identical conversions.
inline void check_same_as_one_call(const stream_result& chunked, const stream_result& whole,
                                   const std::string& context) {
    FUZZ_CHECK(chunked.how == whole.how && chunked.stopped_at == whole.stopped_at,
               "%s: chunked calls end with %s at %zu, one call with %s at %zu", context.c_str(),
               stop_name(chunked.how), chunked.stopped_at, stop_name(whole.how),
               whole.stopped_at);
    FUZZ_CHECK(chunked.output == whole.output,
               "%s: chunked calls wrote\n  %s\none call wrote\n  %s", context.c_str(),
               hex(chunked.output, 400).c_str(), hex(whole.output, 400).c_str());
    FUZZ_CHECK(chunked.ending == whole.ending, "%s: ends the stream with %s instead of %s",
               context.c_str(), hex(chunked.ending).c_str(), hex(whole.ending).c_str());
    if (chunked.every_call_succeeded && whole.every_call_succeeded)
        FUZZ_CHECK(chunked.non_identical == whole.non_identical,
                   "%s: %zu bytes non-identical in chunks, %zu in one call", context.c_str(),
                   chunked.non_identical, whole.non_identical);
}

// What the conversion fuzzers hold a module to for `text` under `flags`: the calls
// `schedule_bytes` plans, each made again on a twin through _generic_iconv (drive compares the
// twins call by call, their states through `state_of`), end as one call over the whole text
// ends, with the same output; made again with interludes between them (the schedule read
// backwards), they give the same while every flush in between failed and no flag changed.
// `context` begins the messages. Returns the one call's result.
inline stream_result check_calls_against_one_call(const module& m, uint32_t flags,
                                                   std::string_view schedule_bytes,
                                                   std::string_view text,
                                                   std::string (*state_of)(void* cd),
                                                   const std::string& context) {
    const stream_result whole = convert_fresh(m, flags, text);
    schedule plan(schedule_bytes);
    descriptor fast(m, flags);
    descriptor general(m, flags);
    const stream_result chunked = drive(fast_entry(m), fast.cd(), text, plan, general_entry(m),
                                        general.cd(), nullptr, state_of);

    const std::string events(schedule_bytes.rbegin(), schedule_bytes.rend());
    interludes between{schedule(events), schedule_bytes};
    schedule same_plan(schedule_bytes);
    descriptor fast_between(m, flags);
    descriptor general_between(m, flags);
    const stream_result interleaved = drive(fast_entry(m), fast_between.cd(), text, same_plan,
                                            general_entry(m), general_between.cd(), &between,
                                            state_of);
    if (!between.stream_ended && !between.flags_changed) {
        FUZZ_CHECK(interleaved.output == chunked.output && interleaved.ending == chunked.ending &&
                       interleaved.how == chunked.how &&
                       interleaved.stopped_at == chunked.stopped_at &&
                       interleaved.non_identical == chunked.non_identical,
                   "%s: failed flushes between the calls changed the conversion:\n  %s (%s at "
                   "%zu)\nwithout them\n  %s (%s at %zu)",
                   context.c_str(), hex(interleaved.output + interleaved.ending, 400).c_str(),
                   stop_name(interleaved.how), interleaved.stopped_at,
                   hex(chunked.output + chunked.ending, 400).c_str(), stop_name(chunked.how),
                   chunked.stopped_at);
    }
    check_same_as_one_call(chunked, whole, context);
    return whole;
}

// UCS-2LE code units of a text of even length.
inline std::vector<uint16_t> code_units(std::string_view text) {
    std::vector<uint16_t> units;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        units.push_back(static_cast<uint16_t>(static_cast<unsigned char>(text[i]) |
                                              (static_cast<unsigned char>(text[i + 1]) << 8)));
    return units;
}

// Checks that `stream` is ISO-2022-KR as the writer promises it: 7-bit bytes only; at most one
// designator, before the first shift-out; two-byte codes 0x21..0x7E only while shifted out; a
// line end never while shifted out; and, once the stream has ended, shifted in.
inline void check_iso2022kr_stream(std::string_view stream) {
    static constexpr std::string_view designator("\x1B\x24\x29\x43", 4);
    bool designated = false;
    bool shifted_out = false;
    for (size_t i = 0; i < stream.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(stream[i]);
        FUZZ_CHECK(b < 0x80, "8-bit byte %02X at %zu of %s", b, i, hex(stream).c_str());
        if (b == 0x1B) {
            FUZZ_CHECK(stream.substr(i, 4) == designator && !designated,
                       "escape at %zu of %s is not the one designator", i, hex(stream).c_str());
            designated = true;
            i += 3;
        } else if (b == 0x0E) {
            FUZZ_CHECK(designated && !shifted_out, "shift-out at %zu of %s", i,
                       hex(stream).c_str());
            shifted_out = true;
        } else if (b == 0x0F) {
            FUZZ_CHECK(shifted_out, "needless shift-in at %zu of %s", i, hex(stream).c_str());
            shifted_out = false;
        } else if (shifted_out) {
            const unsigned char t = i + 1 < stream.size() ? stream[i + 1] : 0;
            FUZZ_CHECK(b >= 0x21 && b <= 0x7E && t >= 0x21 && t <= 0x7E,
                       "bytes %02X %02X at %zu of %s are no two-byte code", b, t, i,
                       hex(stream).c_str());
            ++i;
        }
    }
    FUZZ_CHECK(!shifted_out, "stream %s ends shifted out", hex(stream).c_str());
}

}  // namespace icv_fuzz

#endif  // ICV_TESTS_FUZZ_FUZZ_SUPPORT_H

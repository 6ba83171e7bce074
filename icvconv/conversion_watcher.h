// SPDX-License-Identifier: LGPL-2.1-or-later
// What watches the stream converter's calls (stream_converter.h) and the jobs done beside
// them: the probe of --unmappable=stop (loss_probe.h), the character count of the warning
// (character_counter.h) and the report (report_watcher.h). The converter runs the plain
// loop, read, size a call, call, write out; every watcher hears of each block and each call,
// and may shorten the next call, end the conversion, or get past illegal input on its own.
// Each hook does nothing unless a watcher needs it.
#ifndef ICV_ICVCONV_CONVERSION_WATCHER_H
#define ICV_ICVCONV_CONVERSION_WATCHER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "conversion_outcome.h"

namespace icvconv {

class stream_converter;

inline constexpr std::size_t failed_call = static_cast<std::size_t>(-1);

// The input block the converter goes through.
struct input_block {
    char* bytes = nullptr;        // the input from `offset` on
    std::size_t available = 0;    // bytes read
    std::uint64_t offset = 0;     // where bytes[0] stands in the current input
    bool at_end = false;          // the input ends after them
    std::string_view stream_start;  // the stream's first whole characters, when known
    bool begins_stream = false;     // the block is the stream's first
};

// One conversion call on the converter's descriptor.
struct conversion_call {
    std::size_t start = 0;    // in the block: where its input began
    std::size_t offered = 0;  // the input it was given
    std::size_t taken = 0;    // what it consumed
    std::size_t result = 0;   // icv()'s result: the bytes converted non-identically, or
    int error = 0;            // failed_call with this errno value
    std::string_view output;  // what it wrote
    // What a second descriptor reads before converting this call's input again on its own
    // (read_stream_start): the stream's first characters, or nothing at the stream's start.
    std::string_view stream_start;

    bool failed() const { return result == failed_call; }
};

class conversion_watcher {
public:
    virtual ~conversion_watcher() = default;

    // A new input begins, a stream of its own on the same output (ICV_NEW_INPUT): a watcher
    // with a descriptor that reads along starts it afresh too.
    virtual void input_begins() {}

    // A block begins; the calls on it follow.
    virtual void block_begins(const input_block&) {}

    // The input of the call at `position`: `offered` as the converter sized it, which a
    // watcher may shorten; at most `remaining`.
    virtual std::size_t call_size(std::size_t /*position*/, std::size_t /*remaining*/,
                                  std::size_t offered) {
        return offered;
    }

    // After every call, converted or failed. False ends the conversion there, with the outcome
    // in *stop (its offset in the block); the watchers after this one do not hear of the call.
    virtual bool call_returned(const input_block&, const conversion_call&,
                               conversion_outcome* /*stop*/) {
        return true;
    }

    // The `length` bytes at `input` held `bytes` input bytes converted non-identically (more
    // than none).
    virtual void counted(char* /*input*/, std::size_t /*length*/, std::uint64_t /*bytes*/,
                         std::string_view /*stream_start*/) {}

    // `call` failed on illegal input after converting its first `taken` bytes, and its count
    // of them went with the failure. A watcher that counts them again returns the count.
    virtual std::optional<std::uint64_t> recount(const input_block&, const conversion_call&) {
        return std::nullopt;
    }

    // The descriptor stopped at illegal input at block.bytes[*position]. A watcher that
    // converts it on its own moves *position past it and returns an outcome of ok, or the
    // outcome that ends the conversion; none leaves the conversion to stop there.
    virtual std::optional<conversion_outcome> illegal_input(const input_block&,
                                                            std::size_t* /*position*/,
                                                            stream_converter&) {
        return std::nullopt;
    }

    // The conversion stops at `where` (its offset in the block) on `bytes`.
    virtual void stopped(const input_block&, const conversion_outcome& /*where*/,
                         std::string_view /*bytes*/) {}

    // The block's first `consumed` bytes are done with.
    virtual void block_ends(const input_block&, std::size_t /*consumed*/) {}
};

}  // namespace icvconv

#endif  // ICV_ICVCONV_CONVERSION_WATCHER_H

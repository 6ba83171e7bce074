// SPDX-License-Identifier: LGPL-2.1-or-later
#include "stream_converter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "refused_input.h"

namespace icvconv {
namespace {

constexpr std::size_t input_capacity = 64 * 1024;
constexpr std::size_t output_capacity = 256 * 1024;

// A call that fails returns (size_t)-1, and with it the count of characters it had already
// converted non-identically is lost; the warning must count them all. So a call never gets
// more input than surely fits the room it is given: the framework's bound of output bytes per
// input byte for the pair covers the worst case of every policy, and ICV_OUTPUT_RESERVE more
// cover shift and designation sequences. For the same reason a call ends between two characters
// where the framework knows where they end (icv_whole_characters): EINVAL returns -1 too.
// E2BIG and EINVAL are still handled, for what the bound cannot foresee.
constexpr std::size_t output_reserve = ICV_OUTPUT_RESERVE;

// Writing out before the buffer is nearly full keeps every call's input large.
constexpr std::size_t drain_below_room = output_capacity / 2;

using status = conversion_outcome::status;

}  // namespace

stream_converter::stream_converter(icv_t cd, output_file* output, std::string source,
                                   std::size_t character_unit, std::size_t output_bound)
    : cd_(cd),
      output_(output),
      source_(std::move(source)),
      character_unit_(std::max<std::size_t>(character_unit, 1)),
      output_bound_(std::max<std::size_t>(output_bound, 1)),
      output_buffer_(new char[output_capacity]) {}

conversion_outcome stream_converter::convert(int fd, progress_line& progress) {
    if (converted_an_input_) begin_new_input();
    converted_an_input_ = true;
    if (!input_) input_.reset(new char[input_capacity]);
    input_block block;
    block.bytes = input_.get();
    std::size_t carried = 0;  // bytes of a cut character kept from the previous read
    for (;;) {
        const ssize_t got = read(fd, input_.get() + carried, input_capacity - carried);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failure(status::read_failed, errno);
        }
        block.at_end = got == 0;
        block.available = carried + static_cast<std::size_t>(got);
        if (!stream_begun_ && stream_start_.empty()) keep_stream_start(block.bytes, block.available);
        block.stream_start = stream_start_;
        block.begins_stream = !stream_begun_;
        std::size_t consumed = 0;
        conversion_outcome outcome = convert_watched_block(block, &consumed);
        if (outcome.what != status::ok) {
            outcome.offset += block.offset;
            outcome.sequence += block.offset;
            return outcome;
        }
        if (block.at_end) return {};
        if (consumed > 0) stream_begun_ = true;
        carried = block.available - consumed;
        std::memmove(input_.get(), input_.get() + consumed, carried);
        block.offset += consumed;
        progress.advance(block.offset);
        if (carried == input_capacity)  // no character is anywhere near this long
            return failure(status::illegal_input, 0, block.offset);
    }
}

void stream_converter::begin_new_input() {
    int unused = 0;
    icv_ctl(cd_, ICV_NEW_INPUT, &unused);  // a module without the request reads on as one stream
    source_stream_ = 0;
    stream_start_.clear();
    stream_begun_ = false;
    for (conversion_watcher* watcher : watchers_) watcher->input_begins();
}

conversion_outcome stream_converter::convert_watched_block(const input_block& block,
                                                           std::size_t* consumed) {
    for (conversion_watcher* watcher : watchers_) watcher->block_begins(block);
    *consumed = 0;
    const conversion_outcome outcome = convert_block(block, consumed);
    for (conversion_watcher* watcher : watchers_) watcher->block_ends(block, *consumed);
    return outcome;
}

// The loop: size a call, call, and go on after what the call says, until the block is used up
// or the conversion has to stop.
conversion_outcome stream_converter::convert_block(const input_block& block,
                                                   std::size_t* position) {
    std::size_t widened_call = 0;  // set when a character was longer than a call's input
    conversion_outcome outcome;
    while (*position < block.available) {
        if (*position > 0) stream_begun_ = true;
        if (!block.at_end && block.available - *position < character_unit_) break;  // next read
        if (!make_room(&outcome)) return outcome;
        const conversion_call done =
            call(block.bytes, *position, call_size(block, *position, widened_call));
        *position += done.taken;
        conversion_outcome stop;
        for (conversion_watcher* watcher : watchers_)
            if (!watcher->call_returned(block, done, &stop))
                return stop_at(block, stop, stop.character);
        if (!done.failed()) {
            count(block.bytes + done.start, done.taken, done.result, done.stream_start);
            continue;
        }
        switch (done.error) {
        case E2BIG:
            if (done.taken == 0 && output_used_ == done.output.size())
                return failure(status::conversion_failed, E2BIG);
            if (!drain(&outcome)) return outcome;
            break;
        case EINVAL:
            if (done.start + done.offered < block.available) {
                // Cut by the call's size, not by the data: offer more next time.
                if (done.taken == 0) widened_call = 2 * done.offered;
                break;
            }
            if (!block.at_end) return outcome;  // the character continues in the next read
            return stop_at_refused_input(status::incomplete_input, block, *position,
                                         block.available);
        case EILSEQ:
            account_for_the_failed_call(block, done);
            if (const std::optional<conversion_outcome> stop =
                    get_past_illegal_input(block, done, position))
                return *stop;
            break;
        default:
            return failure(status::conversion_failed, done.error);
        }
    }
    return outcome;
}

// The input of the call at `position`: what surely fits, at least `widened_call`, as the
// watchers shorten it.
std::size_t stream_converter::call_size(const input_block& block, std::size_t position,
                                        std::size_t widened_call) {
    const std::size_t remaining = block.available - position;
    std::size_t offered = std::min(
        remaining,
        std::max(input_for_next_call(block.bytes + position, remaining, block.at_end),
                 widened_call));
    for (conversion_watcher* watcher : watchers_)
        offered = watcher->call_size(position, remaining, offered);
    return offered;
}

// The descriptor stopped at illegal input: a watcher may convert it on its own, else the
// conversion stops there. None when the conversion goes on.
std::optional<conversion_outcome> stream_converter::get_past_illegal_input(
    const input_block& block, const conversion_call& call, std::size_t* position) {
    for (conversion_watcher* watcher : watchers_)
        if (const std::optional<conversion_outcome> past =
                watcher->illegal_input(block, position, *this)) {
            if (past->what == status::ok) return std::nullopt;
            return past;
        }
    return stop_at_refused_input(status::illegal_input, block, *position,
                                 call.start + call.offered);
}

std::size_t stream_converter::output_room() const { return output_capacity - output_used_; }

conversion_call stream_converter::call(char* input, std::size_t start, std::size_t length,
                                       std::size_t room) {
    conversion_call done;
    done.start = start;
    done.offered = length;
    done.stream_start = start_before_stretch();
    char* in = input + start;
    std::size_t in_left = length;
    char* const written_from = output_buffer_.get() + output_used_;
    char* out = written_from;
    std::size_t out_left = std::min(room, output_room());
    done.result = icv(cd_, &in, &in_left, &out, &out_left);
    done.error = errno;
    done.taken = length - in_left;
    output_used_ = static_cast<std::size_t>(out - output_buffer_.get());
    done.output = std::string_view(written_from, static_cast<std::size_t>(out - written_from));
    return done;
}

// Input for one call: what surely fits the output room (see above), in whole characters. Only
// a piece shorter than a unit at the very end goes alone, for the conversion to judge.
std::size_t stream_converter::input_for_next_call(const char* input, std::size_t remaining,
                                                  bool at_end) {
    const std::size_t room = output_capacity - output_used_;
    const std::size_t fits = room > output_reserve
                                 ? (room - output_reserve) / output_bound_
                                 : 0;
    std::size_t offered = std::min(remaining, fits);
    const std::size_t whole = icv_whole_characters(source_.c_str(), input, offered,
                                                   &source_stream_);
    offered = whole == failed_call ? offered - offered % character_unit_ : whole;
    if (offered == 0 && at_end && remaining < character_unit_) offered = remaining;
    return offered;
}

// The conversion stops at the unit at block.bytes[position], with `end` the end of the input
// the failing call was given: the outcome and the watchers name the byte that was refused.
conversion_outcome stream_converter::stop_at_refused_input(status what, const input_block& block,
                                                           std::size_t position,
                                                           std::size_t end) {
    const refused_input refused =
        locate_refused_input(cd_, block.bytes + position, end - position, character_unit_);
    const std::size_t byte = position + refused.byte;
    conversion_outcome where = failure(what, 0, byte);
    where.sequence = position + refused.sequence;
    const std::size_t length =
        what == status::illegal_input ? std::min(character_unit_, end - byte) : end - byte;
    return stop_at(block, where, std::string_view(block.bytes + byte, length));
}

conversion_outcome stream_converter::stop_at(const input_block& block,
                                             const conversion_outcome& where,
                                             std::string_view bytes) {
    for (conversion_watcher* watcher : watchers_) watcher->stopped(block, where, bytes);
    return where;
}

void stream_converter::count(char* input, std::size_t length, std::uint64_t bytes,
                             std::string_view stream_start) {
    non_identical_bytes_ += bytes;
    if (bytes == 0) return;
    for (conversion_watcher* watcher : watchers_)
        watcher->counted(input, length, bytes, stream_start);
}

void stream_converter::account_for_the_failed_call(const input_block& block,
                                                   const conversion_call& call) {
    std::optional<std::uint64_t> recounted;
    for (conversion_watcher* watcher : watchers_)
        if (const std::optional<std::uint64_t> bytes = watcher->recount(block, call))
            recounted = bytes;
    if (recounted) {
        count(block.bytes + call.start, call.taken, *recounted, call.stream_start);
    } else {  // finish() counts it
        uncounted_from_ = call.start;
        uncounted_length_ = call.taken;
    }
}

// The counter and the report convert stretches from the middle of the stream on descriptors
// of their own, which read the stream's start first (read_stream_start): its first whole
// characters are kept for that.
void stream_converter::keep_stream_start(const char* input, std::size_t available) {
    unsigned stream = 0;
    const std::size_t first = icv_whole_characters(source_.c_str(), input,
                                                   std::min<std::size_t>(available, 4), &stream);
    if (first != failed_call) stream_start_.assign(input, first);
}

// What a second descriptor reads before the stretch that comes next: nothing when the stretch
// itself begins the stream.
std::string_view stream_converter::start_before_stretch() const {
    return stream_begun_ ? std::string_view(stream_start_) : std::string_view();
}

bool stream_converter::make_room(conversion_outcome* outcome) {
    return output_capacity - output_used_ >= drain_below_room || drain(outcome);
}

bool stream_converter::drain(conversion_outcome* outcome) {
    const std::size_t used = output_used_;
    output_used_ = 0;
    if (used == 0 || output_ == nullptr || output_->write_all(output_buffer_.get(), used))
        return true;
    *outcome = failure(status::write_failed, errno);
    return false;
}

conversion_outcome stream_converter::finish() {
    conversion_outcome outcome;
    for (;;) {
        char* out = output_buffer_.get() + output_used_;
        std::size_t out_left = output_capacity - output_used_;
        const std::size_t output_before = output_used_;
        const std::size_t result = icv(cd_, nullptr, nullptr, &out, &out_left);
        const int error = errno;
        output_used_ = output_capacity - out_left;
        if (result != failed_call) {
            non_identical_bytes_ += result;
            break;
        }
        if (error != E2BIG || (output_before == 0 && output_used_ == 0))
            return failure(status::conversion_failed, error);
        if (!drain(&outcome)) return outcome;
    }
    drain(&outcome);
    count_the_failed_call_after_the_end();
    source_stream_ = 0;
    return outcome;
}

// The stream has ended, so the descriptor is free to convert that stretch again, into the
// drained buffer, for its count alone; a second end of stream leaves it reset as before.
void stream_converter::count_the_failed_call_after_the_end() {
    if (uncounted_length_ == 0 || output_used_ != 0) return;
    char* in = input_.get() + uncounted_from_;
    std::size_t in_left = uncounted_length_;
    char* out = output_buffer_.get();
    std::size_t out_left = output_capacity;
    const std::size_t result = icv(cd_, &in, &in_left, &out, &out_left);
    if (result != failed_call)
        count(input_.get() + uncounted_from_, uncounted_length_, result, start_before_stretch());
    out = output_buffer_.get();
    out_left = output_capacity;
    icv(cd_, nullptr, nullptr, &out, &out_left);
    uncounted_length_ = 0;
}

}  // namespace icvconv

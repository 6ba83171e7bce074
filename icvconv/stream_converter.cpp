#include "stream_converter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "character_steps.h"
#include "policy.h"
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

constexpr std::size_t failed = static_cast<std::size_t>(-1);

conversion_outcome failure(conversion_outcome::status what, int error_number,
                           std::uint64_t offset = 0) {
    conversion_outcome outcome;
    outcome.what = what;
    outcome.error_number = error_number;
    outcome.offset = offset;
    outcome.sequence = offset;
    return outcome;
}

}  // namespace

stream_converter::stream_converter(icv_t cd, output_file& output, std::string source,
                                   std::size_t character_unit, std::size_t output_bound)
    : cd_(cd),
      output_(&output),
      source_(std::move(source)),
      character_unit_(std::max<std::size_t>(character_unit, 1)),
      output_bound_(std::max<std::size_t>(output_bound, 1)),
      input_(new char[input_capacity]),
      output_buffer_(new char[output_capacity]) {}

stream_converter::stream_converter(icv_t cd, std::string source, std::size_t character_unit,
                                   std::size_t output_bound)
    : cd_(cd),
      output_(nullptr),
      source_(std::move(source)),
      character_unit_(std::max<std::size_t>(character_unit, 1)),
      output_bound_(std::max<std::size_t>(output_bound, 1)),
      output_buffer_(new char[output_capacity]) {}

void stream_converter::stop_at_loss(icv_t probe) {
    probe_.reset(new stream_converter(probe, source_, character_unit_, output_bound_));
}

void stream_converter::count_characters(icv_t counter) { counter_ = counter; }

// The counter and the report convert stretches from the middle of the stream on descriptors
// of their own, which read the stream's start first (read_stream_start): its first whole
// characters are kept for that.
void stream_converter::keep_stream_start(const char* input, std::size_t available) {
    unsigned stream = 0;
    const std::size_t first = icv_whole_characters(source_.c_str(), input,
                                                   std::min<std::size_t>(available, 4), &stream);
    if (first != failed) stream_start_.assign(input, first);
}

void stream_converter::prime_counter() {
    counter_primed_ = true;
    char scratch[character_output_room];
    read_stream_start(counter_, start_before_stretch(), scratch);
}

// What a second descriptor reads before the stretch that comes next: nothing when the stretch
// itself begins the stream.
std::string_view stream_converter::start_before_stretch() const {
    return stream_begun_ ? std::string_view(stream_start_) : std::string_view();
}

// A call's count of input bytes converted non-identically; with a counter, the characters
// they hold are counted one by one, which costs nothing where nothing is lost.
void stream_converter::add_non_identical(char* input, std::size_t length, std::uint64_t bytes) {
    non_identical_bytes_ += bytes;
    if (counter_ == nullptr || bytes == 0) return;
    if (!counter_primed_) prime_counter();
    convert_character_by_character(
        counter_, input, length, character_unit_,
        [this](std::size_t, std::size_t, std::size_t result, std::string_view) {
            if (result != failed && result > 0) ++non_identical_characters_;
        });
}

bool stream_converter::report_losses(loss_report* report, int flags) {
    report_ = report;
    user_flags_ = flags;
    reporting_flags_ = with_illegal_stopping(flags);
    illegal_on_its_own_ = reporting_flags_ != flags;
    return !illegal_on_its_own_ || icv_ctl(cd_, ICV_SET_BEHAVIOR, &reporting_flags_) == 0;
}

// Illegal input at *position, where the descriptor stopped: converted alone under the user's
// flags, growing the input one unit at a time until the call takes it. The unit may begin with
// bytes that stand for no character (an ISO-2022-KR designator), which such a call takes on
// their own and writes nothing for: they are stepped over without a line, and the illegal
// input after them comes next. Only when illegal input is dropped does writing nothing not
// tell them apart; then the stopping flags, under which they are read alike, find them first.
bool stream_converter::convert_illegal_character(char* input, std::size_t* position,
                                                 std::size_t available) {
    const bool dropped = illegal_policy_of(user_flags_) == illegal_policy::discard;
    if (dropped) {
        const refused_input refused = locate_refused_input(cd_, input + *position,
                                                           available - *position, character_unit_);
        if (refused.went_past) {
            errno = EILSEQ;
            return false;
        }
        *position += refused.sequence;
    }
    if (icv_ctl(cd_, ICV_SET_BEHAVIOR, &user_flags_) != 0) return false;
    std::size_t offered = std::min(character_unit_, available - *position);
    std::size_t in_left = 0;
    std::size_t result = failed;
    char* out = nullptr;
    for (;;) {
        char* in = input + *position;
        in_left = offered;
        out = output_buffer_.get() + output_used_;
        std::size_t out_left = output_capacity - output_used_;
        result = icv(cd_, &in, &in_left, &out, &out_left);
        if (result == failed && errno == EINVAL && in_left == offered &&
            *position + offered < available) {
            offered += character_unit_;
            continue;
        }
        break;
    }
    const int error = errno;
    icv_ctl(cd_, ICV_SET_BEHAVIOR, &reporting_flags_);
    const std::size_t taken = offered - in_left;
    if (taken == 0) {
        errno = error;
        return false;
    }
    const std::size_t output_before = output_used_;
    output_used_ = static_cast<std::size_t>(out - output_buffer_.get());
    const bool no_character = !dropped && result != failed && output_used_ == output_before;
    if (!no_character)
        report_->illegal(*position, std::string_view(input + *position, taken),
                         std::string_view(output_buffer_.get() + output_before,
                                          output_used_ - output_before));
    *position += taken;
    return true;
}

// The conversion stops at the unit at input[position], with `end` the end of the input the
// failing call was given: the outcome and the report name the byte that was refused.
conversion_outcome stream_converter::stop_at_refused_input(conversion_outcome::status what,
                                                           char* input, std::size_t position,
                                                           std::size_t end) {
    const refused_input refused =
        locate_refused_input(cd_, input + position, end - position, character_unit_);
    const std::size_t byte = position + refused.byte;
    const std::size_t sequence = position + refused.sequence;
    if (report_) {
        const bool illegal = what == conversion_outcome::status::illegal_input;
        const std::size_t length = illegal ? std::min(character_unit_, end - byte) : end - byte;
        report_->stopped(byte, std::string_view(input + byte, length),
                         illegal ? loss_report::stop_reason::illegal
                                 : loss_report::stop_reason::incomplete,
                         sequence);
    }
    conversion_outcome outcome = failure(what, 0, byte);
    outcome.sequence = sequence;
    return outcome;
}

conversion_outcome stream_converter::convert(int fd, progress_line& progress) {
    std::uint64_t block_offset = 0;  // where input_[0] stands in this input
    std::size_t carried = 0;         // bytes of a cut character kept from the previous read
    for (;;) {
        const ssize_t got = read(fd, input_.get() + carried, input_capacity - carried);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failure(conversion_outcome::status::read_failed, errno);
        }
        const bool at_end = got == 0;
        const std::size_t available = carried + static_cast<std::size_t>(got);
        std::size_t careful_from = nowhere;
        if ((counter_ != nullptr || report_ != nullptr) && !stream_begun_ &&
            stream_start_.empty())
            keep_stream_start(input_.get(), available);
        if (probe_) careful_from = probe_->convert_block(input_.get(), available, at_end).first_loss;
        if (report_) report_->start_block(input_.get(), block_offset);
        block_result block = convert_block(input_.get(), available, at_end, careful_from);
        if (report_) report_->end_block(block.consumed);
        if (block.outcome.what != conversion_outcome::status::ok) {
            block.outcome.offset += block_offset;
            block.outcome.sequence += block_offset;
            return block.outcome;
        }
        if (at_end) return {};
        if (block.consumed > 0) stream_begun_ = true;
        carried = available - block.consumed;
        std::memmove(input_.get(), input_.get() + block.consumed, carried);
        block_offset += block.consumed;
        progress.advance(block_offset);
        if (carried == input_capacity)  // no character is anywhere near this long
            return failure(conversion_outcome::status::illegal_input, 0, block_offset);
    }
}

stream_converter::block_result stream_converter::convert_block(char* input,
                                                               std::size_t available,
                                                               bool at_end,
                                                               std::size_t careful_from) {
    block_result block;
    std::size_t& position = block.consumed;
    std::size_t widened_call = 0;  // set when a character was longer than a call's input
    std::size_t one_character = character_unit_;  // a careful call's input
    while (position < available) {
        if (position > 0) stream_begun_ = true;
        const std::size_t remaining = available - position;
        if (!at_end && remaining < character_unit_) break;  // rest of a unit: next read
        if (output_capacity - output_used_ < drain_below_room && !drain(&block.outcome))
            return block;

        const bool careful = position >= careful_from;
        std::size_t offered = input_for_next_call(input + position, remaining, at_end);
        offered = std::min(remaining, std::max(offered, widened_call));
        if (careful)
            offered = std::min(remaining, one_character);
        else if (careful_from != nowhere)
            offered = std::min(offered, careful_from - position);
        const std::size_t call_start = position;
        char* in = input + position;
        std::size_t in_left = offered;
        char* out = output_buffer_.get() + output_used_;
        std::size_t out_left = output_capacity - output_used_;
        const std::size_t result = icv(cd_, &in, &in_left, &out, &out_left);
        const int error = errno;
        const std::size_t taken = offered - in_left;
        position += taken;
        const std::size_t output_before = output_used_;
        output_used_ = output_capacity - out_left;
        if (result != failed) {
            if (result > 0 && block.first_loss == nowhere) block.first_loss = call_start;
            if (careful && result > 0) {
                conversion_outcome lost = failure(conversion_outcome::status::unmappable, 0,
                                                  call_start);
                lost.character.assign(input + call_start, taken);
                if (report_)
                    report_->stopped(call_start, lost.character,
                                     loss_report::stop_reason::unmappable);
                return {lost, position, call_start};
            }
            if (report_ && result > 0)
                report_->lost(call_start, taken, result, start_before_stretch());
            add_non_identical(input + call_start, taken, result);
            one_character = character_unit_;
            continue;
        }
        if (error != E2BIG && error != EINVAL && block.first_loss == nowhere)
            block.first_loss = call_start;
        switch (error) {
        case E2BIG:
            if (taken == 0 && output_before == 0)
                return {failure(conversion_outcome::status::conversion_failed, E2BIG), position};
            if (!drain(&block.outcome)) return block;
            break;
        case EINVAL:
            if (position + in_left < available) {
                // Cut by the call's size, not by the data: offer more next time.
                if (taken == 0) widened_call = 2 * offered;
                if (careful) one_character += character_unit_;
                break;
            }
            if (at_end)
                return {stop_at_refused_input(conversion_outcome::status::incomplete_input, input,
                                              position, available),
                        position};
            return block;  // the character continues in the next read
        case EILSEQ:
            if (report_) {
                // What the failed call converted before the illegal input goes to the report
                // (its count was lost with the call) ...
                if (position > call_start)
                    add_non_identical(input + call_start, position - call_start,
                                      report_->lost(call_start, position - call_start,
                                                    loss_report::unknown,
                                                    start_before_stretch()));
                // ... then the illegal input itself is converted under the user's flags, unless
                // they stop at it. Room first for what it becomes.
                if (illegal_on_its_own_) {
                    if (output_capacity - output_used_ < drain_below_room &&
                        !drain(&block.outcome))
                        return block;
                    if (convert_illegal_character(input, &position, available)) break;
                    return {failure(conversion_outcome::status::conversion_failed, errno),
                            position};
                }
            } else if (input == input_.get()) {  // finish() counts it
                uncounted_from_ = call_start;
                uncounted_length_ = position - call_start;
            }
            return {stop_at_refused_input(conversion_outcome::status::illegal_input, input,
                                          position, position + in_left),
                    position, block.first_loss};
        default:
            return {failure(conversion_outcome::status::conversion_failed, error), position,
                    block.first_loss};
        }
    }
    return block;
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
    offered = whole == failed ? offered - offered % character_unit_ : whole;
    if (offered == 0 && at_end && remaining < character_unit_) offered = remaining;
    return offered;
}

bool stream_converter::drain(conversion_outcome* outcome) {
    const std::size_t used = output_used_;
    output_used_ = 0;
    if (used == 0 || output_ == nullptr || output_->write_all(output_buffer_.get(), used))
        return true;
    *outcome = failure(conversion_outcome::status::write_failed, errno);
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
        if (result != failed) {
            non_identical_bytes_ += result;
            break;
        }
        if (error != E2BIG || (output_before == 0 && output_used_ == 0))
            return failure(conversion_outcome::status::conversion_failed, error);
        if (!drain(&outcome)) return outcome;
    }
    drain(&outcome);
    count_what_the_failed_call_converted();
    source_stream_ = 0;
    return outcome;
}

// The stream has ended, so the descriptor is free to convert that stretch again, into the
// drained buffer, for its count alone; a second end of stream leaves it reset as before.
void stream_converter::count_what_the_failed_call_converted() {
    if (uncounted_length_ == 0 || output_used_ != 0) return;
    char* in = input_.get() + uncounted_from_;
    std::size_t in_left = uncounted_length_;
    char* out = output_buffer_.get();
    std::size_t out_left = output_capacity;
    const std::size_t result = icv(cd_, &in, &in_left, &out, &out_left);
    if (result != failed)
        add_non_identical(input_.get() + uncounted_from_, uncounted_length_, result);
    out = output_buffer_.get();
    out_left = output_capacity;
    icv(cd_, nullptr, nullptr, &out, &out_left);
    uncounted_length_ = 0;
}

}  // namespace icvconv

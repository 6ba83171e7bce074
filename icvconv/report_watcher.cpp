// SPDX-License-Identifier: LGPL-2.1-or-later
#include "report_watcher.h"

#include <algorithm>
#include <cerrno>

#include "character_steps.h"
#include "policy.h"
#include "refused_input.h"
#include "stream_converter.h"

namespace icvconv {

report_watcher::report_watcher(loss_report& report, icv_t cd, int flags)
    : report_(report),
      cd_(cd),
      user_flags_(flags),
      reporting_flags_(with_illegal_stopping(flags)),
      illegal_on_its_own_(reporting_flags_ != flags) {}

bool report_watcher::start() {
    return !illegal_on_its_own_ || icv_ctl(cd_, ICV_SET_BEHAVIOR, &reporting_flags_) == 0;
}

void report_watcher::block_begins(const input_block& block) {
    report_.start_block(block.bytes, block.available, block.offset, block.stream_start,
                        block.begins_stream);
}

void report_watcher::block_ends(const input_block&, std::size_t consumed) {
    report_.end_block(consumed);
}

bool report_watcher::call_returned(const input_block&, const conversion_call& call,
                                   conversion_outcome*) {
    if (!call.failed() && call.result > 0)
        report_.lost(call.start, call.taken, call.result, call.stream_start);
    return true;
}

// What the failed call converted before the illegal input goes to the report.
std::optional<std::uint64_t> report_watcher::recount(const input_block&,
                                                     const conversion_call& call) {
    if (call.taken == 0) return 0;
    return report_.lost(call.start, call.taken, loss_report::unknown, call.stream_start);
}

// The illegal input itself is converted under the user's flags, unless they stop at it. Room
// first for what it becomes.
std::optional<conversion_outcome> report_watcher::illegal_input(const input_block& block,
                                                                std::size_t* position,
                                                                stream_converter& converter) {
    if (!illegal_on_its_own_) return std::nullopt;
    conversion_outcome outcome;
    if (!converter.make_room(&outcome)) return outcome;
    if (convert_illegal_character(block, position, converter)) return outcome;
    return failure(conversion_outcome::status::conversion_failed, errno);
}

// Illegal input at *position, where the descriptor stopped: converted alone under the user's
// flags (character_steps.h: one unit more while the call asks for more, the output room just
// large enough for what it becomes). The unit may begin with bytes that stand for no character
// (an ISO-2022-KR designator), which such a call takes on their own and writes nothing for:
// they are stepped over without a line, and the illegal input after them comes next.
//
// Dropped illegal input writes nothing, so neither the room nor writing nothing tells it
// apart: the stopping flags, under which bytes that stand for no character are read alike,
// find those first, and the call has all the room. The module knows where the illegal input
// ends only when it sees the unit after it, which the same call then converts; when the call
// wrote something or counted a loss, that last unit was a character of its own, which came out
// as the conversion has it and is reported and counted as any other.
bool report_watcher::convert_illegal_character(const input_block& block, std::size_t* position,
                                               stream_converter& converter) {
    const std::size_t unit = converter.character_unit();
    const bool dropped = illegal_policy_of(user_flags_) == illegal_policy::discard;
    if (dropped) {
        const refused_input refused = locate_refused_input(
            cd_, block.bytes + *position, block.available - *position, unit);
        if (refused.went_past) {
            errno = EILSEQ;
            return false;
        }
        *position += refused.sequence;
    }
    if (icv_ctl(cd_, ICV_SET_BEHAVIOR, &user_flags_) != 0) return false;
    const conversion_call done = offer_one_character(
        [&](std::size_t offered, std::size_t room) {
            return converter.call(block.bytes, *position, offered, room);
        },
        block.available - *position, unit, converter.output_room(), !dropped);
    icv_ctl(cd_, ICV_SET_BEHAVIOR, &reporting_flags_);
    if (done.taken == 0) {
        errno = done.error;
        return false;
    }
    const std::uint64_t counted = done.failed() ? 0 : done.result;
    std::size_t illegal = done.taken;
    if (dropped && done.taken > unit && (!done.output.empty() || counted > 0)) illegal -= unit;
    if (dropped || !done.output.empty())
        report_.illegal(*position, std::string_view(block.bytes + *position, illegal),
                        dropped ? std::string_view() : done.output);
    if (counted > 0 && done.taken > illegal)
        report_.lost(*position + illegal, done.taken - illegal, counted, done.stream_start);
    converter.count(block.bytes + *position, done.taken, counted, done.stream_start);
    *position += done.taken;
    return true;
}

void report_watcher::stopped(const input_block&, const conversion_outcome& where,
                             std::string_view bytes) {
    using status = conversion_outcome::status;
    switch (where.what) {
    case status::unmappable:
        report_.stopped(where.offset, bytes, loss_report::stop_reason::unmappable);
        break;
    case status::illegal_input:
        report_.stopped(where.offset, bytes, loss_report::stop_reason::illegal, where.sequence);
        break;
    case status::incomplete_input:
        report_.stopped(where.offset, bytes, loss_report::stop_reason::incomplete,
                        where.sequence);
        break;
    default:
        break;
    }
}

}  // namespace icvconv

// SPDX-License-Identifier: LGPL-2.1-or-later
// Converting input again one character per call, to see what each character became and which
// ones the module counted as converted non-identically: the report's lines (loss_report.cpp),
// its columns (line_position.cpp), its illegal input (report_watcher.cpp) and the character
// count of the warning (character_counter.cpp) all come from it. Each call is offered one code
// unit, and one more while the module says the character goes on (EINVAL), so that every call
// takes exactly one character.
#ifndef ICV_ICVCONV_CHARACTER_STEPS_H
#define ICV_ICVCONV_CHARACTER_STEPS_H

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string_view>

#include "icv.h"

namespace icvconv {

// Room for what one character can become (hexadecimal text, a transliteration, shifts).
inline constexpr std::size_t character_output_room = 1024;

// What one call of a step did.
struct character_call {
    std::size_t taken = 0;
    std::size_t result = 0;  // icv()'s result; (size_t)-1 on failure, with `error`
    int error = 0;
    std::size_t written = 0;  // output bytes

    bool failed() const { return result == static_cast<std::size_t>(-1); }
};

// Offers the character that begins `length` bytes of input to `call(offered, room)`, which
// makes the call and returns what it did (a character_call, or any record with its taken,
// error and failed()): one unit, and one more while the character goes on. The module only knows
// that illegal input has ended when it sees the character after it, and a call that has room
// goes on and converts that one too. With `exact_room`, the output room grows from one byte
// while nothing fits (E2BIG), so that the first call that takes anything stops when the first
// character that writes something is written: the call takes that character alone (and bytes
// before it that stand for no character). Else the call has all of `room`.
template <typename Call>
auto offer_one_character(Call call, std::size_t length, std::size_t unit, std::size_t room,
                         bool exact_room) {
    std::size_t offered = std::min(unit, length);
    std::size_t room_given = exact_room ? std::min<std::size_t>(1, room) : room;
    for (;;) {
        const auto done = call(offered, room_given);
        if (done.taken == 0 && done.failed()) {
            if (done.error == EINVAL && offered < length) {
                offered = std::min(offered + unit, length);  // a longer character
                continue;
            }
            if (done.error == E2BIG && room_given < room) {
                ++room_given;
                continue;
            }
        }
        return done;
    }
}

// One call on `cd` of `in[0, offered)` into `out[0, room)`.
inline character_call call_into(icv_t cd, char* in, std::size_t offered, char* out,
                                std::size_t room) {
    character_call done;
    std::size_t in_left = offered;
    std::size_t out_left = room;
    char* out_end = out;
    done.result = icv(cd, &in, &in_left, &out_end, &out_left);
    done.error = errno;
    done.taken = offered - in_left;
    done.written = room - out_left;
    return done;
}

// A second descriptor that converts a stretch from the middle of a stream reads the stream's
// start first, as the descriptor that converted the stream did: a mark there stands for no
// character (and gives UTF-16 its byte order) only at the start. `stream_start` holds the
// stream's first whole characters, a few bytes; returns what converting them wrote.
inline std::string_view read_stream_start(icv_t cd, std::string_view stream_start,
                                          char (&scratch)[character_output_room]) {
    char start[8];
    const std::size_t length = std::min(stream_start.size(), sizeof start);
    std::copy_n(stream_start.data(), length, start);
    const character_call done = call_into(cd, start, length, scratch, sizeof scratch);
    return std::string_view(scratch, done.written);
}

// Converts input[0, length) on `cd`, in its current state, one character per call, and calls
// step(position, taken, result, output) for each: its position and size in the input, the
// call's result and what it wrote. Stops where no call takes anything; returns how far it got.
template <typename Step>
std::size_t convert_character_by_character(icv_t cd, char* input, std::size_t length,
                                           std::size_t unit, Step step) {
    char scratch[character_output_room];
    std::size_t position = 0;
    while (position < length) {
        const character_call done = offer_one_character(
            [&](std::size_t offered, std::size_t room) {
                return call_into(cd, input + position, offered, scratch, room);
            },
            length - position, unit, sizeof scratch, false);
        if (done.taken == 0) break;  // nothing more this descriptor can tell apart
        step(position, done.taken, done.result, std::string_view(scratch, done.written));
        position += done.taken;
    }
    return position;
}

}  // namespace icvconv

#endif  // ICV_ICVCONV_CHARACTER_STEPS_H

// Converting a stretch of input again one character per call, to see what each character
// became and which ones the module counted as converted non-identically: the report's lines
// (loss_report.cpp) and the character count of the warning (stream_converter.cpp) both come
// from it. Each call is offered one code unit, and one more while the module says the
// character goes on (EINVAL), so that every call takes exactly one character.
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

// A second descriptor that converts a stretch from the middle of a stream reads the stream's
// start first, as the descriptor that converted the stream did: a mark there stands for no
// character (and gives UTF-16 its byte order) only at the start. `stream_start` holds the
// stream's first whole characters, a few bytes; returns what converting them wrote.
inline std::string_view read_stream_start(icv_t cd, std::string_view stream_start,
                                          char (&scratch)[character_output_room]) {
    char start[8];
    const std::size_t length = std::min(stream_start.size(), sizeof start);
    std::copy_n(stream_start.data(), length, start);
    char* in = start;
    std::size_t in_left = length;
    char* out = scratch;
    std::size_t room = sizeof scratch;
    icv(cd, &in, &in_left, &out, &room);
    return std::string_view(scratch, static_cast<std::size_t>(out - scratch));
}

// Converts input[0, length) on `cd`, in its current state, one character per call, and calls
// step(position, taken, result, output) for each: its position and size in the input, the
// call's result and what it wrote. Stops where no call takes anything; returns how far it got.
template <typename Step>
std::size_t convert_character_by_character(icv_t cd, char* input, std::size_t length,
                                           std::size_t unit, Step step) {
    constexpr std::size_t failed = static_cast<std::size_t>(-1);
    char scratch[character_output_room];
    std::size_t position = 0;
    while (position < length) {
        std::size_t offered = std::min(unit, length - position);
        std::size_t result = failed;
        std::size_t in_left = 0;
        char* out = scratch;
        for (;;) {
            char* in = input + position;
            in_left = offered;
            out = scratch;
            std::size_t room = sizeof scratch;
            result = icv(cd, &in, &in_left, &out, &room);
            if (result == failed && errno == EINVAL && in_left == offered &&
                position + offered < length) {
                offered += unit;  // a longer character: offer one more unit
                continue;
            }
            break;
        }
        const std::size_t taken = offered - in_left;
        if (taken == 0) break;  // nothing more this descriptor can tell apart
        step(position, taken, result,
             std::string_view(scratch, static_cast<std::size_t>(out - scratch)));
        position += taken;
    }
    return position;
}

}  // namespace icvconv

#endif  // ICV_ICVCONV_CHARACTER_STEPS_H

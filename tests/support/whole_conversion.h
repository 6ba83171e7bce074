// SPDX-License-Identifier: LGPL-2.1-or-later
// A whole input converted through the framework the simplest way: one icv() call with room
// for all of it, then the end of the stream. Tests compare other paths against it.
#ifndef ICV_TESTS_SUPPORT_WHOLE_CONVERSION_H
#define ICV_TESTS_SUPPORT_WHOLE_CONVERSION_H

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "icv.h"

namespace icv_test {

struct whole_conversion {
    std::string output;     // including what the end of the stream wrote
    size_t result = 0;      // of the conversion call
    int error = 0;          // its errno, when it failed
    size_t consumed = 0;    // input bytes
    size_t end_result = 0;  // of the end-of-stream call (0 when it was not made)
};

enum class end_of_stream { always, after_success };

// The room is `room_per_byte` bytes per input byte, and some for the shifts.
inline whole_conversion convert_whole(icv_t cd, const std::string& input,
                                      end_of_stream end = end_of_stream::always,
                                      size_t room_per_byte = 8) {
    whole_conversion c;
    std::string in_copy = input;
    std::vector<char> buffer(input.size() * room_per_byte + 64);
    char* in = in_copy.data();
    size_t in_left = in_copy.size();
    char* out = buffer.data();
    size_t out_left = buffer.size();
    c.result = icv(cd, &in, &in_left, &out, &out_left);
    const bool failed = c.result == static_cast<size_t>(-1);
    c.error = failed ? errno : 0;
    c.consumed = input.size() - in_left;
    if (!failed || end == end_of_stream::always)
        c.end_result = icv(cd, nullptr, nullptr, &out, &out_left);
    c.output.assign(buffer.data(), out);
    return c;
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_WHOLE_CONVERSION_H

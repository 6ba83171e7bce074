// SPDX-License-Identifier: LGPL-2.1-or-later
// A converter called in a case's shape (bench/converters.h, call_shape): what stays open for the
// whole run, and the conversion of one piece of input. The checks and the timed loops both go
// through it, so that what is checked is what is timed.
#ifndef ICV_BENCH_CALL_SHAPES_H
#define ICV_BENCH_CALL_SHAPES_H

#include <cstddef>
#include <memory>
#include <string>

#include "bench/converters.h"
#include "bench/sessions.h"

namespace bench {

// The output buffer of the shape stream64.
inline constexpr std::size_t stream_chunk = 64;

class shaped_conversion {
public:
    // Null with `error` set when the converter cannot be opened so.
    static std::unique_ptr<shaped_conversion> open(const converter& c, policy p,
                                                   call_shape shape, std::string* error);

    // Converts one piece into `out`, `room` bytes, and sets `written`; the shape stream64 writes
    // into its own small buffer instead and appends each filling to `collected` when that is
    // not null. False with `error` set.
    bool convert(const std::string& in, char* out, std::size_t room, std::size_t* written,
                 std::string* collected, std::string* error);

private:
    call_shape shape_;
    std::unique_ptr<endpoint> endpoint_;
    std::unique_ptr<session> kept_;  // the descriptor of whole, stream64, threads; the held one
    char chunk_[stream_chunk];
};

}  // namespace bench

#endif  // ICV_BENCH_CALL_SHAPES_H

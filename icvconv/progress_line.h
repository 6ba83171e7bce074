// SPDX-License-Identifier: LGPL-2.1-or-later
// A progress line on standard error for large inputs, when standard error is a terminal:
// "icvconv: big.txt: 412 MiB (38%)", rewritten in place a few times a second and cleared at
// the end, so that it never stays among the messages.
#ifndef ICV_ICVCONV_PROGRESS_LINE_H
#define ICV_ICVCONV_PROGRESS_LINE_H

#include <cstdint>
#include <string>

namespace icvconv {

class progress_line {
public:
    // Shown only when `enabled` and standard error is a terminal.
    explicit progress_line(bool enabled);
    ~progress_line() { clear(); }

    // A new input: its name for the line and its size (0 when unknown, as for a pipe).
    void start(const std::string& name, std::uint64_t size);
    // The input bytes converted so far in the current input.
    void advance(std::uint64_t converted);
    // Removes the line, if one is shown.
    void clear();

private:
    bool enabled_;
    bool shown_ = false;
    std::string name_;
    std::uint64_t size_ = 0;
    std::int64_t next_update_ns_ = 0;
};

}  // namespace icvconv

#endif  // ICV_ICVCONV_PROGRESS_LINE_H

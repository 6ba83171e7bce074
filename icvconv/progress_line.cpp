// SPDX-License-Identifier: LGPL-2.1-or-later
#include "progress_line.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace icvconv {
namespace {

// Small inputs end before a line would help; updates come at most this often.
constexpr std::uint64_t shown_from_bytes = 16u << 20;
constexpr std::int64_t update_interval_ns = 250'000'000;

// The monotonic clock does not jump when the system time is set, which could otherwise hold back
// updates.
std::int64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void write_to_terminal(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(STDERR_FILENO, text, length);
        if (written <= 0) return;  // a progress line is not worth an error
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

}  // namespace

progress_line::progress_line(bool enabled) : enabled_(enabled && isatty(STDERR_FILENO) == 1) {}

void progress_line::start(const std::string& name, std::uint64_t size) {
    // The time of the next update is not reset here, so the interval also holds from one input to
    // the next.
    name_ = name;
    size_ = size;
}

void progress_line::advance(std::uint64_t converted) {
    if (!enabled_ || converted < shown_from_bytes) return;
    const std::int64_t now = now_ns();
    if (now < next_update_ns_) return;
    next_update_ns_ = now + update_interval_ns;
    char line[512];
    // A size of 0 leaves out the percentage, which also avoids dividing by zero. Each line starts
    // with a carriage return to overwrite the last one and ends by erasing what a longer one left.
    // For 40 MiB of 160 MiB it shows 25%.
    int length = size_ > 0 ? std::snprintf(line, sizeof line, "\ricvconv: %s: %llu MiB (%llu%%)\033[K",
                                           name_.c_str(),
                                           static_cast<unsigned long long>(converted >> 20),
                                           static_cast<unsigned long long>(converted * 100 / size_))
                           : std::snprintf(line, sizeof line, "\ricvconv: %s: %llu MiB\033[K",
                                           name_.c_str(),
                                           static_cast<unsigned long long>(converted >> 20));
    if (length <= 0) return;
    // snprintf returns the length the whole text would have had, so a long name is cut to the 511
    // characters that are in the buffer.
    if (length >= static_cast<int>(sizeof line)) length = sizeof line - 1;
    write_to_terminal(line, static_cast<std::size_t>(length));
    shown_ = true;
}

void progress_line::clear() {
    if (!shown_) return;
    static constexpr char erase[] = "\r\033[K";
    // The array's size counts its terminating null, which is not sent.
    write_to_terminal(erase, sizeof erase - 1);
    shown_ = false;
}

}  // namespace icvconv

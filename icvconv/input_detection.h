// SPDX-License-Identifier: LGPL-2.1-or-later
// The codeset of one input, found by the framework's detection (icv_detect) from its first
// 64 KiB, or from all of it, read in blocks so that memory stays the same whatever its size.
#ifndef ICV_ICVCONV_INPUT_DETECTION_H
#define ICV_ICVCONV_INPUT_DETECTION_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace icvconv {

inline constexpr std::size_t detection_prefix_bytes = 64 * 1024;

struct input_detection {
    bool read = false;  // false: reading failed, with errno value error_number
    int error_number = 0;
    std::string codeset;      // the canonical name; empty when no codeset reads the input as text
    int confidence = 0;       // percent
    int mark = 0;             // bytes of a byte-order mark at the start
    std::uint64_t bytes = 0;  // bytes read
};

// Reads `fd` from where it stands: its first detection_prefix_bytes, or with `whole` all of
// it. With `kept` not null, the bytes read are appended to it (only the prefix may be kept).
input_detection detect_input(int fd, bool whole, std::string* kept = nullptr);

// "EUC-KR", "EUC-KR (confidence 97%)" below 100, "unknown" for no text.
std::string detection_text(const input_detection& detection);

// The same with what --verbose adds: the bytes read and the mark.
std::string detailed_detection_text(const input_detection& detection);

}  // namespace icvconv

#endif  // ICV_ICVCONV_INPUT_DETECTION_H

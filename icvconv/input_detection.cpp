// SPDX-License-Identifier: LGPL-2.1-or-later
#include "input_detection.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "icv.h"

namespace icvconv {

input_detection detect_input(int fd, bool whole, std::string* kept) {
    input_detection result;
    struct icv_detection detection {};
    std::unique_ptr<char[]> block(new char[detection_prefix_bytes]);
    for (;;) {
        const std::size_t wanted =
            whole ? detection_prefix_bytes : detection_prefix_bytes - result.bytes;
        if (wanted == 0) break;
        const ssize_t got = ::read(fd, block.get(), wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            result.error_number = errno;
            return result;
        }
        if (got == 0) break;
        icv_detect(block.get(), static_cast<std::size_t>(got), ICV_DETECT_MORE, &detection);
        if (kept != nullptr) kept->append(block.get(), static_cast<std::size_t>(got));
        result.bytes += static_cast<std::uint64_t>(got);
    }
    result.read = true;
    if (icv_detect(nullptr, 0, 0, &detection) == 0) result.codeset = detection.codeset;
    result.confidence = detection.confidence;
    result.mark = detection.mark;
    return result;
}

std::string detection_text(const input_detection& detection) {
    if (detection.codeset.empty()) return "unknown";
    if (detection.confidence >= 100) return detection.codeset;
    return detection.codeset + " (confidence " + std::to_string(detection.confidence) + "%)";
}

std::string detailed_detection_text(const input_detection& detection) {
    std::string text = detection_text(detection) + " in " + std::to_string(detection.bytes) +
                       (detection.bytes == 1 ? " byte read" : " bytes read");
    if (detection.codeset.empty()) text += ": no codeset reads them as text";
    if (detection.mark != 0)
        text += ", a byte-order mark of " + std::to_string(detection.mark) + " bytes first";
    return text;
}

}  // namespace icvconv

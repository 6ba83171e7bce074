// SPDX-License-Identifier: LGPL-2.1-or-later
// icv_detect: the detector over the caller's struct, whose state words carry it from one block
// to the next.
#include <cerrno>
#include <cstring>
#include <type_traits>

#include "exported_api.h"
#include "libicv/detector.h"

namespace {

using codeset_detection::detector;

static_assert(std::is_trivially_copyable_v<detector>, "the state is copied as bytes");
static_assert(sizeof(detector) <= sizeof(icv_detection::state),
              "the detector fits the state words of struct icv_detection");

}  // namespace

extern "C" int icv_detect(const void* data, size_t length, int flags,
                          struct icv_detection* detection) {
    if (detection == nullptr || (data == nullptr && length != 0) ||
        (flags & ~ICV_DETECT_MORE) != 0) {
        errno = EINVAL;
        return -1;
    }
    // All zero is the detector before its first byte.
    detector d;
    std::memcpy(&d, detection->state, sizeof d);
    if (length != 0) d.read(static_cast<const unsigned char*>(data), length);
    if ((flags & ICV_DETECT_MORE) != 0) {
        std::memcpy(detection->state, &d, sizeof d);
        detection->codeset = nullptr;
        detection->confidence = 0;
        detection->mark = 0;
        return 0;
    }
    const codeset_detection::verdict v = d.decide();
    std::memset(detection->state, 0, sizeof detection->state);
    detection->codeset = v.codeset;
    detection->confidence = v.confidence;
    detection->mark = v.mark;
    if (v.codeset == nullptr) {
        errno = EILSEQ;
        return -1;
    }
    return 0;
}

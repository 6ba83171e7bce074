// SPDX-License-Identifier: LGPL-2.1-or-later
// icv_str: a one-shot conversion through the module's own string entry, which also writes the
// closing shift sequence, with the module the module cache keeps.
#include <cerrno>
#include <cstring>

#include "exported_api.h"
#include "load_failure.h"
#include "module_users.h"
#include "spelled_names.h"

namespace {

constexpr int accepted_attributes = ICV_STR_IGNORE_NULL | ICV_STR_REPLACE_INVALID;

size_t failure(int error) {
    errno = error;
    return static_cast<size_t>(-1);
}

}  // namespace

size_t icv_str(const char* tocode, const char* fromcode, const char* src, size_t* srclen,
               char* dst, size_t* dstlen, int attr) {
    libicv::forget_load_failure();
    if (srclen == nullptr || dstlen == nullptr) return failure(EINVAL);
    // A one-shot conversion takes no suffixes. No codeset name holds a '/', so a target
    // without one is resolved as the plain name it is.
    if (tocode != nullptr && std::strchr(tocode, '/') != nullptr) return failure(EINVAL);
    const libicv::module_use use;
    libicv::resolved_pair pair;
    if (!libicv::resolve_pair(tocode, fromcode, &pair)) return failure(errno);
    const libicv::module_string_fn convert_string = pair.module.convert_string;
    const size_t result = convert_string == nullptr
                              ? failure(EINVAL)
                              : convert_string(src, srclen, dst, dstlen,
                                               attr & accepted_attributes);
    libicv::let_go_of_module(&pair);  // keeps errno
    return result;
}

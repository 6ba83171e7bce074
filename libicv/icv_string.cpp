// icv_str: a one-shot conversion through the module's own string entry, which also writes the
// closing shift sequence, with the module the module cache keeps.
#include <cerrno>

#include "codeset_name.h"
#include "exported_api.h"
#include "module_cache.h"

namespace {

constexpr int accepted_attributes = ICV_STR_IGNORE_NULL | ICV_STR_REPLACE_INVALID;

size_t failure(int error) {
    errno = error;
    return static_cast<size_t>(-1);
}

}  // namespace

size_t icv_str(const char* tocode, const char* fromcode, const char* src, size_t* srclen,
               char* dst, size_t* dstlen, int attr) {
    libicv::codeset_name target;
    libicv::codeset_name source;
    if (!libicv::parse_codeset_name(tocode, &target)) return failure(EINVAL);
    if (!libicv::parse_codeset_name(fromcode, &source)) return failure(EINVAL);
    if (srclen == nullptr || dstlen == nullptr) return failure(EINVAL);

    const libicv::loaded_module* module = libicv::find_module(source, target);
    if (module == nullptr) return failure(errno);
    if (module->convert_string == nullptr) return failure(EINVAL);
    return module->convert_string(src, srclen, dst, dstlen, attr & accepted_attributes);
}

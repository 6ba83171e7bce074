// icv_str: a one-shot conversion through the module's own string entry, which also writes the
// closing shift sequence. The module is loaded for the call only.
#include <cerrno>

#include "codeset_name.h"
#include "exported_api.h"
#include "module_loader.h"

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

    libicv::loaded_module module{};
    if (!libicv::load_module(source, target, &module)) return failure(errno);
    if (module.convert_string == nullptr) {
        libicv::unload_module(&module);
        return failure(EINVAL);
    }
    const size_t result =
        module.convert_string(src, srclen, dst, dstlen, attr & accepted_attributes);
    libicv::unload_module(&module);
    return result;
}

// icv_open and icv_close: each descriptor loads its module and unloads it again, so the
// dynamic loader's reference count keeps a module mapped exactly while some descriptor uses it.
#include <cerrno>
#include <cstdlib>

#include "codeset_name.h"
#include "descriptor.h"
#include "module_loader.h"

namespace {

constexpr int request_set_discard = ICV_SET_DISCARD;
constexpr int request_set_transliterate = ICV_SET_TRANSLITERATE;

// The error code comes as an argument because errno is set last, after the caller's cleanup calls,
// which may change it.
icv_t failure(int error) {
    errno = error;
    return reinterpret_cast<icv_t>(-1);
}

// The suffixes become control requests; a module that cannot take them cannot honour the name.
bool apply_suffixes(const libicv::target_codeset& target, icv_descriptor* descriptor) {
    // A name without suffixes passes here, so it works even with a module that has no control
    // entry.
    if (!target.discard && !target.transliterate) return true;
    const libicv::module_control_fn control = descriptor->module.control;
    if (control == nullptr) return false;
    int on = 1;
    if (target.discard && control(descriptor->module_cd, request_set_discard, &on) != 0)
        return false;
    // The control entry gets a pointer to this variable and could write through it, so the value
    // is set again before the second request.
    on = 1;
    if (target.transliterate &&
        control(descriptor->module_cd, request_set_transliterate, &on) != 0)
        return false;
    return true;
}

}  // namespace

// Builds the descriptor in stages: parse both names, allocate, load the module, open its
// conversion, apply the suffixes. A failure undoes the finished stages in reverse order.
icv_t icv_open(const char* tocode, const char* fromcode) {
    libicv::target_codeset target;
    libicv::codeset_name source;
    if (!libicv::parse_target_codeset(tocode, &target)) return failure(EINVAL);
    if (!libicv::parse_codeset_name(fromcode, &source)) return failure(EINVAL);

    auto* descriptor = static_cast<icv_descriptor*>(std::calloc(1, sizeof(icv_descriptor)));
    if (descriptor == nullptr) return failure(ENOMEM);
    if (!libicv::load_module(source, target.name, &descriptor->module)) {
        const int error = errno;
        std::free(descriptor);
        return failure(error);
    }

    void* module_cd = descriptor->module.open();
    if (module_cd == nullptr || module_cd == reinterpret_cast<void*>(-1)) {
        // A null result counts as out of memory whatever errno holds; a result of -1 passes on
        // errno, or ENOMEM when that is 0.
        const int error = (module_cd == nullptr || errno == 0) ? ENOMEM : errno;
        libicv::unload_module(&descriptor->module);
        std::free(descriptor);
        return failure(error);
    }
    descriptor->module_cd = module_cd;

    if (!apply_suffixes(target, descriptor)) {
        descriptor->module.close(module_cd);
        libicv::unload_module(&descriptor->module);
        std::free(descriptor);
        return failure(EINVAL);
    }
    return descriptor;
}

int icv_close(icv_t cd) {
    if (!libicv::is_usable_descriptor(cd)) {
        errno = EBADF;
        return -1;
    }
    // The module's close has to run before the unload, which may unmap its code. The descriptor is
    // freed last because it holds the module record that both calls use.
    cd->module.close(cd->module_cd);
    libicv::unload_module(&cd->module);
    std::free(cd);
    return 0;
}

// SPDX-License-Identifier: LGPL-2.1-or-later
// icv_open and icv_close: a descriptor borrows its module from the module cache, which keeps
// it loaded, found through the names as the caller spelled them; so an open costs the module's
// own open and one allocation, and a close their undoing. (A module the full cache does not
// keep is the descriptor's own, unloaded at its close.) An open descriptor is a use of the
// modules, which icv_release_modules waits out.
#include <cerrno>
#include <cstdlib>

#include "descriptor.h"
#include "load_failure.h"
#include "module_users.h"
#include "spelled_names.h"

namespace {

constexpr int request_set_discard = ICV_SET_DISCARD;
constexpr int request_set_transliterate = ICV_SET_TRANSLITERATE;

icv_t failure(int error) {
    errno = error;
    return reinterpret_cast<icv_t>(-1);
}

// The suffixes become control requests; a module that cannot take them cannot honour the name.
bool apply_suffixes(const libicv::resolved_pair& target, icv_descriptor* descriptor) {
    if (!target.discard && !target.transliterate) return true;
    const libicv::module_control_fn control = descriptor->module.control;
    if (control == nullptr) return false;
    int on = 1;
    if (target.discard && control(descriptor->module_cd, request_set_discard, &on) != 0)
        return false;
    on = 1;
    if (target.transliterate &&
        control(descriptor->module_cd, request_set_transliterate, &on) != 0)
        return false;
    return true;
}

// A descriptor over the module of `pair`, which it takes over when it is the caller's own.
icv_t open_descriptor(const libicv::resolved_pair& pair) {
    auto* descriptor = static_cast<icv_descriptor*>(std::malloc(sizeof(icv_descriptor)));
    if (descriptor == nullptr) return failure(ENOMEM);
    descriptor->module = pair.module;
    descriptor->owns_module = pair.owns_module;

    errno = 0;  // a module that fails without saying why has run out of memory
    void* module_cd = pair.module.open();
    if (module_cd == nullptr || module_cd == reinterpret_cast<void*>(-1)) {
        const int error = (module_cd == nullptr || errno == 0) ? ENOMEM : errno;
        std::free(descriptor);
        return failure(error);
    }
    descriptor->module_cd = module_cd;

    if (!apply_suffixes(pair, descriptor)) {
        pair.module.close(module_cd);
        std::free(descriptor);
        return failure(EINVAL);
    }
    return descriptor;
}

}  // namespace

icv_t icv_open(const char* tocode, const char* fromcode) {
    libicv::module_use use;
    libicv::forget_load_failure();
    libicv::resolved_pair pair;
    if (!libicv::resolve_pair(tocode, fromcode, &pair)) return failure(errno);
    const icv_t descriptor = open_descriptor(pair);
    if (descriptor == reinterpret_cast<icv_t>(-1)) {
        libicv::let_go_of_module(&pair);
        return descriptor;
    }
    use.hand_to_descriptor();
    return descriptor;
}

int icv_close(icv_t cd) {
    if (!libicv::is_usable_descriptor(cd)) {
        errno = EBADF;
        return -1;
    }
    cd->module.close(cd->module_cd);
    if (cd->owns_module) libicv::unload_module(&cd->module);
    std::free(cd);
    libicv::end_descriptor_use();
    return 0;
}

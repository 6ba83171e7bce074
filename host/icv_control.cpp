// icv_ctl: control requests go to the module, which alone knows its behaviour word.
#include <cerrno>

#include "descriptor.h"

int icv_ctl(icv_t cd, int request, void* arg) {
    if (!libicv::is_usable_descriptor(cd)) {
        errno = EBADF;
        return -1;
    }
    if (arg == nullptr) {
        errno = EINVAL;
        return -1;
    }
    if (cd->module->control == nullptr) {
        errno = ENOTSUP;
        return -1;
    }
    return cd->module->control(cd->module_cd, request, static_cast<int*>(arg));
}

// SPDX-License-Identifier: LGPL-2.1-or-later
// icv_release_modules: the one way to unload what the module cache keeps, refused while
// anything uses the modules.
#include <cerrno>

#include "exported_api.h"
#include "module_cache.h"
#include "module_users.h"
#include "spelled_names.h"

namespace {

// The spellings point at the cache's records: they go first.
void forget_and_unload_everything() {
    libicv::forget_spelled_names();
    libicv::release_modules();
}

}  // namespace

int icv_release_modules(void) {
    if (!libicv::unload_when_unused(forget_and_unload_everything)) {
        errno = EBUSY;
        return -1;
    }
    return 0;
}

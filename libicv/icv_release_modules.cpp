// icv_release_modules: the one way to unload what the module cache keeps.
#include "exported_api.h"
#include "module_cache.h"
#include "spelled_names.h"

// The spellings point at the cache's records: they go first.
void icv_release_modules(void) {
    libicv::forget_spelled_names();
    libicv::release_modules();
}

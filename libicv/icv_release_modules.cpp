// icv_release_modules: the one way to unload what the module cache keeps.
#include "exported_api.h"
#include "module_cache.h"

void icv_release_modules(void) { libicv::release_modules(); }

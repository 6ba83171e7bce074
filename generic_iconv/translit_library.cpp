// Compiled into each module on its own, so that a build can give its modules another path.
#include "generic_iconv/translit_library.h"

#include <dlfcn.h>
#include <pthread.h>

#ifndef ICV_TRANSLIT_LIBRARY
#error "ICV_TRANSLIT_LIBRARY must name the transliteration library's path"
#endif

namespace icv {

const char translit_library_path[] = ICV_TRANSLIT_LIBRARY;

}  // namespace icv

// The process-wide load. A dlopen per descriptor costs more than a whole short conversion;
// the loader would count the references anyway, so one load serves every descriptor.
namespace {

pthread_once_t translit_library_once = PTHREAD_ONCE_INIT;
icv::translit_library loaded_translit_library = {nullptr, nullptr};

void load_translit_library() {
    void* handle = dlopen(icv::translit_library_path, RTLD_LAZY);
    if (handle == nullptr) return;
    loaded_translit_library.handle = handle;
    loaded_translit_library.transliterate =
        reinterpret_cast<transliterate_fn>(dlsym(handle, "transliterate"));
}

// Runs when the module is unloaded (or the process ends), after its last descriptor.
__attribute__((destructor)) void unload_translit_library() {
    if (loaded_translit_library.handle != nullptr) dlclose(loaded_translit_library.handle);
    loaded_translit_library = {nullptr, nullptr};
}

}  // namespace

namespace icv {

const translit_library& shared_translit_library() {
    pthread_once(&translit_library_once, load_translit_library);
    return loaded_translit_library;
}

}  // namespace icv

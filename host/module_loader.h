// Finds the module for a pair of canonical codeset names, loads it and binds its entry points.
#ifndef ICV_HOST_MODULE_LOADER_H
#define ICV_HOST_MODULE_LOADER_H

#include <cstddef>

#include "codeset_name.h"

namespace libicv {

// The entry points of a module, by the names it exports them under.
using module_open_fn = void* (*)();
using module_iconv_fn = std::size_t (*)(void* cd, const char** inbuf, std::size_t* inbytesleft,
                                        char** outbuf, std::size_t* outbytesleft);
using module_close_fn = void (*)(void* cd);
using module_control_fn = int (*)(void* cd, int request, int* arg);
using module_string_fn = std::size_t (*)(const char* src, std::size_t* srclen, char* dst,
                                         std::size_t* dstlen, int attr);

struct loaded_module {
    void* handle;
    module_open_fn open;
    module_iconv_fn iconv;
    module_close_fn close;
    module_control_fn control;         // null when the module offers no control requests
    module_string_fn convert_string;   // null when the module offers no one-shot conversion
};

// Loads "FROM%TO.so" from the first search directory that has it, with `module_path` standing
// for ICV_MODULE_PATH. A module without _icv_open, _icv_iconv and _icv_close is refused. Fails
// with errno EINVAL (no such module, or one that cannot be loaded), or EMFILE, ENFILE or ENOMEM
// when the loader ran out of them.
bool load_module(const codeset_name& from, const codeset_name& to, const char* module_path,
                 loaded_module* module);

// Releases a module from load_module; errno is kept, so that it can follow a failure.
void unload_module(loaded_module* module);

}  // namespace libicv

#endif  // ICV_HOST_MODULE_LOADER_H

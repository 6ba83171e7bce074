// SPDX-License-Identifier: LGPL-2.1-or-later
// Finds the module for a pair of canonical codeset names, loads it and binds its entry points.
#ifndef ICV_LIBICV_MODULE_LOADER_H
#define ICV_LIBICV_MODULE_LOADER_H

#include <cstddef>

#include "codeset_name.h"
#include "module_interface/icv_module.h"

namespace libicv {

// The entry points of a module, as the module interface declares them.
using module_open_fn = icv_module_open_fn;
using module_iconv_fn = icv_module_iconv_fn;
using module_close_fn = icv_module_close_fn;
using module_control_fn = icv_module_iconvctl_fn;
using module_string_fn = icv_module_iconvstr_fn;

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
// when the loader ran out of them; a file found but not loaded is noted with the reason
// (load_failure.h).
bool load_module(const codeset_name& from, const codeset_name& to, const char* module_path,
                 loaded_module* module);

// Releases a module from load_module; errno is kept, so that it can follow a failure.
void unload_module(loaded_module* module);

}  // namespace libicv

#endif  // ICV_LIBICV_MODULE_LOADER_H

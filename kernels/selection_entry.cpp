// SPDX-License-Identifier: LGPL-2.1-or-later
// The two entries that copies of a module built for the tests and the benchmark add
// (module_interface/icv_module.h): which kernels the module has, and which one it uses, so
// that each implementation can be run through the real module. The kernels are the codec
// library's (modules/codec_library.h), which every module of a process shares: a kernel put in
// use through one module is in use for all of them.
#include <type_traits>

#include "generic_iconv/icv_export.h"
#include "module_interface/icv_module.h"
#include "modules/codec_library.h"

extern "C" ICV_EXPORT int _icv_select_kernel(const char* name, const char** in_use) {
    static_assert(std::is_same_v<decltype(&_icv_select_kernel), icv_module_select_kernel_fn>);
    return icv_codecs_select_kernel(name, in_use);
}

extern "C" ICV_EXPORT const char* const* _icv_kernels(void) {
    static_assert(std::is_same_v<decltype(&_icv_kernels), icv_module_kernels_fn>);
    return icv_codecs_kernels();
}

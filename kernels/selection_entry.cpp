// The two entries that copies of a module built for the tests and the benchmark add
// (module_interface/icv_module.h): which kernels the module has, and which one it uses, so
// that each implementation can be run through the real module.
#include <cstddef>
#include <iterator>
#include <type_traits>

#include "generic_iconv/icv_export.h"
#include "kernels/kernel.h"
#include "module_interface/icv_module.h"

namespace {

// The kernels' names, ended by a null pointer.
struct kernel_names {
    const char* names[std::size(icv::kernels::all_kernels) + 1] = {};
};

}  // namespace

extern "C" ICV_EXPORT int _icv_select_kernel(const char* name, const char** in_use) {
    static_assert(std::is_same_v<decltype(&_icv_select_kernel), icv_module_select_kernel_fn>);
    int result = 1;
    if (name != nullptr) result = icv::kernels::select(name);
    if (in_use != nullptr) *in_use = icv::kernels::active().name;
    return result;
}

extern "C" ICV_EXPORT const char* const* _icv_kernels(void) {
    static_assert(std::is_same_v<decltype(&_icv_kernels), icv_module_kernels_fn>);
    static const kernel_names list = [] {
        kernel_names made;
        for (size_t i = 0; i < std::size(icv::kernels::all_kernels); ++i)
            made.names[i] = icv::kernels::all_kernels[i]->name;
        return made;
    }();
    return list.names;
}

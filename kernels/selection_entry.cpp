// The one entry that copies of a module built for the tests and the benchmark add: it puts a
// named kernel in use, so that each implementation can be run through the real module.
#include "generic_iconv/icv_export.h"
#include "kernels/kernel.h"

// 1 when the kernel is in use, 0 when this CPU cannot run it, -1 for an unknown name; a null
// name asks which one is in use and answers 1, with its name in *in_use.
extern "C" ICV_EXPORT int _icv_select_kernel(const char* name, const char** in_use) {
    int result = 1;
    if (name != nullptr) result = icv::kernels::select(name);
    if (in_use != nullptr) *in_use = icv::kernels::active().name;
    return result;
}

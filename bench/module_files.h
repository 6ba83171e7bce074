// SPDX-License-Identifier: LGPL-2.1-or-later
// Where the bench finds the module files of a pair and how it loads one: the only file of the
// bench that knows the build's layout of modules and calls dlopen.
#ifndef ICV_BENCH_MODULE_FILES_H
#define ICV_BENCH_MODULE_FILES_H

#include <string>

#include "module_interface/icv_module.h"

namespace bench {

// The builds of a pair's module the bench takes (bench/CMakeLists.txt).
enum class module_copy {
    build,             // the build's own modules, as the framework finds them
    kernel_selection,  // copies that export _icv_select_kernel
    transliteration,   // copies built against the build tree's glimvar.so.1
};

// The directory of a copy; empty when this build has none.
std::string module_directory(module_copy copy);

// The file of the pair FROM%TO (any names the framework knows) in that copy; empty when the
// build has no such file.
std::string module_file(module_copy copy, const std::string& from, const std::string& to);

// One module file, loaded and bound as a framework does; unloaded when destroyed.
class loaded_module {
public:
    loaded_module() = default;
    loaded_module(const loaded_module&) = delete;
    loaded_module& operator=(const loaded_module&) = delete;
    ~loaded_module();

    // False with `error` set when the file cannot be loaded or lacks an entry point.
    bool load(const std::string& path, std::string* error);

    const icv_module_entries& entries() const { return entries_; }

    // Puts the named run kernel in use (copies with kernel selection): 1 when done, 0 when
    // this CPU does not run it, -1 for an unknown name or a copy without the entry.
    int select_kernel(const char* name) const {
        return select_kernel_ != nullptr ? select_kernel_(name, nullptr) : -1;
    }

    // Puts back the kernel the modules choose for this CPU. The kernel in use is the codec
    // library's, shared by every module of the process, the framework's own included: a
    // kernel put in use for one converter would stay in use for the others.
    void select_own_kernel() const;

private:
    void* handle_ = nullptr;
    icv_module_entries entries_{};
    int (*select_kernel_)(const char*, const char**) = nullptr;
};

}  // namespace bench

#endif  // ICV_BENCH_MODULE_FILES_H

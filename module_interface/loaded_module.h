// SPDX-License-Identifier: LGPL-2.1-or-later
// A conversion module loaded as a framework loads it (dlopen, then icv_module_bind), for the
// programs that drive modules directly: the tests, the fuzzers and the transliteration
// coverage report. Besides the entry points it finds what a module exports for such programs:
// its encoding descriptors, and in the copies built with kernel selection the kernels it has
// and the entry that puts one in use.
//
// Nothing is thrown: a module that cannot be loaded leaves loaded() false and error() saying
// why, and each program fails in its own way (a test throws, a fuzzer exits).
#ifndef ICV_MODULE_INTERFACE_LOADED_MODULE_H
#define ICV_MODULE_INTERFACE_LOADED_MODULE_H

#include <dlfcn.h>

#include <string>
#include <vector>

#include "module_interface/icv_module.h"

// Not in a namespace icv: the framework's header icv.h declares the function icv().
class icv_loaded_module {
public:
    explicit icv_loaded_module(const std::string& path)
        : path_(path), handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) {
            const char* why = dlerror();
            error_ = why != nullptr ? why : "dlopen failed";
            return;
        }
        if (!icv_module_bind(handle_, &entries_)) error_ = path + ": not a conversion module";
        select_ = reinterpret_cast<icv_module_select_kernel_fn>(
            dlsym(handle_, ICV_MODULE_SELECT_KERNEL_SYMBOL));
        list_ = reinterpret_cast<icv_module_kernels_fn>(dlsym(handle_, ICV_MODULE_KERNELS_SYMBOL));
    }
    icv_loaded_module(const icv_loaded_module&) = delete;
    icv_loaded_module& operator=(const icv_loaded_module&) = delete;
    // Unloads the module, unless keep() was called.
    ~icv_loaded_module() {
        if (handle_ != nullptr && !kept_) dlclose(handle_);
    }

    // Whether the module was loaded and has the entry points a framework cannot do without.
    bool loaded() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    void* handle() const { return handle_; }
    // Every entry point, null where the module lacks it.
    const icv_module_entries& entries() const { return entries_; }

    // An exported object of the module, such as an encoding descriptor (<prefix>_desc); null
    // when it exports none of that name.
    const void* object(const char* name) const {
        return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
    }

    // The run kernels the module can be told to use, from the plainest to the best; none in a
    // module built without kernel selection.
    std::vector<std::string> kernels() const {
        std::vector<std::string> names;
        if (list_ != nullptr)
            for (const char* const* name = list_(); *name != nullptr; ++name) names.push_back(*name);
        return names;
    }
    bool selects_kernels() const { return select_ != nullptr; }
    // Puts the named kernel in use: 1; 0 when this CPU cannot run it; -1 for a name the module
    // does not know, and in a module without kernel selection.
    int select_kernel(const char* name) const {
        return select_ != nullptr ? select_(name, nullptr) : -1;
    }
    // The kernel in use ("" in a module without kernel selection).
    std::string kernel_in_use() const {
        const char* in_use = nullptr;
        if (select_ == nullptr || select_(nullptr, &in_use) != 1 || in_use == nullptr) return "";
        return in_use;
    }

    // Leaves the module loaded when this object goes: a program that must not see it unloaded
    // (a fuzzer, whose coverage counters live in it) keeps it.
    void keep() { kept_ = true; }

private:
    std::string path_;
    void* handle_;
    std::string error_;
    icv_module_entries entries_{};
    icv_module_select_kernel_fn select_ = nullptr;
    icv_module_kernels_fn list_ = nullptr;
    bool kept_ = false;
};

#endif  // ICV_MODULE_INTERFACE_LOADED_MODULE_H

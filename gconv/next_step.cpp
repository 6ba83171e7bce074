// SPDX-License-Identifier: LGPL-2.1-or-later
// Finding the next step's function, and the table that keeps what was found for the whole
// process.
#include "gconv/next_step.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>

namespace icv_gconv {
namespace {

// A step from a file has its function mangled, so it is looked up again in that file, which
// glibc keeps loaded while the step exists; the library's own steps hold it plain, which is
// checked before it is trusted. Null when neither works.
__gconv_fct look_up_next_function(const __gconv_step* next) {
    if (next->__shlib_handle == nullptr) {
        Dl_info info;
        if (dladdr(reinterpret_cast<void*>(next->__fct), &info) != 0) return next->__fct;
        return nullptr;
    }
    if (next->__modname == nullptr) return nullptr;
    void* handle = dlopen(next->__modname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    const auto fct = reinterpret_cast<__gconv_fct>(dlsym(handle, "gconv"));
    dlclose(handle);
    return fct;
}

// The next steps' functions found so far, for the whole process: glibc runs gconv_init again
// at every iconv_open of a program that opens and closes a descriptor per string, so a cache in
// the step would be looked up anew each time. They are known by the function pointer as the
// step holds it: the same stored value always stands for the function at the same address (the
// mangling is fixed for the process), and a module that glibc loads again elsewhere holds
// another value. Entries are only added, under the lock, and published by the count.
struct known_next_function {
    bool from_file;
    __gconv_fct stored;
    __gconv_fct fct;
};
constexpr size_t max_known_next_functions = 16;
known_next_function known_next[max_known_next_functions];
std::atomic<size_t> known_next_count{0};
pthread_mutex_t known_next_lock = PTHREAD_MUTEX_INITIALIZER;

__gconv_fct find_known_next(const __gconv_step* next, size_t count) {
    const bool from_file = next->__shlib_handle != nullptr;
    for (size_t i = 0; i < count; ++i)
        if (known_next[i].from_file == from_file && known_next[i].stored == next->__fct)
            return known_next[i].fct;
    return nullptr;
}

}  // namespace

__gconv_fct next_function(const __gconv_step* step) {
    const __gconv_step* next = step + 1;
    const size_t published = known_next_count.load(std::memory_order_acquire);
    if (const __gconv_fct fct = find_known_next(next, published)) return fct;
    pthread_mutex_lock(&known_next_lock);
    const size_t count = known_next_count.load(std::memory_order_relaxed);
    __gconv_fct fct = find_known_next(next, count);
    if (fct == nullptr) {
        fct = look_up_next_function(next);
        if (fct != nullptr && count < max_known_next_functions) {
            known_next[count] = {next->__shlib_handle != nullptr, next->__fct, fct};
            known_next_count.store(count + 1, std::memory_order_release);
        }
    }
    pthread_mutex_unlock(&known_next_lock);
    return fct;
}

}  // namespace icv_gconv

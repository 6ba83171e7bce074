// The modules the framework has loaded, kept for the life of the process (or until
// icv_release_modules) and found again by their pair without a system call.
//
// A lookup reads a published list without a lock; only a pair seen for the first time takes
// the mutex, to search the directories and publish what it found. The search path is part of
// the key: a process that changes ICV_MODULE_PATH gets the modules of the new path.
#ifndef ICV_LIBICV_MODULE_CACHE_H
#define ICV_LIBICV_MODULE_CACHE_H

#include "codeset_name.h"
#include "module_loader.h"

namespace libicv {

// One pair under one search path: its module, or the reason it has none. Never changed once
// published and kept until release_modules, so readers need no lock and may hold on to it.
struct cached_pair {
    cached_pair* next;
    codeset_name from;
    codeset_name to;
    char* module_path;  // a copy of ICV_MODULE_PATH as it was searched; null when unset
    int error;          // 0 when `module` is loaded
    loaded_module module;
};

// The cache's record for FROM to TO under `module_path` (ICV_MODULE_PATH as
// module_path_environment gives it), searched and loaded on the first request. Null with errno
// when the answer is not kept: a passing failure (EMFILE, ENFILE, ENOMEM), or a pair without a
// module beyond the fixed number of such pairs that are remembered.
const cached_pair* find_cached_pair(const codeset_name& from, const codeset_name& to,
                                    const char* module_path);

// Whether `pair` was searched for under this value of ICV_MODULE_PATH (null: unset).
bool was_searched_under(const cached_pair* pair, const char* module_path);

// The module of a kept pair; null with errno set to the reason when it has none.
const loaded_module* module_of(const cached_pair* pair);

// Unloads every kept module and forgets every pair, while nothing uses the modules
// (unload_when_unused in module_users.h).
void release_modules();

}  // namespace libicv

#endif  // ICV_LIBICV_MODULE_CACHE_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The modules the framework has loaded, kept for the life of the process (or until
// icv_release_modules) and found again by their pair without a system call.
//
// A lookup reads a published table without a lock; only a pair seen for the first time takes
// the mutex, to search the directories and publish what it found. The search path is part of
// the key: a process that changes ICV_MODULE_PATH gets the modules of the new path. Values of
// the variable come from outside, so the table keeps a fixed number of records; beyond them a
// pair's module is loaded for each caller alone, which unloads it when done.
#ifndef ICV_LIBICV_MODULE_CACHE_H
#define ICV_LIBICV_MODULE_CACHE_H

#include <cstddef>
#include <cstdint>

#include "codeset_name.h"
#include "module_directories.h"
#include "module_loader.h"

namespace libicv {

// One pair under one search path: its module, or the reason it has none. Never changed once
// published and kept until release_modules, so readers need no lock and may hold on to it.
struct cached_pair {
    std::uint64_t hash;  // of the three below
    codeset_name from;
    codeset_name to;
    char* module_path;  // a copy of ICV_MODULE_PATH as it was searched; null when unset
    std::size_t module_path_length;
    int error;           // 0 when `module` is loaded
    char* load_failure;  // why the module found could not be loaded; null when none was found
    loaded_module module;
};

// The cache's record for FROM to TO under `path`, searched and loaded on the first request.
// Null when the answer is not kept: with *unkept holding a module loaded for the caller alone
// (its handle not null), which the caller unloads, when the table keeps no more modules;
// otherwise with errno, for a passing failure (EMFILE, ENFILE, ENOMEM), or a pair without a
// module beyond the fixed number of such pairs that are remembered.
const cached_pair* find_cached_pair(const codeset_name& from, const codeset_name& to,
                                    const module_search_path& path, loaded_module* unkept);

// Whether `pair` was searched for under this value of ICV_MODULE_PATH.
bool was_searched_under(const cached_pair* pair, const module_search_path& path);

// The module of a kept pair; null with errno set to the reason when it has none, and the
// load failure noted again (load_failure.h) when a file was found.
const loaded_module* module_of(const cached_pair* pair);

// Unloads every kept module and forgets every pair, while nothing uses the modules
// (unload_when_unused in module_users.h).
void release_modules();

}  // namespace libicv

#endif  // ICV_LIBICV_MODULE_CACHE_H

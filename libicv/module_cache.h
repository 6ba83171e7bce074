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

// The module for FROM to TO, loaded on the first request and kept. Null with errno as
// load_module sets it when there is none; a pair without a module is remembered too (up to
// a fixed number of such pairs), so it is not searched for again until the release.
const loaded_module* find_module(const codeset_name& from, const codeset_name& to);

// Unloads every kept module and forgets every pair. No descriptor may be open and no other
// thread may be inside the library.
void release_modules();

}  // namespace libicv

#endif  // ICV_LIBICV_MODULE_CACHE_H

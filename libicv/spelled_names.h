// SPDX-License-Identifier: LGPL-2.1-or-later
// The front of the module cache: pairs of names exactly as callers spell them ("ISO-2022-KR",
// "csISO2022KR//TRANSLIT", "UCS-2LE"), each with what checking and canonicalising them gave
// and the module cache's record, so that an open whose names were seen before neither parses
// nor canonicalises them, nor walks the cache's list.
//
// A lookup reads a fixed table without a lock; a spelling seen for the first time takes the
// mutex to publish its entry. The entry belongs to one value of ICV_MODULE_PATH, read at every
// call: under another value the names are resolved afresh, as the module cache is.
#ifndef ICV_LIBICV_SPELLED_NAMES_H
#define ICV_LIBICV_SPELLED_NAMES_H

#include "module_loader.h"

namespace libicv {

// What a pair of names resolves to: the module, and what the target's suffixes ask for.
struct resolved_pair {
    loaded_module module;  // the module cache's entry points, or a module of the caller's own
    bool owns_module;      // not kept by the module cache: the caller unloads it when done
    bool discard;          // "//IGNORE"
    bool transliterate;    // "//TRANSLIT"
};

// Resolves `tocode` (which may carry the suffixes parse_target_codeset accepts) and `fromcode`
// as icv_open takes them. False with errno EINVAL for a refused name, or with errno as the
// module cache gives it when the pair has no module.
bool resolve_pair(const char* tocode, const char* fromcode, resolved_pair* out);

// Lets go of a resolved pair's module when it is the caller's own.
void let_go_of_module(resolved_pair* pair);

// Forgets every spelling, before the module cache lets its records go, while nothing uses the
// modules (unload_when_unused in module_users.h).
void forget_spelled_names();

}  // namespace libicv

#endif  // ICV_LIBICV_SPELLED_NAMES_H

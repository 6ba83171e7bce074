// SPDX-License-Identifier: LGPL-2.1-or-later
// Why a module the search found could not be loaded, kept for the thread whose icv_open or
// icv_str failed on it, which reads it with icv_load_error (errno says only EINVAL).
#ifndef ICV_LIBICV_LOAD_FAILURE_H
#define ICV_LIBICV_LOAD_FAILURE_H

namespace libicv {

// At the start of icv_open and icv_str: nothing failed yet.
void forget_load_failure();

// Notes that the file at `path` could not be loaded, and why: "PATH: REASON".
void note_load_failure(const char* path, const char* reason);

// Notes a text noted before (as the module cache keeps it for a pair); null notes nothing.
void note_load_failure(const char* text);

// What the calling thread noted last since forget_load_failure; null when nothing.
const char* noted_load_failure();

}  // namespace libicv

#endif  // ICV_LIBICV_LOAD_FAILURE_H

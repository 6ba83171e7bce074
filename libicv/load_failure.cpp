// SPDX-License-Identifier: LGPL-2.1-or-later
// The calling thread's note of a module that could not be loaded, and icv_load_error, which
// shows it.
#include "load_failure.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "exported_api.h"

namespace libicv {
namespace {

// A path and the loader's reason fit; a longer text is cut, never overrun. One buffer per
// thread, so that the text stays valid while the thread makes no other call.
thread_local char noted[PATH_MAX + 256];

}  // namespace

void forget_load_failure() { noted[0] = '\0'; }

void note_load_failure(const char* path, const char* reason) {
    std::snprintf(noted, sizeof noted, "%s: %s", path, reason);
}

void note_load_failure(const char* text) {
    if (text == nullptr) return;
    std::snprintf(noted, sizeof noted, "%s", text);
}

const char* noted_load_failure() { return noted[0] != '\0' ? noted : nullptr; }

}  // namespace libicv

const char* icv_load_error(void) { return libicv::noted_load_failure(); }

// SPDX-License-Identifier: LGPL-2.1-or-later
// Where the engine looks for the transliteration library, and the library as this module loads
// it: once per process, at the first open, kept until the module itself is unloaded. The place
// is fixed when the module is built and, for an installed module, by where it was installed;
// no variable of the environment can change it.
#ifndef ICV_GENERIC_ICONV_TRANSLIT_LIBRARY_H
#define ICV_GENERIC_ICONV_TRANSLIT_LIBRARY_H

#include <climits>

#include "generic_iconv/generic_iconv.h"

namespace icv {

// Writes the path to dlopen into `path`: always a path (never empty), the same on every call
// while the module stays loaded.
void translit_library_path(char (&path)[PATH_MAX]);

// The library's loader handle and its entry `transliterate`; both null when the library is
// missing, the entry null when the library lacks it.
struct translit_library {
    void* handle;
    transliterate_fn transliterate;
};

// Loads the library on the first call from any thread; every later call returns the same
// answer without looking at the file system, so a library installed afterwards is seen only by
// a module loaded afresh.
const translit_library& shared_translit_library();

}  // namespace icv

#endif  // ICV_GENERIC_ICONV_TRANSLIT_LIBRARY_H

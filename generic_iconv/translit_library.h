// Where the engine looks for the transliteration library. The place is fixed when the module is
// built and, for an installed module, by where it was installed; no variable of the
// environment can change it.
#ifndef ICV_GENERIC_ICONV_TRANSLIT_LIBRARY_H
#define ICV_GENERIC_ICONV_TRANSLIT_LIBRARY_H

#include <climits>

namespace icv {

// Writes the path to dlopen into `path`: always a path (never empty), the same on every call
// while the module stays loaded. Worked out afresh on each call, so that the module keeps no
// state of its own, not even across being unloaded and loaded again.
void translit_library_path(char (&path)[PATH_MAX]);

}  // namespace icv

#endif  // ICV_GENERIC_ICONV_TRANSLIT_LIBRARY_H

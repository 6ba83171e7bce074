// SPDX-License-Identifier: LGPL-2.1-or-later
// Whether --unmappable=translit (or //TRANSLIT) can do anything: the module loads the
// transliteration library when a descriptor is opened, from a path fixed when the module is
// built (the CMake cache variable ICV_TRANSLIT_LIBRARY, which the tool is built with too).
// Without it every character the target lacks becomes "?", which deserves a warning.
#ifndef ICV_ICVCONV_TRANSLITERATION_CHECK_H
#define ICV_ICVCONV_TRANSLITERATION_CHECK_H

#include <optional>
#include <string>

namespace icvconv {

// Call after a descriptor was opened. None when some object loaded in the process offers the
// library's entry `transliterate` (a module built against another path finds its own
// library); else why the library at the path the build uses cannot serve.
std::optional<std::string> transliteration_unavailable();

}  // namespace icvconv

#endif  // ICV_ICVCONV_TRANSLITERATION_CHECK_H

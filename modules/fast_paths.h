// SPDX-License-Identifier: LGPL-2.1-or-later
// The pairs that have a fast path of their own (modules/<from>_<to>_runs.h): each one's
// conversion, the loop instantiated for the pair at compile time with its run converter, is
// written from modules/fast_path.cpp.in into a source of the codec library of its own.
// fast_paths.def, which the build writes (modules/CMakeLists.txt), lists them:
// ICV_FAST_PATH(from, to, from_prefix, to_prefix).
#ifndef ICV_MODULES_FAST_PATHS_H
#define ICV_MODULES_FAST_PATHS_H

#include <cstddef>

#include "generic_iconv/generic_iconv.h"

namespace icv::fast_paths {

#define ICV_FAST_PATH(from, to, from_prefix, to_prefix)                                  \
    size_t from_prefix##_to_##to_prefix(iconv_state* st, const char** inbuf,            \
                                        size_t* inbytesleft, char** outbuf,             \
                                        size_t* outbytesleft);
#include "fast_paths.def"
#undef ICV_FAST_PATH

}  // namespace icv::fast_paths

#endif  // ICV_MODULES_FAST_PATHS_H

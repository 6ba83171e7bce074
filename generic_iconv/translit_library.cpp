// Compiled into each module on its own, so that a build can give its modules another path.
#include "generic_iconv/translit_library.h"

#ifndef ICV_TRANSLIT_LIBRARY
#error "ICV_TRANSLIT_LIBRARY must name the transliteration library's path"
#endif

namespace icv {

const char translit_library_path[] = ICV_TRANSLIT_LIBRARY;

}  // namespace icv

// Where the engine looks for the transliteration library. The place is fixed when the module is
// built and, for an installed module, by where it was installed; no variable of the
// environment can change it.
#ifndef ICV_GENERIC_ICONV_TRANSLIT_LIBRARY_H
#define ICV_GENERIC_ICONV_TRANSLIT_LIBRARY_H

namespace icv {

// The path to dlopen; always a path (never null or empty), the same for every call.
const char* translit_library_path();

}  // namespace icv

#endif  // ICV_GENERIC_ICONV_TRANSLIT_LIBRARY_H

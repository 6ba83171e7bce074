// Where the engine looks for the transliteration library. The path is fixed when the module is
// built (CMake cache variable ICV_TRANSLIT_LIBRARY); nothing at run time can change it.
#ifndef ICV_GENERIC_ICONV_TRANSLIT_LIBRARY_H
#define ICV_GENERIC_ICONV_TRANSLIT_LIBRARY_H

namespace icv {

extern const char translit_library_path[];

}  // namespace icv

#endif  // ICV_GENERIC_ICONV_TRANSLIT_LIBRARY_H

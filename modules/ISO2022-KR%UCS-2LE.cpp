// The module from ISO-2022-KR to UCS-2 little-endian: it names the codec pair. Everything else
// comes from the engine (generic_iconv/) and the codecs (encodings/).
#include "encodings/ISO2022-KR.h"
#include "encodings/UCS-2.h"
#include "generic_iconv/iconv_common_impl.h"
#include "generic_iconv/icv_export.h"

extern "C" ICV_EXPORT void* _icv_open(void) {
    return icv::open_descriptor(&iso2022kr_desc, &ucs2le_desc);
}

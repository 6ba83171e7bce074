// The engine's exported functions, over any pair of encoding descriptors.
#include "generic_iconv/generic_iconv.h"

#include <dlfcn.h>

#include <cstdlib>

#include "generic_iconv/conversion.h"
#include "generic_iconv/icv_assert.h"
#include "generic_iconv/icv_export.h"
#include "generic_iconv/codec_access.h"
#include "generic_iconv/translit_library.h"

extern "C" {

ICV_EXPORT int _generic_iconv_open(iconv_state* st) {
    ICV_ASSERT(st != NULL && st->from_enc_udata == NULL && st->to_enc_udata == NULL);
    ICV_ASSERT(!st->from_wchar || !st->to_wchar);
    ICV_ASSERT(st->from_wchar? (NULL != st->from_enc->read_wchar): 1);
    ICV_ASSERT(st->to_wchar? (NULL != st->to_enc->output_wchar): 1);

    int result = 1;
    if (st->from_enc->init_udata != nullptr)
        result = st->from_enc->init_udata(&st->from_enc_udata) > 0 ? 1 : 0;
    if (st->to_enc->init_udata != nullptr && result == 1)
        result = st->to_enc->init_udata(&st->to_enc_udata) > 0 ? 1 : 0;

    // Looked for even after a failure, so that the caller's close releases it the same way.
    char translit_path[PATH_MAX];
    icv::translit_library_path(translit_path);
    st->translit_handle = dlopen(translit_path, RTLD_LAZY);
    if (st->translit_handle != nullptr) {
        st->translit_func =
            reinterpret_cast<transliterate_fn>(dlsym(st->translit_handle, "transliterate"));
    }
    return result;
}

ICV_EXPORT size_t _generic_iconv(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                                 char** outbuf, size_t* outbytesleft) {
    return icv::convert<icv::runtime_codecs>(st, inbuf, inbytesleft, outbuf, outbytesleft);
}

ICV_EXPORT void _generic_iconv_close(iconv_state* st) {
    if (st->from_enc_udata != nullptr) {
        std::free(st->from_enc_udata);
        st->from_enc_udata = nullptr;
    }
    if (st->to_enc_udata != nullptr) {
        std::free(st->to_enc_udata);
        st->to_enc_udata = nullptr;
    }
    if (st->translit_handle != nullptr) dlclose(st->translit_handle);
}

}  // extern "C"

// SPDX-License-Identifier: LGPL-2.1-or-later
// The engine's exported functions, over any pair of encoding descriptors, as every module has
// them: the conversion loop over the descriptors' slots is the codec library's, one for all
// modules (modules/codec_library.h).
#include "generic_iconv/generic_iconv.h"

#include <cstdlib>

#include "generic_iconv/icv_assert.h"
#include "generic_iconv/icv_export.h"
#include "generic_iconv/translit_library.h"
#include "modules/codec_library.h"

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

    // The module's one load of the library, shared by every descriptor; set even after a
    // failure, as the state of any opened descriptor is.
    const icv::translit_library& library = icv::shared_translit_library();
    st->translit_handle = library.handle;
    st->translit_func = library.transliterate;
    return result;
}

ICV_EXPORT size_t _generic_iconv(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                                 char** outbuf, size_t* outbytesleft) {
    return icv_codecs_convert_any(st, inbuf, inbytesleft, outbuf, outbytesleft);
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
    // translit_handle refers to the module's own load, which outlives every descriptor.
}

}  // extern "C"

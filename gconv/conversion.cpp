// SPDX-License-Identifier: LGPL-2.1-or-later
// What a call asks for, and the dispatch to the step's direction.
#include "gconv/conversion.h"

#include <gconv.h>

#include "gconv/step_sides.h"
#include "generic_iconv/iconv_common_impl.h"
#include "module_interface/icv_module.h"

namespace icv_gconv {

call call_for(iconv_state* st, int data_flags) {
    const bool ignore = (data_flags & __GCONV_IGNORE_ERRORS) != 0;
    const bool translit = (data_flags & __GCONV_TRANSLIT) != 0;
    // Transliteration, when asked for, serves characters ISO-2022-KR lacks (the library's
    // proposal, else "?"); under ignore alone the module drops them. Illegal input is stepped
    // over here, one character at a time, so that each is counted.
    int behaviour = translit ? static_cast<int>(ICV_MODULE_NON_ID_TRANSLITERATE)
                    : ignore ? static_cast<int>(ICV_MODULE_NON_ID_DISCARD)
                             : 0;
    _icv_iconvctl(st, ICV_MODULE_CTL_SET_BEHAVIOR, &behaviour);
    return call{st, ignore, translit, !ignore && !translit, 0, false};
}

int convert(call& c, const unsigned char** in, const unsigned char* inend, unsigned char** out,
            unsigned char* outend) {
    return writes_iso2022kr() ? encode(c, in, inend, out, outend)
                              : decode(c, in, inend, out, outend);
}

int final_status(const call& c, int status) {
    return status == __GCONV_EMPTY_INPUT && c.dropped ? __GCONV_ILLEGAL_INPUT : status;
}

}  // namespace icv_gconv

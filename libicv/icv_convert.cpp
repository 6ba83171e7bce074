// SPDX-License-Identifier: LGPL-2.1-or-later
// icv: the conversion call, passed straight to the module.
#include <cerrno>

#include "descriptor.h"

size_t icv(icv_t cd, char** inbuf, size_t* inbytesleft, char** outbuf, size_t* outbytesleft) {
    if (!libicv::is_usable_descriptor(cd)) {
        errno = EBADF;
        return static_cast<size_t>(-1);
    }
    // POSIX gives the input as char **; the module promises not to write through it. char* and
    // const char* are similar types, so the module may read the pointer through const char**.
    return cd->module.iconv(cd->module_cd, const_cast<const char**>(inbuf), inbytesleft, outbuf,
                           outbytesleft);
}

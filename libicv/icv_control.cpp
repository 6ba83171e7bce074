// SPDX-License-Identifier: LGPL-2.1-or-later
// icv_ctl: control requests go to the module, which alone knows its behaviour word.
#include <cerrno>

#include "descriptor.h"
#include "module_interface/icv_module.h"

// Requests and behaviour words go to the module unchanged, so the public names of icv.h must
// stand for the module interface's very values.
static_assert(ICV_GET_BEHAVIOR == ICV_MODULE_CTL_GET_BEHAVIOR);
static_assert(ICV_GET_DISCARD == ICV_MODULE_CTL_GET_DISCARD);
static_assert(ICV_GET_TRANSLITERATE == ICV_MODULE_CTL_GET_TRANSLITERATE);
static_assert(ICV_SET_BEHAVIOR == ICV_MODULE_CTL_SET_BEHAVIOR);
static_assert(ICV_SET_DISCARD == ICV_MODULE_CTL_SET_DISCARD);
static_assert(ICV_SET_TRANSLITERATE == ICV_MODULE_CTL_SET_TRANSLITERATE);
static_assert(ICV_GET_RESERVED == ICV_MODULE_CTL_GET_RESERVED);
static_assert(ICV_NEW_INPUT == ICV_MODULE_CTL_NEW_INPUT);
static_assert(ICV_STR_IGNORE_NULL == ICV_MODULE_STR_IGNORE_NULL);
static_assert(ICV_STR_REPLACE_INVALID == ICV_MODULE_STR_REPLACE_INVALID);
static_assert(ICV_ILLEGAL_DISCARD == ICV_MODULE_ILLEGAL_DISCARD);
static_assert(ICV_ILLEGAL_REPLACE_HEX == ICV_MODULE_ILLEGAL_REPLACE_HEX);
static_assert(ICV_ILLEGAL_RESTORE_HEX == ICV_MODULE_ILLEGAL_RESTORE_HEX);
static_assert(ICV_NON_ID_DISCARD == ICV_MODULE_NON_ID_DISCARD);
static_assert(ICV_NON_ID_REPLACE_HEX == ICV_MODULE_NON_ID_REPLACE_HEX);
static_assert(ICV_NON_ID_RESTORE_HEX == ICV_MODULE_NON_ID_RESTORE_HEX);
static_assert(ICV_NON_ID_TRANSLITERATE == ICV_MODULE_NON_ID_TRANSLITERATE);
static_assert(ICV_NON_ID_ESCAPE_C == ICV_MODULE_NON_ID_ESCAPE_C);
static_assert(ICV_NON_ID_ESCAPE_JAVA == ICV_MODULE_NON_ID_ESCAPE_JAVA);
static_assert(ICV_NON_ID_ESCAPE_XML == ICV_MODULE_NON_ID_ESCAPE_XML);
static_assert(ICV_MARK_KEEP == ICV_MODULE_MARK_KEEP);
static_assert(ICV_MARK_ADD == ICV_MODULE_MARK_ADD);

int icv_ctl(icv_t cd, int request, void* arg) {
    if (!libicv::is_usable_descriptor(cd)) {
        errno = EBADF;
        return -1;
    }
    if (arg == nullptr) {
        errno = EINVAL;
        return -1;
    }
    if (cd->module.control == nullptr) {
        errno = ENOTSUP;
        return -1;
    }
    return cd->module.control(cd->module_cd, request, static_cast<int*>(arg));
}

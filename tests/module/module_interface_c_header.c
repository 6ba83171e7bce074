// SPDX-License-Identifier: LGPL-2.1-or-later
/* module_interface/icv_module.h as a C framework sees it: compiled as C, a module bound with
 * icv_module_bind and driven through every entry point a framework uses, with the request and
 * flag values of the header. */
#include <dlfcn.h>
#include <errno.h>

#include "module_interface/icv_module.h"

/* Loads the UCS-2LE to ISO-2022-KR module at `path` and converts U+AC00 with it; returns 0
 * when every step gave what the interface promises, or the number of the step that did not. */
int icv_module_interface_from_c(const char *path) {
    static const char expected[] = "\x1b$)C\x0e\x30\x21\x0f";
    char input[] = {0x00, (char)0xAC};
    char output[16];
    const char *in = input;
    char *out = output;
    size_t in_left = sizeof input;
    size_t out_left = sizeof output;
    int behaviour = -1;
    struct icv_module_entries entries;
    void *cd;
    int step = 0;
    size_t i;

    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == NULL) return 1;
    if (icv_module_bind(handle, &entries) != 1) step = 2;
    else if (entries.open_attr == NULL || entries.iconvctl == NULL || entries.iconvstr == NULL ||
             entries.generic_open == NULL || entries.generic_iconv == NULL ||
             entries.generic_close == NULL)
        step = 3;
    if (step != 0) {
        dlclose(handle);
        return step;
    }
    cd = entries.open();
    if (cd == (void *)-1) step = 4;
    else if (entries.iconv(cd, &in, &in_left, &out, &out_left) != 0 || in_left != 0) step = 5;
    else if (entries.iconv(cd, NULL, NULL, &out, &out_left) == (size_t)-1) step = 6;
    else if ((size_t)(out - output) != sizeof expected - 1) step = 7;
    if (step == 0)
        for (i = 0; i + 1 < sizeof expected; ++i)
            if (output[i] != expected[i]) step = 8;
    behaviour = (int)(ICV_MODULE_NON_ID_DISCARD | ICV_MODULE_ILLEGAL_REPLACE_HEX);
    if (step == 0 && entries.iconvctl(cd, ICV_MODULE_CTL_SET_BEHAVIOR, &behaviour) != 0) step = 9;
    behaviour = -1;
    if (step == 0 && (entries.iconvctl(cd, ICV_MODULE_CTL_GET_DISCARD, &behaviour) != 0 ||
                      behaviour != 1))
        step = 10;
    if (step == 0 && (entries.iconvctl(cd, 99, &behaviour) != -1 || errno != ENOTSUP)) step = 11;
    if (cd != (void *)-1) entries.close(cd);
    dlclose(handle);
    return step;
}

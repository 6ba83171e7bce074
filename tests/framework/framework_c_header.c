// SPDX-License-Identifier: LGPL-2.1-or-later
/* icv.h as a C program sees it: compiled as C, and used once through every call it declares so
 * that a C-only construct in the header would fail here, not in a user's build. */
#include <errno.h>

#include "icv.h"

static void count_pair(const char *fromcode, const char *tocode, void *context) {
    (void)fromcode;
    (void)tocode;
    ++*(int *)context;
}

static void count_names(const char *canonical, const char *const *aliases, void *context) {
    (void)canonical;
    (void)aliases;
    ++*(int *)context;
}

/* Converts "A" (UCS-2LE) to ISO-2022-KR and back to the initial state through the C API;
 * returns 0 when every step gave what icv.h promises, or the number of the step that did not. */
int icv_c_header_round_trip(void) {
    char input[] = {'A', 0};
    char output[16];
    char *in = input;
    char *out = output;
    size_t in_left = sizeof input;
    size_t out_left = sizeof output;
    int discard = -1;
    int pairs = 0;
    size_t str_in_left = sizeof input;
    size_t str_out_left = sizeof output;

    icv_t cd = icv_open("ISO-2022-KR", "UCS-2LE");
    if (cd == (icv_t)-1) return 1;
    if (icv(cd, &in, &in_left, &out, &out_left) != 0 || in_left != 0) return 2;
    if (icv(cd, NULL, NULL, &out, &out_left) == (size_t)-1) return 3;
    if (out - output != 1 || output[0] != 'A') return 4;
    if (icv_ctl(cd, ICV_GET_DISCARD, &discard) != 0 || discard != 0) return 5;
    if (icv_close(cd) != 0) return 6;
    if (icv_close(NULL) != -1 || errno != EBADF) return 7;
    if (icv_str("ISO-2022-KR", "UCS-2LE", input, &str_in_left, output, &str_out_left,
                ICV_STR_IGNORE_NULL) != 0 || str_in_left != 0)
        return 8;
    if (icv_list(count_pair, &pairs) < 1 || pairs < 1) return 9;
    if (ICV_MAX_CODESET_NAME != 64) return 10;
    {
        char canonical[ICV_MAX_CODESET_NAME + 1];
        if (icv_canonical_name("csISO2022KR", canonical, sizeof canonical) != 0 ||
            canonical[0] != 'I')
            return 11;
    }
    if (icv_code_unit("UCS-2LE") != 2) return 12;
    if (icv_output_bound("ISO-2022-KR", "UCS-2LE") == 0) return 13;
    if (icv_list_names(count_names, &pairs) < 1) return 14;
    {
        const char cut[] = "a\xEA\xB0";
        unsigned stream = 0;
        if (icv_whole_characters("UTF-8", cut, 3, &stream) != 1) return 15;
    }
    if (icv_character_width("UCS-2LE") != 2) return 16;
    {
        /* U+00E9, which ISO-2022-KR lacks, as its escape in XML's form */
        char e_acute[] = {(char)0xE9, 0};
        int escape = ICV_NON_ID_ESCAPE_XML;
        in = e_acute;
        in_left = sizeof e_acute;
        out = output;
        out_left = sizeof output;
        cd = icv_open("ISO-2022-KR", "UCS-2LE");
        if (cd == (icv_t)-1 || icv_ctl(cd, ICV_SET_BEHAVIOR, &escape) != 0) return 19;
        if (icv(cd, &in, &in_left, &out, &out_left) != 2 || out - output != 8 ||
            output[0] != '&' || output[7] != ';')
            return 20;
        icv_close(cd);
    }
    if (icv_load_error() != NULL) return 17; /* the last open succeeded */
    if (icv_release_modules() != 0) return 18;
    return 0;
}

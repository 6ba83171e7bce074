// SPDX-License-Identifier: LGPL-2.1-or-later
/* An application outside the project, built against the installed icv: it converts "A" and
 * U+AC00 from UCS-2LE to ISO-2022-KR and prints the bytes in hexadecimal. */
#include <icv.h>
#include <stdio.h>

int main(void) {
    char input[] = {0x41, 0x00, 0x00, (char)0xAC};
    char output[32];
    char *in = input, *out = output;
    size_t in_left = sizeof input, out_left = sizeof output;

    icv_t cd = icv_open("ISO-2022-KR", "UCS-2LE");
    if (cd == (icv_t)-1) {
        perror("icv_open");
        return 1;
    }
    if (icv(cd, &in, &in_left, &out, &out_left) == (size_t)-1 ||
        icv(cd, NULL, NULL, &out, &out_left) == (size_t)-1) {
        perror("icv");
        return 1;
    }
    icv_close(cd);
    for (char *p = output; p < out; ++p) printf("%02X%s", (unsigned char)*p, p + 1 < out ? " " : "\n");
    return 0;
}

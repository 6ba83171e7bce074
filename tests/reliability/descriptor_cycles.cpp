// SPDX-License-Identifier: LGPL-2.1-or-later
// Opens, uses and closes descriptors of a module many times, in every way a caller can: run
// under valgrind, a block left behind by any of them is a leak report and a failed test.
#include <cstdio>
#include <cstdlib>

#include "module_interface/icv_module.h"
#include "module_interface/loaded_module.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    const icv_loaded_module module(argv[1]);
    if (!module.loaded()) {
        std::fprintf(stderr, "%s\n", module.error().c_str());
        return 2;
    }
    const icv_module_entries& entries = module.entries();
    if (entries.open_attr == nullptr || entries.iconvstr == nullptr) {
        std::fprintf(stderr, "module lacks an entry point\n");
        return 2;
    }
    const auto open = entries.open;
    const auto open_attr = entries.open_attr;
    const auto iconv = entries.iconv;
    const auto close = entries.close;
    const auto iconvstr = entries.iconvstr;

    static const char text[] = "A\0\x00\xAC" "\xE9\0" "\x00\xD8";  // A, U+AC00, U+00E9, surrogate
    for (int i = 0; i < 50; ++i) {
        close(open());

        void* cd = open_attr(0x0200, nullptr);
        const char* in = text;
        size_t in_left = sizeof text - 1;
        char out[64];
        char* o = out;
        size_t room = sizeof out;
        iconv(cd, &in, &in_left, &o, &room);
        iconv(cd, nullptr, nullptr, &o, &room);
        close(cd);

        size_t src_len = sizeof text - 1;
        size_t dst_len = sizeof out;
        iconvstr(text, &src_len, out, &dst_len, 0);
    }
    return 0;
}

// SPDX-License-Identifier: LGPL-2.1-or-later
// johab_steps read|write: the JOHAB codec's decisions on many small inputs, one per line, for
// tools/compare_johab.py while JOHAB has no modules of its own.
//
//   read:  each line of standard input is a byte string in hexadecimal ("88 61"); the answer
//          is its reads from the start, "<bytes taken>:<what>" separated by spaces, what being
//          the code point (U+AC00), EILSEQ or EINVAL (which ends the line), as the engine's
//          loop would read it with illegal input discarded.
//   write: each line is a code point in hexadecimal; the answer is its bytes in hexadecimal,
//          or "-" when JOHAB has no code for it.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "encodings/JOHAB.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_steps.h"

namespace {

std::string read_steps(const std::string& input) {
    iconv_state st{};
    std::string steps;
    size_t pos = 0;
    while (pos < input.size()) {
        uint32_t inc = 0;
        st._errno = 0;
        const int len = johab_desc.read_char(&st, input.data() + pos, input.size() - pos, &inc);
        if (!steps.empty()) steps += ' ';
        steps += std::to_string(len) + ':';
        if (st._errno == EINVAL) return steps + "EINVAL";
        if (st._errno == EILSEQ) {
            steps += "EILSEQ";
        } else {
            uint32_t ucs4[4];
            size_t ucs4_len = 0;
            if (johab_desc.inc_to_ucs4(ucs4, &ucs4_len, inc) <= 0) return steps + "no code point";
            char cp[16];
            std::snprintf(cp, sizeof cp, "U+%04X", ucs4[0]);
            steps += cp;
        }
        if (len <= 0) break;
        pos += static_cast<size_t>(len);
    }
    return steps;
}

std::string written(uint32_t cp) {
    icv_test::codec_state s(johab_desc);
    bool has_form = false;
    const std::string out = s.write(cp, 16, &has_form);
    return has_form ? icv_test::hex(out) : "-";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode != "read" && mode != "write") {
        std::fprintf(stderr, "usage: johab_steps read|write < lines\n");
        return 2;
    }
    for (std::string line; std::getline(std::cin, line);) {
        if (mode == "read") {
            std::cout << read_steps(icv_test::bytes(line)) << '\n';
        } else {
            std::cout << written(static_cast<uint32_t>(std::stoul(line, nullptr, 16))) << '\n';
        }
    }
    return 0;
}

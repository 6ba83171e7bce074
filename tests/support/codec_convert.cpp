// SPDX-License-Identifier: LGPL-2.1-or-later
// codec_convert FROM TO [FLAGS]: standard input converted between two of the codecs by the
// engine of a built module, for tools/compare_codecs_with_python.py while the codecs have no
// modules of their own. One conversion call over the whole input with the behaviour flags
// given (a number), then the end of the stream; the output goes to standard output. On failure
// it writes what was converted, reports "errno N at byte K" on standard error and exits 1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/codec_descriptors.h"
#include "encodings/registry.h"
#include "generic_iconv/generic_iconv.h"
#include "tests/support/module_under_test.h"


namespace {

struct named_codec {
    std::string_view name;
    const encoding_desc* desc;
};

// A codec by any of its names. The module's own ISO-2022-KR codec is taken from the module;
// the rest are linked in.
const encoding_desc* codec_named(const std::string& name, const icv_test::module_under_test& m) {
    static const named_codec codecs[] = {
#define ICV_CODEC(canonical, prefix, ...) {canonical, &prefix##_desc},
#define ICV_TABLE(...)
#include "encodings/codecs.def"
#undef ICV_TABLE
#undef ICV_CODEC
    };
    const icv_registry::encoding_entry* entry = icv_registry::find_encoding(name);
    if (entry == nullptr) return nullptr;
    if (entry->canonical == "ISO2022-KR") return m.iso2022kr;
    for (const named_codec& c : codecs)
        if (entry->canonical == c.name) return c.desc;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: codec_convert FROM TO [FLAGS]\n");
        return 2;
    }
    const icv_test::module_under_test& m = icv_test::ucs2le_to_iso2022kr();
    const encoding_desc* from = codec_named(argv[1], m);
    const encoding_desc* to = codec_named(argv[2], m);
    if (from == nullptr || to == nullptr) {
        std::fprintf(stderr, "codec_convert: unknown codec\n");
        return 2;
    }
    const std::string input((std::istreambuf_iterator<char>(std::cin)),
                            std::istreambuf_iterator<char>());
    icv_test::descriptor d(m, *from, *to);
    d.state()->flags = argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0)) : 0;
    const icv_test::call_record r = d.convert(input, input.size() * 32 + 64);
    std::fwrite(r.output.data(), 1, r.output.size(), stdout);
    if (r.result == icv_test::failed) {
        std::fprintf(stderr, "errno %d at byte %zu\n", r.error, r.consumed);
        return 1;
    }
    const icv_test::call_record end = d.flush();
    std::fwrite(end.output.data(), 1, end.output.size(), stdout);
    return 0;
}

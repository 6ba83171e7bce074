// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/inputs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/text_check.h"

namespace bench {
namespace {

std::u16string read_text(const std::string& data_dir, const char* name) {
    const std::string path = data_dir + "/" + name + ".ucs2le";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "icv_bench: cannot read %s (build the target icv_bench first)\n",
                     path.c_str());
        std::exit(2);
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return from_ucs2le(bytes.data(), bytes.size());
}

}  // namespace

bench_texts::bench_texts(const std::string& data_dir)
    : prose_(read_text(data_dir, "prose")),
      ascii_(read_text(data_dir, "ascii")),
      alternating_(read_text(data_dir, "alternating")),
      unmappable_(read_text(data_dir, "unmappable")) {}

std::vector<std::u16string> bench_texts::pieces(text_source source, std::size_t copies) const {
    switch (source) {
        case text_source::prose:
            return {prose_};
        case text_source::large_prose: {
            std::u16string large;
            for (std::size_t i = 0; i < copies; ++i) large += prose_;
            return {large};
        }
        case text_source::ascii:
            return {ascii_};
        case text_source::alternating:
            return {alternating_};
        case text_source::unmappable:
            return {unmappable_};
        case text_source::prose_strings: {
            std::vector<std::u16string> strings;
            for (std::size_t i = 0; i < short_string_count; ++i) {
                strings.push_back(prose_.substr(i * short_string_characters, short_string_characters));
            }
            return strings;
        }
    }
    return {};
}

}  // namespace bench

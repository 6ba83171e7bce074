// SPDX-License-Identifier: LGPL-2.1-or-later
// The samples of every codec (tests/codec_samples.def) as bytes: the texts "A", "B" and "가", a
// character ISO-2022-KR lacks and what it becomes, illegal input, the marks, a character above
// U+FFFF, a mixed text and the fuzzers' seeds.
#ifndef ICV_TESTS_SUPPORT_CODEC_SAMPLES_H
#define ICV_TESTS_SUPPORT_CODEC_SAMPLES_H

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/bytes.h"

namespace icv_test {

struct codec_sample {
    std::string canonical;
    std::string alias;
    std::string a;
    std::string b;
    std::string ga;
    std::string lacking;  // empty: the codec has nothing ISO-2022-KR lacks
    std::string lacking_as_iso2022kr;
    std::string illegal;
    std::string mark;
    std::string dropped_mark;  // empty: the codec takes none
    std::string astral;  // empty: the codec has no character above U+FFFF
    std::string mixed;
    std::vector<std::string> seeds;

    // Bytes of one code unit, as "A" shows it.
    size_t code_unit() const { return a.size(); }
    // ASCII text in the codec, unit by unit, spelled as `a` spells "A".
    std::string ascii(std::string_view text) const {
        std::string out;
        for (char ch : text) {
            std::string unit = a;
            std::replace(unit.begin(), unit.end(), 'A', ch);
            out += unit;
        }
        return out;
    }
    // The most bytes one of its sample characters takes.
    size_t longest_character() const {
        return std::max({a.size(), ga.size(), lacking.size(), astral.size()});
    }
};

// For GoogleTest's messages: the codec's name.
inline void PrintTo(const codec_sample& s, std::ostream* os) { *os << s.canonical; }

inline std::vector<std::string> split_seeds(std::string_view list) {
    std::vector<std::string> seeds;
    while (!list.empty()) {
        const size_t bar = std::min(list.find('|'), list.size());
        seeds.push_back(bytes(list.substr(0, bar)));
        list.remove_prefix(std::min(bar + 1, list.size()));
    }
    return seeds;
}

inline const std::vector<codec_sample>& codec_samples() {
    static const std::vector<codec_sample> samples = {
#define ICV_SAMPLE(canonical, alias, a, b, ga, lacking, lacking_as_iso2022kr, illegal, mark,  \
                   dropped_mark, astral, mixed, seeds)                                        \
    {canonical,     alias,         bytes(a),      bytes(b),                                   \
     bytes(ga),     bytes(lacking), bytes(lacking_as_iso2022kr), bytes(illegal),              \
     bytes(mark),   bytes(dropped_mark), bytes(astral), bytes(mixed), split_seeds(seeds)},
#include "tests/codec_samples.def"
#undef ICV_SAMPLE
    };
    return samples;
}

// The row of a codec; a codec without one is an error of the table.
inline const codec_sample& sample_of(std::string_view canonical) {
    for (const codec_sample& s : codec_samples())
        if (s.canonical == canonical) return s;
    throw std::invalid_argument("tests/codec_samples.def has no row for " + std::string(canonical));
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_CODEC_SAMPLES_H

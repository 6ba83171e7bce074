// SPDX-License-Identifier: LGPL-2.1-or-later
// Every pair's own conversion against the per-character engine: the module's _icv_iconv (the
// pair's fast path, or the block path for a pair without one) and its _generic_iconv drive twin
// descriptors with the same calls (tests/support/twin_descriptors.h), on text made in the
// source codec from words of all kinds and from the codec's own trouble (its row of
// tests/codec_samples.def), short and long, under every policy. One case per pair; the pairs
// with fast paths have cases of their own in dispatch_equivalence_test, once per run kernel.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "generic_iconv/generic_iconv.h"
#include "tests/support/codec_samples.h"
#include "tests/support/codec_texts.h"
#include "tests/support/codecs.h"
#include "tests/support/module_under_test.h"
#include "tests/support/twin_descriptors.h"
#include "tests/support/visible_state.h"

namespace icv_test {
namespace {

// The words texts are made of: Korean of KS X 1001 and beyond it, Hanja, symbols, jamo, the
// Hangul of Unicode 1.1, Latin, a character above U+FFFF, marks, ASCII and hexadecimal text.
const std::u32string words[] = {
    U"\uAC00\uB098\uB2E4 ", U"\uD55C\uAE00", U" ", U"\n", U"hello ", U"\uB620\uBC29",
    U"\uAC02\uAC03", U"\u4E00\u5927", U"\u00B7\u203B\u2605\u300E", U"\u3131\u314F",
    U"\u3400", U"caf\u00E9", U"\U0001F600", U"\uFEFF", U"\uFFFE", U"IL--41", U"NI--e9",
    U"IL-", U"a longer line of plain text, more than sixteen bytes ", U"\uF700",
};

// The source codec's trouble: its illegal input, its marks, its fuzzers' seeds, its mixed
// text, a character cut off, NUL.
std::vector<std::string> trouble_of(const codec_sample& c) {
    std::vector<std::string> pieces = {c.illegal, c.mark, c.dropped_mark, c.mixed,
                                       c.ga.substr(0, c.ga.size() - 1), c.ascii(std::string(1, '\0')),
                                       c.astral, c.lacking};
    pieces.insert(pieces.end(), c.seeds.begin(), c.seeds.end());
    return pieces;
}

pair_side side_of(const pair& p) {
    const linked_codec& from = linked_codec_named(p.from);
    const linked_codec& to = linked_codec_named(p.to);
    const encoding_desc* source = from.descriptor;
    const std::vector<std::string> trouble = trouble_of(sample_of(p.from));
    const auto random_text = [source, trouble](std::mt19937& rng, size_t pieces) {
        std::string text;
        for (size_t i = 0; i < pieces; ++i)
            text += rng() % 3 == 0 ? trouble[rng() % trouble.size()]
                                   : written(*source, words[rng() % std::size(words)]);
        return text;
    };
    // Stretches of words written in one go, as a writer writes a text, and now and then some
    // trouble between them.
    const auto long_text = [source, trouble](std::mt19937& rng, size_t bytes) {
        std::string text;
        while (text.size() < bytes) {
            std::u32string stretch;
            for (unsigned n = 1 + rng() % 60; n > 0; --n) stretch += words[rng() % 12];
            text += written(*source, stretch);
            if (rng() % 4 == 0) text += trouble[rng() % trouble.size()];
        }
        return text;
    };
    return {states_of(from.private_data, to.private_data), random_text, long_text};
}

class every_pair : public ::testing::TestWithParam<pair> {};

TEST_P(every_pair, own_conversion_is_the_per_character_engine) {
    const pair& p = GetParam();
    const module_under_test m(variant_path(with_translit, p.from, p.to), nullptr);
    const pair_side side = side_of(p);
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        run_twins(m, side, seed, 25);
        if (HasFatalFailure()) return;
    }
    for (uint32_t seed = 100; seed <= 102; ++seed) {
        run_twins(m, side, seed, 3, true);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(pairs, every_pair, ::testing::ValuesIn(pairs),
                         [](const auto& info) { return case_name(info.param.name()); });

}  // namespace
}  // namespace icv_test

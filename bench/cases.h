// SPDX-License-Identifier: LGPL-2.1-or-later
// The cases of the bench, as a table (cases.cpp): each a pair of encodings, an input, a policy
// for the characters the target lacks, a call shape, and the implementations that time it,
// less those that lack the policy or the shape. Every case times the converters of its pair
// (bench/converters.h) and is checked before it is timed.
#ifndef ICV_BENCH_CASES_H
#define ICV_BENCH_CASES_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "bench/converters.h"
#include "bench/inputs.h"

namespace bench {

// One piece of a case's input, with what its output must read back as. The texts are shared:
// the every-pair cases of one source read the same bytes, and would not fit in memory each with
// a copy of its own.
struct piece {
    std::shared_ptr<const std::string> bytes;         // what the converters read
    std::shared_ptr<const std::string> icu_bytes;     // ICU's form of them (bench/text_check.h);
                                                      // null: the same
    std::shared_ptr<const std::u16string> text;       // what the output reads back as (the
                                                      // reference decoder)
    std::shared_ptr<const std::u16string> icu_text;   // ICU's; null: the same

    const std::string& input() const { return *bytes; }
    const std::u16string& expected() const { return *text; }
    const std::string& input_for(const converter& c) const {
        return c.how == implementation::icu && icu_bytes ? *icu_bytes : *bytes;
    }
    const std::u16string& expected_for(const converter& c) const {
        return c.how == implementation::icu && icu_text ? *icu_text : *text;
    }
};

// Where the summary shows a case.
enum class summary_table {
    throughput,   // the main table, by pair
    every_pair,   // the tables per run kernel, a row per pair of the registry
    threads,      // its own table, per thread count
};

struct bench_case {
    std::string key;    // "ucs2le_to_iso2022kr/prose"; the benchmarks add "+module" and so on
    std::string label;  // in the summary
    encoding_pair pair;
    policy unmappable;
    call_shape shape;
    std::vector<converter> converters;
    std::vector<piece> pieces;
    // Transliteration has no text to expect: what the module writes through the framework is
    // the reference of the others, and must differ from this, the text with "?" instead.
    std::u16string must_differ_from;
    summary_table table;

    std::string name_of(const converter& c) const { return key + "+" + c.name; }
    // Figures per string as well as per byte.
    bool per_string() const { return pieces.size() > 1; }
    std::size_t input_bytes() const;  // of all its pieces
    // The most output any piece can take: hexadecimal text, 12 bytes for one unmappable
    // UCS-2LE character, and the shifts.
    std::size_t output_room() const;
};

// What the case set is made of: the large texts whole (`quick`: one copy of each text, from the
// cache, for a look that everything runs) and the cases whose keys match `keys` (all when empty).
struct case_options {
    bool quick = false;
    std::string keys;  // a regular expression (ECMAScript), searched in each key
};

// The cases of the table the build and the texts allow, then one per pair of the registry that
// the table does not have (every_pair_key); `notes` gets the summary's notes, among them why a
// case was left out.
std::vector<bench_case> make_cases(const bench_texts& texts, const case_options& options,
                                   std::vector<std::string>* notes);

// The every-pair case of a pair: Korean prose, or English prose where either codeset is ASCII,
// which cannot hold Korean. The key is "<pair>/prose" or "<pair>/english".
std::string every_pair_key(const encoding_pair& pair);

// The ratio a pair should reach against the better of the C library and ICU: 5x with
// ISO-2022-KR on either side, 3x otherwise.
double wanted_ratio(const encoding_pair& pair);

// The thread counts of the shape threads.
const std::vector<int>& thread_counts();

}  // namespace bench

#endif  // ICV_BENCH_CASES_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The cases of the bench, as a table (cases.cpp): each a pair of encodings, an input, a policy
// for the characters the target lacks, a call shape, and the implementations that time it,
// less those that lack the policy or the shape. Every case times the converters of its pair
// (bench/converters.h) and is checked before it is timed.
#ifndef ICV_BENCH_CASES_H
#define ICV_BENCH_CASES_H

#include <cstddef>
#include <string>
#include <vector>

#include "bench/converters.h"
#include "bench/inputs.h"

namespace bench {

// One piece of a case's input, with what its output must read back as.
struct piece {
    std::string input;            // the bytes the converters read
    std::string icu_input;        // ICU's form of them (bench/text_check.h); empty: the same
    std::u16string expected;      // the text the output reads back as (the reference decoder)
    std::u16string icu_expected;  // ICU's; empty: the same

    const std::string& input_for(const converter& c) const {
        return c.how == implementation::icu && !icu_input.empty() ? icu_input : input;
    }
    const std::u16string& expected_for(const converter& c) const {
        return c.how == implementation::icu && !icu_expected.empty() ? icu_expected : expected;
    }
};

// Where the summary shows a case.
enum class summary_table {
    throughput,   // the main table, by pair
    other_pairs,  // the modules of the other encodings against the C library and ICU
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
    double wanted_ratio;  // other_pairs: ours against the better of the C library and ICU

    std::string name_of(const converter& c) const { return key + "+" + c.name; }
    // Figures per string as well as per byte.
    bool per_string() const { return pieces.size() > 1; }
    std::size_t input_bytes() const;
    // The most output any piece can take: hexadecimal text, 12 bytes for one unmappable
    // UCS-2LE character, and the shifts.
    std::size_t output_room() const;
};

// The cases of the table the build and the texts allow; `notes` gets the summary's notes,
// among them why a case was left out.
std::vector<bench_case> make_cases(const bench_texts& texts, std::vector<std::string>* notes);

// The thread counts of the shape threads.
const std::vector<int>& thread_counts();

}  // namespace bench

#endif  // ICV_BENCH_CASES_H

// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/cases.h"

#include <algorithm>
#include <cstdio>

#include "bench/module_files.h"
#include "bench/text_check.h"

namespace bench {
namespace {

constexpr implementation_set every_converter =
    set_of(implementation::framework) | set_of(implementation::module) |
    set_of(implementation::libc) | set_of(implementation::icu) | set_of(implementation::python) |
    set_of(implementation::memcpy);
// Each through its ordinary API: the framework's icv, iconv, ICU.
constexpr implementation_set ordinary_apis = set_of(implementation::framework) |
                                            set_of(implementation::libc) |
                                            set_of(implementation::icu);
// And memcpy of a buffer of the input's size, the ceiling.
constexpr implementation_set ordinary_apis_and_memcpy =
    ordinary_apis | set_of(implementation::memcpy);
constexpr bool with_kernels = true;
constexpr bool without_kernels = false;

struct case_row {
    const char* from;
    const char* to;
    const char* name;
    const char* label;
    text_source text;
    policy unmappable;
    call_shape shape;
    implementation_set timed_by;
    bool kernels;  // also timed with each run kernel, where the build has the copy for them
    summary_table table;
    double wanted_ratio;
    const char* note;
};

const case_row case_rows[] = {
    {"UCS-2LE", "ISO-2022-KR", "prose", "Korean prose", text_source::large_prose,
     policy::lossless, call_shape::whole, every_converter, with_kernels,
     summary_table::throughput, 0, nullptr},
    {"UCS-2LE", "ISO-2022-KR", "ascii", "ASCII (English prose)", text_source::ascii,
     policy::lossless, call_shape::whole, every_converter, with_kernels,
     summary_table::throughput, 0, nullptr},
    {"UCS-2LE", "ISO-2022-KR", "alternating", "Hangul/ASCII alternating",
     text_source::alternating, policy::lossless, call_shape::whole, every_converter, with_kernels,
     summary_table::throughput, 0, nullptr},
    {"UCS-2LE", "ISO-2022-KR", "unmappable_replace", "30% unmappable, \"?\"",
     text_source::unmappable, policy::question_mark, call_shape::whole, every_converter,
     without_kernels, summary_table::throughput, 0,
     "unmappable: the C library is opened as ISO-2022-KR//TRANSLIT, which writes \"?\" for these "
     "characters; only the converters that write \"?\" compare equal, so NI-- and "
     "transliteration are ours alone"},
    {"UCS-2LE", "ISO-2022-KR", "unmappable_hex", "30% unmappable, NI--XX", text_source::unmappable,
     policy::hex, call_shape::whole, every_converter, without_kernels, summary_table::throughput,
     0, nullptr},
    {"UCS-2LE", "ISO-2022-KR", "unmappable_translit", "30% unmappable, translit",
     text_source::unmappable, policy::transliterate, call_shape::whole, every_converter,
     without_kernels, summary_table::throughput, 0, nullptr},
    {"UCS-2LE", "ISO-2022-KR", "stream64", "prose, 64-byte output", text_source::prose,
     policy::lossless, call_shape::stream64, every_converter, without_kernels,
     summary_table::throughput, 0, nullptr},
    {"UCS-2LE", "ISO-2022-KR", "short", "short strings (icv_str)", text_source::prose_strings,
     policy::lossless, call_shape::one_shot, every_converter, without_kernels,
     summary_table::throughput, 0,
     "short: icv_str finds the module the framework keeps and opens a descriptor of it per "
     "call; short_held holds another descriptor open meanwhile"},
    {"UCS-2LE", "ISO-2022-KR", "short_held", "short, module held", text_source::prose_strings,
     policy::lossless, call_shape::one_shot_held, every_converter, without_kernels,
     summary_table::throughput, 0, nullptr},
    {"UCS-2LE", "ISO-2022-KR", "prose_threads", "Korean prose", text_source::prose,
     policy::lossless, call_shape::threads, every_converter, without_kernels,
     summary_table::threads, 0, nullptr},
    // The reverse direction reads what the C library's ISO-2022-KR writes for the text.
    {"ISO-2022-KR", "UCS-2LE", "prose", "Korean prose", text_source::large_prose,
     policy::lossless, call_shape::whole, every_converter, with_kernels,
     summary_table::throughput, 0, nullptr},
    {"ISO-2022-KR", "UCS-2LE", "ascii", "ASCII (English prose)", text_source::ascii,
     policy::lossless, call_shape::whole, every_converter, with_kernels,
     summary_table::throughput, 0, nullptr},
    // The other encodings: the same prose, as the C library writes it in each source.
    {"UTF-8", "ISO-2022-KR", "prose", "UTF-8 Korean prose to ISO-2022-KR",
     text_source::large_prose, policy::lossless, call_shape::whole, ordinary_apis_and_memcpy,
     with_kernels, summary_table::other_pairs, 3.0, nullptr},
    {"EUC-KR", "ISO-2022-KR", "prose", "EUC-KR Korean prose to ISO-2022-KR",
     text_source::large_prose, policy::lossless, call_shape::whole, ordinary_apis_and_memcpy,
     with_kernels, summary_table::other_pairs, 5.0, nullptr},
    {"ISO-2022-KR", "UTF-8", "prose", "ISO-2022-KR Korean prose to UTF-8",
     text_source::large_prose, policy::lossless, call_shape::whole, ordinary_apis_and_memcpy,
     with_kernels, summary_table::other_pairs, 2.0, nullptr},
    // The pairs whose fast paths are the kernels' directions between EUC-KR and ISO-2022-KR,
    // and the UCS-2LE pair's kernels in the other byte orders.
    {"CP949", "ISO-2022-KR", "prose", "CP949 Korean prose to ISO-2022-KR",
     text_source::large_prose, policy::lossless, call_shape::whole, ordinary_apis_and_memcpy,
     with_kernels, summary_table::other_pairs, 5.0, nullptr},
    {"ISO-2022-KR", "EUC-KR", "prose", "ISO-2022-KR Korean prose to EUC-KR",
     text_source::large_prose, policy::lossless, call_shape::whole, ordinary_apis_and_memcpy,
     with_kernels, summary_table::other_pairs, 5.0, nullptr},
    {"ISO-2022-KR", "CP949", "prose", "ISO-2022-KR Korean prose to CP949",
     text_source::large_prose, policy::lossless, call_shape::whole, ordinary_apis_and_memcpy,
     with_kernels, summary_table::other_pairs, 5.0, nullptr},
    {"UTF-16LE", "ISO-2022-KR", "prose", "UTF-16LE Korean prose to ISO-2022-KR",
     text_source::large_prose, policy::lossless, call_shape::whole, ordinary_apis_and_memcpy,
     with_kernels, summary_table::other_pairs, 5.0, nullptr},
    {"UTF-16BE", "ISO-2022-KR", "prose", "UTF-16BE Korean prose to ISO-2022-KR",
     text_source::large_prose, policy::lossless, call_shape::whole, ordinary_apis_and_memcpy,
     with_kernels, summary_table::other_pairs, 5.0, nullptr},
    {"UCS-2BE", "ISO-2022-KR", "prose", "UCS-2BE Korean prose to ISO-2022-KR",
     text_source::large_prose, policy::lossless, call_shape::whole, ordinary_apis_and_memcpy,
     with_kernels, summary_table::other_pairs, 5.0, nullptr},
    {"ISO-2022-KR", "UTF-16LE", "prose", "ISO-2022-KR Korean prose to UTF-16LE",
     text_source::large_prose, policy::lossless, call_shape::whole, ordinary_apis_and_memcpy,
     with_kernels, summary_table::other_pairs, 5.0, nullptr},
    {"ISO-2022-KR", "UTF-16BE", "prose", "ISO-2022-KR Korean prose to UTF-16BE",
     text_source::large_prose, policy::lossless, call_shape::whole, ordinary_apis_and_memcpy,
     with_kernels, summary_table::other_pairs, 5.0, nullptr},
    {"ISO-2022-KR", "UCS-2BE", "prose", "ISO-2022-KR Korean prose to UCS-2BE",
     text_source::large_prose, policy::lossless, call_shape::whole, ordinary_apis_and_memcpy,
     with_kernels, summary_table::other_pairs, 5.0, nullptr},
    // Pairs without ISO-2022-KR, through the block path; ICU has no JOHAB.
    {"CP949", "UTF-8", "prose", "CP949 Korean prose to UTF-8", text_source::large_prose,
     policy::lossless, call_shape::whole, ordinary_apis, without_kernels,
     summary_table::other_pairs, 3.0, nullptr},
    {"UTF-8", "CP949", "prose", "UTF-8 Korean prose to CP949", text_source::large_prose,
     policy::lossless, call_shape::whole, ordinary_apis, without_kernels,
     summary_table::other_pairs, 3.0, nullptr},
    {"EUC-KR", "UTF-8", "prose", "EUC-KR Korean prose to UTF-8", text_source::large_prose,
     policy::lossless, call_shape::whole, ordinary_apis, without_kernels,
     summary_table::other_pairs, 3.0, nullptr},
    {"JOHAB", "UTF-8", "prose", "JOHAB Korean prose to UTF-8", text_source::large_prose,
     policy::lossless, call_shape::whole, ordinary_apis, without_kernels,
     summary_table::other_pairs, 3.0, nullptr},
};

// What the output of the text must read back as under the policy; for transliteration, which
// has none, the text as "?" would give it, which it must differ from.
std::u16string expected_text(const std::u16string& text, const encoding_pair& pair, policy p) {
    switch (p) {
        case policy::lossless:
            return text;
        case policy::question_mark:
        case policy::transliterate:
            return replaced_by_question_mark(text, repertoire(pair.to));
        case policy::hex:
            return replaced_by_hex(text, repertoire(pair.to));
    }
    return text;
}

// How many copies of the prose the large prose takes to be large_input_bytes in `encoding` at
// least (as the C library writes it there); 1 for the other texts.
std::size_t copies_of_prose(const bench_texts& texts, text_source text, const std::string& encoding) {
    if (text != text_source::large_prose) return 1;
    std::string bytes, error;
    if (!write_in(encoding, texts.prose(), &bytes, &error) || bytes.empty()) return 1;
    return (large_input_bytes + bytes.size() - 1) / bytes.size();
}

// The row's converters that have its policy and shape.
std::vector<converter> timing_converters(const case_row& row, const encoding_pair& pair) {
    std::vector<converter> list;
    for (const converter& c : converters_of(pair)) {
        const bool chosen = c.is_kernel() ? row.kernels : (row.timed_by & set_of(c.how)) != 0;
        if (chosen && supports(c.how, row.unmappable, row.shape)) list.push_back(c);
    }
    return list;
}

}  // namespace

std::size_t bench_case::input_bytes() const {
    std::size_t bytes = 0;
    for (const piece& p : pieces) bytes += p.input.size();
    return bytes;
}

std::size_t bench_case::output_room() const {
    std::size_t largest = 0;
    for (const piece& p : pieces) largest = std::max(largest, p.input.size());
    return largest * 8 + 4096;
}

const std::vector<int>& thread_counts() {
    static const std::vector<int> counts = {1, 2, 4, 8};
    return counts;
}

std::vector<bench_case> make_cases(const bench_texts& texts, std::vector<std::string>* notes) {
    const icu_form icu;
    if (!icu.differences().empty()) {
        std::string list;
        char code[32];
        for (auto [ours, theirs] : icu.differences()) {
            std::snprintf(code, sizeof code, "U+%04X as U+%04X", static_cast<unsigned>(ours),
                          static_cast<unsigned>(theirs));
            list += (list.empty() ? "" : ", ") + std::string(code);
        }
        notes->push_back("ICU reads " + std::to_string(icu.differences().size()) +
                         " KS X 1001 cells as other code points than the C library, Python and "
                         "we do (" + list +
                         "); it is given the text with those in its form, and its output must "
                         "decode to the text all the same");
    }
    std::vector<bench_case> cases;
    for (const case_row& row : case_rows) {
        bench_case c;
        c.pair = {row.from, row.to};
        c.key = c.pair.key() + "/" + row.name;
        c.label = row.label;
        c.unmappable = row.unmappable;
        c.shape = row.shape;
        c.table = row.table;
        c.wanted_ratio = row.wanted_ratio;
        if (row.unmappable == policy::transliterate &&
            module_directory(module_copy::transliteration).empty()) {
            notes->push_back(std::string(row.name) +
                             ": no glimvar.so.1 target in this build, case left out");
            continue;
        }
        std::string error;
        for (const std::u16string& text :
             texts.pieces(row.text, copies_of_prose(texts, row.text, c.pair.from))) {
            piece p;
            if (!write_in(c.pair.from, text, &p.input, &error)) break;
            const icu_form::view theirs = icu.for_pair(c.pair.from, c.pair.to, text);
            p.icu_input = theirs.input;
            p.icu_expected = theirs.expected;
            if (row.unmappable == policy::transliterate) {
                c.must_differ_from = expected_text(text, c.pair, row.unmappable);
            } else {
                p.expected = expected_text(text, c.pair, row.unmappable);
            }
            c.pieces.push_back(std::move(p));
        }
        if (!error.empty()) {
            notes->push_back(c.key + ": no input in " + c.pair.from + ": " + error);
            continue;
        }
        c.converters = timing_converters(row, c.pair);
        if (row.note != nullptr) notes->push_back(row.note);
        cases.push_back(std::move(c));
    }
    return cases;
}

}  // namespace bench

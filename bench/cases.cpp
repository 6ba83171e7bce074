// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/cases.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>

#include "bench/codesets.h"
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
    const char* note;
};

const case_row case_rows[] = {
    {"UCS-2LE", "ISO-2022-KR", "prose", "Korean prose", text_source::large_prose,
     policy::lossless, call_shape::whole, every_converter, with_kernels,
     summary_table::throughput, nullptr},
    {"UCS-2LE", "ISO-2022-KR", "ascii", "ASCII (English prose)", text_source::ascii,
     policy::lossless, call_shape::whole, every_converter, with_kernels,
     summary_table::throughput, nullptr},
    {"UCS-2LE", "ISO-2022-KR", "alternating", "Hangul/ASCII alternating",
     text_source::alternating, policy::lossless, call_shape::whole, every_converter, with_kernels,
     summary_table::throughput, nullptr},
    {"UCS-2LE", "ISO-2022-KR", "unmappable_replace", "30% unmappable, \"?\"",
     text_source::unmappable, policy::question_mark, call_shape::whole, every_converter,
     without_kernels, summary_table::throughput,
     "unmappable: the C library is opened as ISO-2022-KR//TRANSLIT, which writes \"?\" for these "
     "characters; only the converters that write \"?\" compare equal, so NI-- and "
     "transliteration are ours alone"},
    {"UCS-2LE", "ISO-2022-KR", "unmappable_hex", "30% unmappable, NI--XX", text_source::unmappable,
     policy::hex, call_shape::whole, every_converter, without_kernels, summary_table::throughput,
     nullptr},
    {"UCS-2LE", "ISO-2022-KR", "unmappable_translit", "30% unmappable, translit",
     text_source::unmappable, policy::transliterate, call_shape::whole, every_converter,
     without_kernels, summary_table::throughput, nullptr},
    {"UCS-2LE", "ISO-2022-KR", "stream64", "prose, 64-byte output", text_source::prose,
     policy::lossless, call_shape::stream64, every_converter, without_kernels,
     summary_table::throughput, nullptr},
    {"UCS-2LE", "ISO-2022-KR", "short", "short strings (icv_str)", text_source::prose_strings,
     policy::lossless, call_shape::one_shot, every_converter, without_kernels,
     summary_table::throughput,
     "short: icv_str finds the module the framework keeps and opens a descriptor of it per "
     "call; short_held holds another descriptor open meanwhile"},
    {"UCS-2LE", "ISO-2022-KR", "short_held", "short, module held", text_source::prose_strings,
     policy::lossless, call_shape::one_shot_held, every_converter, without_kernels,
     summary_table::throughput, nullptr},
    {"UCS-2LE", "ISO-2022-KR", "prose_threads", "Korean prose", text_source::prose,
     policy::lossless, call_shape::threads, every_converter, without_kernels,
     summary_table::threads, nullptr},
    // The reverse direction reads what the C library's ISO-2022-KR writes for the text.
    {"ISO-2022-KR", "UCS-2LE", "prose", "Korean prose", text_source::large_prose,
     policy::lossless, call_shape::whole, every_converter, with_kernels,
     summary_table::throughput, nullptr},
    {"ISO-2022-KR", "UCS-2LE", "ascii", "ASCII (English prose)", text_source::ascii,
     policy::lossless, call_shape::whole, every_converter, with_kernels,
     summary_table::throughput, nullptr},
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

// ASCII cannot hold Korean: a pair with it on either side converts English prose.
bool in_english(const encoding_pair& pair) {
    return same_codeset(pair.from, "ASCII") || same_codeset(pair.to, "ASCII");
}

// The pieces of the cases, each text made once and shared: the large texts by the cases of
// one source (the bytes) or of any source of the same number of copies (the text); ICU's view
// of them is the pair's.
class piece_maker {
public:
    piece_maker(const bench_texts& texts, const icu_form& icu, bool quick)
        : texts_(texts), icu_(icu), quick_(quick) {}

    // The pieces of the text in the pair's source, and what they read back as under the
    // policy; false with `error` set when the reference encoder cannot write the text there.
    bool make(const encoding_pair& pair, text_source text, policy p, bench_case* c,
              std::string* error) {
        const bool large = text == text_source::large_prose || text == text_source::large_english;
        if (large) {
            piece one;
            if (!large_piece(pair, text, &one, error)) return false;
            c->pieces.push_back(std::move(one));
            return true;
        }
        for (const std::u16string& piece_text : texts_.pieces(text)) {
            piece one;
            std::string bytes;
            if (!write_in(pair.from, piece_text, &bytes, error)) return false;
            one.bytes = std::make_shared<const std::string>(std::move(bytes));
            set_icu_view(pair, piece_text, &one);
            if (p == policy::transliterate) {
                c->must_differ_from = expected_text(piece_text, pair, p);
                one.text = std::make_shared<const std::u16string>();
            } else {
                one.text =
                    std::make_shared<const std::u16string>(expected_text(piece_text, pair, p));
            }
            c->pieces.push_back(std::move(one));
        }
        return true;
    }

private:
    // The text repeated to large_input_bytes at least in the source (as the C library writes
    // it there), or once in quick mode; lossless, so the text is what it reads back as.
    bool large_piece(const encoding_pair& pair, text_source text, piece* one,
                     std::string* error) {
        const std::string source = canonical_codeset(pair.from);
        const std::string key = source + "/" + std::to_string(static_cast<int>(text));
        auto found = large_.find(key);
        if (found == large_.end()) {
            const text_source base =
                text == text_source::large_prose ? text_source::prose : text_source::ascii;
            std::size_t copies = 1;
            if (!quick_) {
                std::string once;
                if (!write_in(pair.from, texts_.pieces(base).front(), &once, error)) return false;
                copies = once.empty() ? 1 : (large_input_bytes + once.size() - 1) / once.size();
            }
            const std::string text_key = std::to_string(static_cast<int>(text)) + "x" +
                                         std::to_string(copies);
            std::shared_ptr<const std::u16string>& whole = large_texts_[text_key];
            if (!whole) {
                whole = std::make_shared<const std::u16string>(texts_.pieces(text, copies).front());
            }
            std::string bytes;
            if (!write_in(pair.from, *whole, &bytes, error)) return false;
            found = large_.emplace(key, piece{std::make_shared<const std::string>(std::move(bytes)),
                                              nullptr, whole, nullptr})
                        .first;
        }
        *one = found->second;
        const std::string view_key = key + "/" + canonical_codeset(pair.to);
        auto view = icu_views_.find(view_key);
        if (view == icu_views_.end()) {
            piece icu_only;
            set_icu_view(pair, *one->text, &icu_only);
            view = icu_views_.emplace(view_key, icu_only).first;
        }
        one->icu_bytes = view->second.icu_bytes;
        one->icu_text = view->second.icu_text;
        return true;
    }

    void set_icu_view(const encoding_pair& pair, const std::u16string& text, piece* one) const {
        icu_form::view theirs = icu_.for_pair(pair.from, pair.to, text);
        if (!theirs.input.empty()) {
            one->icu_bytes = std::make_shared<const std::string>(std::move(theirs.input));
        }
        if (!theirs.expected.empty()) {
            one->icu_text = std::make_shared<const std::u16string>(std::move(theirs.expected));
        }
    }

    const bench_texts& texts_;
    const icu_form& icu_;
    const bool quick_;
    std::map<std::string, piece> large_;  // by source and text
    std::map<std::string, std::shared_ptr<const std::u16string>> large_texts_;
    std::map<std::string, piece> icu_views_;  // the ICU members only
};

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
    for (const piece& p : pieces) bytes += p.input().size();
    return bytes;
}

std::size_t bench_case::output_room() const {
    std::size_t largest = 0;
    for (const piece& p : pieces) largest = std::max(largest, p.input().size());
    return largest * 8 + 4096;
}

const std::vector<int>& thread_counts() {
    static const std::vector<int> counts = {1, 2, 4, 8};
    return counts;
}

std::string every_pair_key(const encoding_pair& pair) {
    return pair.key() + (in_english(pair) ? "/english" : "/prose");
}

double wanted_ratio(const encoding_pair& pair) {
    return same_codeset(pair.from, "ISO-2022-KR") || same_codeset(pair.to, "ISO-2022-KR") ? 5.0
                                                                                          : 3.0;
}

std::vector<bench_case> make_cases(const bench_texts& texts, const case_options& options,
                                   std::vector<std::string>* notes) {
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
                         " KS X 1001 cells of ISO-2022-KR as other code points than the C "
                         "library, Python and we do (" + list +
                         "); it is given the text with those in its form, and its output must "
                         "decode to the text all the same");
    }
    const std::regex keys(options.keys.empty() ? "" : options.keys);
    auto chosen = [&](const std::string& key) {
        return options.keys.empty() || std::regex_search(key, keys);
    };
    piece_maker maker(texts, icu, options.quick);
    std::vector<bench_case> cases;
    auto add = [&](const case_row& row) {
        bench_case c;
        c.pair = {row.from, row.to};
        c.key = c.pair.key() + "/" + row.name;
        if (!chosen(c.key)) return;
        c.label = row.label;
        c.unmappable = row.unmappable;
        c.shape = row.shape;
        c.table = row.table;
        if (row.unmappable == policy::transliterate &&
            module_directory(module_copy::transliteration).empty()) {
            notes->push_back(std::string(row.name) +
                             ": no glimvar.so.1 target in this build, case left out");
            return;
        }
        std::string error;
        if (!maker.make(c.pair, row.text, row.unmappable, &c, &error)) {
            notes->push_back(c.key + ": no input in " + c.pair.from + ": " + error);
            return;
        }
        c.converters = timing_converters(row, c.pair);
        if (row.note != nullptr) notes->push_back(row.note);
        cases.push_back(std::move(c));
    };
    for (const case_row& row : case_rows) add(row);
    // Every pair of the build the table has not timed on its large text already.
    for (const encoding_pair& pair : registry_pairs()) {
        const bool english = in_english(pair);
        const std::string key = every_pair_key(pair);
        const auto same_key = [&](const bench_case& c) { return c.key == key; };
        if (std::any_of(cases.begin(), cases.end(), same_key)) continue;
        const std::string label = std::string(english ? "English" : "Korean") + " prose";
        add({pair.from.c_str(), pair.to.c_str(), english ? "english" : "prose", label.c_str(),
             english ? text_source::large_english : text_source::large_prose, policy::lossless,
             call_shape::whole, ordinary_apis_and_memcpy, with_kernels, summary_table::every_pair,
             nullptr});
    }
    if (options.quick) {
        notes->push_back("quick: every text once (about 4 million characters), not repeated to " +
                         std::to_string(large_input_bytes >> 20) +
                         " MiB; the large texts' figures are then partly from the cache");
    }
    return cases;
}

}  // namespace bench

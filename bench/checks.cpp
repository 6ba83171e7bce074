// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/checks.h"

#include <cstdio>
#include <memory>

#include "bench/call_shapes.h"
#include "bench/text_check.h"

namespace bench {
namespace {

// A case of many pieces: each string must read back as its own text.
check_status check_strings(const bench_case& c, const converter& conv, shaped_conversion& run,
                           std::vector<char>& out) {
    std::string error;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        const piece& p = c.pieces[i];
        std::size_t written = 0;
        if (!run.convert(p.input_for(conv), out.data(), out.size(), &written, nullptr, &error)) {
            return {false, "fails on string " + std::to_string(i) + ": " + error};
        }
        const std::string wrong =
            reads_back_wrong(c.pair.to, out.data(), written, p.expected_for(conv));
        if (!wrong.empty()) return {false, "string " + std::to_string(i) + ": " + wrong};
    }
    return {true, "same text, " + std::to_string(c.pieces.size()) + " strings"};
}

// A case of one piece. Under transliteration, which has no text of its own to expect, the
// first converter's output (the module through the framework) is the text the others must
// read back as, and that must not be the text with "?".
check_status check_whole(const bench_case& c, const converter& conv, shaped_conversion& run,
                         std::vector<char>& out, std::u16string* reference) {
    const piece& p = c.pieces.front();
    std::string collected;
    std::size_t written = 0;
    std::string error;
    if (!run.convert(p.input_for(conv), out.data(), out.size(), &written, &collected, &error)) {
        return {false, "fails: " + error};
    }
    const char* output = c.shape == call_shape::stream64 ? collected.data() : out.data();
    std::u16string text;
    if (!read_back(c.pair.to, output, written, &text, &error)) return {false, error};
    check_status status{true, "same text"};
    if (c.unmappable == policy::transliterate) {
        if (text == c.must_differ_from) {
            return {false, "nothing was transliterated (was glimvar.so.1 found?)"};
        }
        if (reference->empty()) {
            *reference = text;
            status.message = "decodes, transliterated (module_direct must agree)";
        } else if (const std::string difference = first_difference(*reference, text);
                   !difference.empty()) {
            return {false, "differs from the module's output: " + difference};
        } else {
            status.message = "same text as through the framework";
        }
    } else if (const std::string difference = first_difference(p.expected_for(conv), text);
               !difference.empty()) {
        return {false, "output differs: " + difference};
    }
    status.message += ", " + std::to_string(written) + " bytes out";
    return status;
}

}  // namespace

std::string reads_back_wrong(const std::string& encoding, const char* data, std::size_t size,
                             const std::u16string& expected) {
    std::u16string text;
    std::string error;
    if (!read_back(encoding, data, size, &text, &error)) return error;
    const std::string difference = first_difference(expected, text);
    return difference.empty() ? difference : "differs: " + difference;
}

std::map<std::string, check_status> check_cases(const std::vector<bench_case>& cases,
                                                std::vector<char>& out) {
    std::printf("Checking that every converter's output decodes to the same text\n");
    std::map<std::string, check_status> checks;
    for (const bench_case& c : cases) {
        std::u16string reference;  // of transliteration
        for (const converter& conv : c.converters) {
            if (conv.how == implementation::python) continue;
            check_status status;
            std::string error;
            if (conv.how == implementation::memcpy) {
                status = {true, "the ceiling, nothing to check"};
            } else if (auto run = shaped_conversion::open(conv, c.unmappable, c.shape, &error);
                       run == nullptr) {
                status = {false, "cannot open: " + error};
            } else if (c.per_string()) {
                status = check_strings(c, conv, *run, out);
            } else {
                status = check_whole(c, conv, *run, out, &reference);
            }
            checks[c.name_of(conv)] = status;
            std::printf("  %-52s %s%s\n", c.name_of(conv).c_str(), status.ok ? "" : "NOT TIMED: ",
                        status.message.c_str());
        }
    }
    std::fflush(stdout);
    return checks;
}

}  // namespace bench

// SPDX-License-Identifier: LGPL-2.1-or-later
// The documentation, written by hand, names every codec of the registry: icvconv --help, the
// manual page icvconv(1) and the README's section on the command line, with its table of
// codesets. The codec of every pair, which those texts are about, is named there as users type
// it (its first alias); the manual page gives its canonical name too.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "encodings/registry.h"
#include "tests/support/codecs.h"
#include "tests/support/process_runner.h"

namespace icv_test {
namespace {

std::string read_source(const char* path) {
    std::ifstream in(std::string(ICV_SOURCE_DIR "/") + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Whether `text` holds `name` as a word of its own: not inside a longer name.
bool names(std::string_view text, std::string_view name) {
    const auto part_of_a_name = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    };
    for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        const size_t end = at + name.size();
        if ((at == 0 || !part_of_a_name(text[at - 1])) &&
            (end == text.size() || !part_of_a_name(text[end])))
            return true;
    }
    return false;
}


std::string help_text() {
    test_support::process_request request;
    request.program = ICV_BUILD_DIR "/bin/icvconv";
    request.arguments = {"--help"};
    request.feed_chunk = 1;
    const test_support::process_result got = test_support::run_process(request);
    EXPECT_EQ(got.exit_status, 0);
    return got.standard_output;
}

// The README from its section on the command line to the next section of that level.
std::string readme_command_line() {
    const std::string readme = read_source("README.md");
    const size_t start = readme.find("## The command line");
    const size_t end = readme.find("\n## ", start + 1);
    EXPECT_NE(start, std::string::npos);
    return readme.substr(start, end - start);
}

TEST(icvconv_help, names_the_codesets) {
    const std::string help = help_text();
    const std::string manual = read_source("man/icvconv.1");
    const std::string readme = readme_command_line();
    for (const codec& c : codecs) {
        SCOPED_TRACE(c.canonical);
        // Its canonical name or the first of its aliases, the spelling most converters give
        // it (ISO-2022-KR for ISO2022-KR).
        const auto named = [&c](const std::string& text) {
            return names(text, c.canonical) ||
                   (c.entry().aliases[0] != nullptr && names(text, c.entry().aliases[0]));
        };
        EXPECT_TRUE(named(help)) << "icvconv --help";
        EXPECT_TRUE(named(manual)) << "man/icvconv.1";
        EXPECT_TRUE(names(manual, c.canonical)) << "man/icvconv.1";
        EXPECT_TRUE(named(readme)) << "README.md";
    }
}

// The aliases the help gives as examples are aliases of the registry.
TEST(icvconv_help, its_example_aliases_are_the_registrys) {
    // The help's lines are wrapped anywhere: read it as one line.
    std::string help = help_text();
    std::replace(help.begin(), help.end(), '\n', ' ');
    const std::string before = "aliases such as ";
    const size_t start = help.find(before);
    ASSERT_NE(start, std::string::npos) << help;
    const size_t end = help.find(" included", start);
    std::string examples = help.substr(start + before.size(), end - start - before.size());
    for (const std::string_view separator : {", ", " and "})
        for (size_t at; (at = examples.find(separator)) != std::string::npos;)
            examples.replace(at, separator.size(), " ");
    size_t count = 0;
    for (size_t at = 0; at < examples.size();) {
        const size_t space = std::min(examples.find(' ', at), examples.size());
        const std::string alias = examples.substr(at, space - at);
        const icv_registry::encoding_entry* entry = icv_registry::find_encoding(alias);
        EXPECT_TRUE(entry != nullptr && entry->canonical != alias) << alias;
        ++count;
        at = space + 1;
    }
    EXPECT_GE(count, 2u) << examples;
}

}  // namespace
}  // namespace icv_test

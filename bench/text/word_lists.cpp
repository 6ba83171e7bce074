// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/text/word_lists.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/text/characters.h"

namespace bench_text {
namespace {

std::vector<std::string> split_at_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

}  // namespace

word_lists::word_lists(const std::string& path) : path_(path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot be read");
    std::string line;
    std::vector<std::vector<std::string>>* list = nullptr;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "line " + std::to_string(number);
        if (line.front() == '[') {
            if (line.back() != ']') fail(where + ": a list's name is \"[name]\"");
            const std::string name = line.substr(1, line.size() - 2);
            if (lists_.count(name) != 0) fail(where + ": the list " + name + " once more");
            list = &lists_[name];
            continue;
        }
        if (list == nullptr) fail(where + ": an entry before the first list's name");
        list->push_back(split_at_tabs(line));
    }
}

const std::vector<std::vector<std::string>>& word_lists::entries(const std::string& name,
                                                                 std::size_t min_fields,
                                                                 std::size_t max_fields) const {
    const auto found = lists_.find(name);
    if (found == lists_.end() || found->second.empty()) fail("no list " + name);
    for (const std::vector<std::string>& entry : found->second) {
        if (entry.size() < min_fields || entry.size() > max_fields) {
            fail("an entry of " + name + " with " + std::to_string(entry.size()) +
                 " fields where it takes " + std::to_string(min_fields) + " to " +
                 std::to_string(max_fields));
        }
        for (const std::string& field : entry) {
            if (field.empty()) fail("an empty field in " + name);
        }
    }
    return found->second;
}

std::vector<std::u16string> word_lists::words(const std::string& name) const {
    std::vector<std::u16string> list;
    for (const std::vector<std::string>& entry : entries(name, 1, 1)) list.push_back(utf16(entry[0]));
    return list;
}

void word_lists::fail(const std::string& message) const {
    std::fprintf(stderr, "gen_bench_text: %s: %s\n", path_.c_str(), message.c_str());
    std::exit(2);
}

double number_field(const std::string& field, const std::string& list) {
    char* end = nullptr;
    const double value = std::strtod(field.c_str(), &end);
    if (end == field.c_str() || *end != '\0') {
        std::fprintf(stderr, "gen_bench_text: \"%s\" in the list %s is no number\n",
                     field.c_str(), list.c_str());
        std::exit(2);
    }
    return value;
}

}  // namespace bench_text

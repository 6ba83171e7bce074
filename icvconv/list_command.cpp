// SPDX-License-Identifier: LGPL-2.1-or-later
#include "list_command.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics.h"
#include "icv.h"
#include "output_file.h"

namespace icvconv {
namespace {

struct collected_pairs {
    std::vector<std::pair<std::string, std::string>> pairs;
    bool out_of_memory = false;
};

// Called from C: nothing may be thrown back through the library.
void collect(const char* fromcode, const char* tocode, void* context) {
    auto* collected = static_cast<collected_pairs*>(context);
    try {
        collected->pairs.emplace_back(fromcode, tocode);
    } catch (...) {
        collected->out_of_memory = true;
    }
}

struct collected_names {
    std::string text;  // "CANONICAL: ALIAS, ALIAS" lines
    bool out_of_memory = false;
};

void collect_names(const char* canonical, const char* const* aliases, void* context) {
    auto* collected = static_cast<collected_names*>(context);
    try {
        std::string line = canonical;
        for (const char* const* alias = aliases; *alias != nullptr; ++alias)
            line += (alias == aliases ? ": " : ", ") + std::string(*alias);
        collected->text += line + "\n";
    } catch (...) {
        collected->out_of_memory = true;
    }
}

using conversion = std::pair<std::string, std::string>;

// The largest group of codesets of which every ordered pair is among the conversions, found by
// leaving out, while some pair of the group is missing, the codeset that misses the most.
std::vector<std::string> complete_group(const std::vector<conversion>& conversions) {
    std::set<std::string> group;
    for (const auto& [from, to] : conversions) {
        group.insert(from);
        group.insert(to);
    }
    const std::set<conversion> present(conversions.begin(), conversions.end());
    for (;;) {
        std::string worst;
        size_t most_missing = 0;
        for (const std::string& codeset : group) {
            size_t missing = 0;
            for (const std::string& other : group)
                missing += !present.count({codeset, other}) + !present.count({other, codeset});
            if (missing > most_missing) {
                most_missing = missing;
                worst = codeset;
            }
        }
        if (most_missing == 0) break;
        group.erase(worst);
    }
    return {group.begin(), group.end()};
}

// The names, after two spaces, separated by spaces, lines wrapped before 80 columns.
std::string wrapped(const std::vector<std::string>& names) {
    std::string text;
    size_t column = 0;
    for (const std::string& name : names) {
        if (column != 0 && column + 1 + name.size() > 78) {
            text += "\n";
            column = 0;
        }
        text += column == 0 ? "  " : " ";
        text += name;
        column += (column == 0 ? 2 : 1) + name.size();
    }
    return text + "\n";
}

// The conversions, the group of every ordered pair first.
std::string conversions_text(std::vector<conversion> conversions) {
    std::sort(conversions.begin(), conversions.end());
    std::string text;
    const std::vector<std::string> group = complete_group(conversions);
    const std::set<std::string> in_group(group.begin(), group.end());
    if (group.size() >= 2) {
        text += "Every ordered pair of these " + std::to_string(group.size()) +
                " codesets, each with itself too (" + std::to_string(group.size() * group.size()) +
                " conversions):\n" + wrapped(group);
    }
    for (const auto& [from, to] : conversions)
        if (group.size() < 2 || !in_group.count(from) || !in_group.count(to))
            text += from + " -> " + to + "\n";
    return text;
}

}  // namespace

int run_list() {
    collected_pairs collected;
    if (icv_list(collect, &collected) < 0) {
        report_error("cannot list the conversions: " + error_text(errno));
        return exit_trouble;
    }
    if (collected.out_of_memory) {
        report_error("cannot list the conversions: " + error_text(ENOMEM));
        return exit_trouble;
    }
    collected_names names;
    icv_list_names(collect_names, &names);
    if (names.out_of_memory) {
        report_error("cannot list the conversions: " + error_text(ENOMEM));
        return exit_trouble;
    }
    // Directories are read in no particular order; sorted output is the same on every run.
    std::string text = conversions_text(std::move(collected.pairs));
    // Then the names each codeset is known by, canonical first, after an empty line.
    text += "\n" + names.text;

    output_file standard_output;
    standard_output.open({});
    if (!standard_output.write_all(text.data(), text.size()))
        return report_write_failure(standard_output.name(), errno);
    return exit_success;
}

}  // namespace icvconv

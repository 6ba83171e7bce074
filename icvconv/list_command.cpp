#include "list_command.h"

#include <algorithm>
#include <cerrno>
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
    std::sort(collected.pairs.begin(), collected.pairs.end());
    std::string text;
    for (const auto& [from, to] : collected.pairs) text += from + " -> " + to + "\n";
    // Then the names each codeset is known by, canonical first, after an empty line.
    text += "\n" + names.text;

    output_file standard_output;
    standard_output.open({});
    if (!standard_output.write_all(text.data(), text.size()))
        return report_write_failure(standard_output.name(), errno);
    return exit_success;
}

}  // namespace icvconv

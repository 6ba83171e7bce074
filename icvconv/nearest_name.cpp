// SPDX-License-Identifier: LGPL-2.1-or-later
#include "nearest_name.h"

#include <algorithm>
#include <cstddef>

namespace icvconv {
namespace {

// By hand rather than with tolower, whose result depends on the locale.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view name) {
    std::string text;
    for (char c : name) text += ascii_lower(c);
    return text;
}

// Lower case, without '-' and '_'.
std::string folded(std::string_view name) {
    std::string text;
    for (char c : name)
        if (c != '-' && c != '_') text += ascii_lower(c);
    return text;
}

// The optimal string alignment distance: the Levenshtein distance with a swap of two
// neighbouring characters as one edit.
std::size_t edit_distance(const std::string& a, const std::string& b) {
    const std::size_t columns = b.size() + 1;
    // at(i, j) is the distance between the first i characters of `a` and the first j of `b`,
    // stored row by row in one vector.
    std::vector<std::size_t> d((a.size() + 1) * columns);
    auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * columns + j]; };
    for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
    for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = a[i - 1] == b[j - 1] ? 0 : 1;
            std::size_t best = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1,
                                         at(i - 1, j - 1) + substitution});
            // "ab" against "ba" costs 1 here, at(0, 0) + 1, where substitutions alone would give
            // 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, at(i - 2, j - 2) + 1);
            at(i, j) = best;
        }
    }
    return at(a.size(), b.size());
}

}  // namespace

std::optional<std::string> nearest_name(std::string_view typed,
                                        const std::vector<std::string>& known) {
    const std::string typed_folded = folded(typed);
    const std::string typed_lowered = lowered(typed);
    // The limit goes by the folded length: "UTF-16" folds to "utf16", five characters, so one edit
    // is allowed.
    const std::size_t allowed = typed_folded.size() <= 5 ? 1 : 2;
    const std::string* best = nullptr;
    std::size_t best_distance = allowed + 1;
    // Zero matters: a name at exactly allowed + 1 passes the first test below, and the tie test
    // then refuses it because no spelling distance is below zero.
    std::size_t best_spelling = 0;
    for (const std::string& name : known) {
        const std::size_t distance = edit_distance(typed_folded, folded(name));
        if (distance > best_distance) continue;
        const std::size_t spelling = edit_distance(typed_lowered, lowered(name));
        if (distance == best_distance && spelling >= best_spelling) continue;
        best = &name;
        best_distance = distance;
        best_spelling = spelling;
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && lowered(a) == lowered(b);
}

}  // namespace icvconv

// SPDX-License-Identifier: LGPL-2.1-or-later
#include "detected_source.h"

#include <algorithm>
#include <array>

namespace icvconv {
namespace {

// Detection's answers, as the framework names them (icv_detect).
constexpr std::string_view ascii = "ASCII";

// The sources that read an ASCII text as ASCII.
constexpr std::array<std::string_view, 4> reading_ascii_alike = {"UTF-8", "CP949", "JOHAB",
                                                                 "ISO2022-KR"};

bool reads_ascii_alike(std::string_view codeset) {
    for (const std::string_view name : reading_ascii_alike)
        if (name == codeset) return true;
    return false;
}

}  // namespace

std::string widened_source(std::string_view detected) {
    if (detected == ascii) return "UTF-8";
    if (detected == "EUC-KR") return "CP949";
    return std::string(detected);
}

std::optional<std::string> common_source(const std::vector<std::string>& detected,
                                         source_conflict* conflict) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t chosen = none;  // the first input that is not ASCII
    for (std::size_t i = 0; i < detected.size(); ++i) {
        if (detected[i] == ascii) continue;
        if (chosen == none) {
            chosen = i;
        } else if (widened_source(detected[i]) != widened_source(detected[chosen])) {
            *conflict = {chosen, i};
            return std::nullopt;
        }
    }
    if (chosen == none) return widened_source(ascii);
    const std::string source = widened_source(detected[chosen]);
    if (!reads_ascii_alike(source))
        for (std::size_t i = 0; i < detected.size(); ++i)
            if (detected[i] == ascii) {
                *conflict = {std::min(i, chosen), std::max(i, chosen)};
                return std::nullopt;
            }
    return source;
}

}  // namespace icvconv

// SPDX-License-Identifier: LGPL-2.1-or-later
// Which codeset icvconv -f auto converts from, given what detection found in each input.
#ifndef ICV_ICVCONV_DETECTED_SOURCE_H
#define ICV_ICVCONV_DETECTED_SOURCE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace icvconv {

// The widest codeset that reads every text of `detected` as `detected` does: UTF-8 for ASCII,
// CP949 for EUC-KR; the others stand. Detection reads only the start of an input, and what
// comes later (a first UTF-8 character, a first CP949 extension code) then converts too.
std::string widened_source(std::string_view detected);

// The one codeset that reads every input as detected: the widened codeset of all, where an
// ASCII input goes with any codeset that reads ASCII as ASCII. Null when two inputs need
// different codesets; *conflict then holds the indexes of two of them.
struct source_conflict {
    std::size_t first = 0, second = 0;
};
std::optional<std::string> common_source(const std::vector<std::string>& detected,
                                         source_conflict* conflict);

}  // namespace icvconv

#endif  // ICV_ICVCONV_DETECTED_SOURCE_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The name a user probably meant: the nearest of a list of names to one that is in none of
// them, for "did you mean ...?". Names are compared without regard to ASCII case and with '-'
// and '_' left out, so that "iso2022_kr", "ISO-2022-KR" and "ISO2022KR" are the same name.
#ifndef ICV_ICVCONV_NEAREST_NAME_H
#define ICV_ICVCONV_NEAREST_NAME_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace icvconv {

// The name of `known` nearest to `typed` by edit distance (insertions, deletions,
// substitutions and swaps of neighbours, each counting one), when it is near: at most one
// edit for names of up to five characters, two for longer ones. Among names at the same
// distance, the one nearest to `typed` as it was spelled wins, then the first in `known`.
// None when nothing is near.
std::optional<std::string> nearest_name(std::string_view typed,
                                        const std::vector<std::string>& known);

// Whether `a` and `b` are the same name without regard to ASCII case.
bool same_ignoring_case(std::string_view a, std::string_view b);

}  // namespace icvconv

#endif  // ICV_ICVCONV_NEAREST_NAME_H

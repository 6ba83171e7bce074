// SPDX-License-Identifier: LGPL-2.1-or-later
// The codeset names the framework knows, for telling a user which name of a conversion that
// cannot be opened is unknown: the canonical names and aliases of its registry of encodings,
// and the names of the conversions its module directories offer.
#ifndef ICV_ICVCONV_KNOWN_CODESETS_H
#define ICV_ICVCONV_KNOWN_CODESETS_H

#include <string>
#include <string_view>
#include <vector>

namespace icvconv {

// The known names, each once: the registry's in its order (each canonical name before its
// aliases), then the other names of the module directories, sorted. Empty when they cannot be
// listed.
std::vector<std::string> known_codeset_names();

// Whether the framework takes `name` (without "//" suffixes) for one of `known`.
bool is_known_codeset(std::string_view name, const std::vector<std::string>& known);

}  // namespace icvconv

#endif  // ICV_ICVCONV_KNOWN_CODESETS_H

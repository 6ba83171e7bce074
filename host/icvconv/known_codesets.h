// The codeset names the framework knows, for telling a user which name of a conversion that
// cannot be opened is unknown: the names of the conversions its module directories offer.
#ifndef ICV_HOST_ICVCONV_KNOWN_CODESETS_H
#define ICV_HOST_ICVCONV_KNOWN_CODESETS_H

#include <string>
#include <string_view>
#include <vector>

namespace icvconv {

// The known names, each once, in a fixed order; empty when they cannot be listed.
std::vector<std::string> known_codeset_names();

// Whether the framework takes `name` (without "//" suffixes) for one of `known`.
bool is_known_codeset(std::string_view name, const std::vector<std::string>& known);

}  // namespace icvconv

#endif  // ICV_HOST_ICVCONV_KNOWN_CODESETS_H

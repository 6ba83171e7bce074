// SPDX-License-Identifier: LGPL-2.1-or-later
// What the framework says of its codesets and pairs, for the package's Python side: the
// pairs the module directories offer, the names of the registry, and detection, which a
// library may or may not have yet.
#ifndef ICV_PYTHON_REGISTRY_QUERIES_H
#define ICV_PYTHON_REGISTRY_QUERIES_H

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace icv_python {

// Every (from, to) pair of canonical names that a module directory offers.
std::vector<std::pair<std::string, std::string>> conversion_pairs();

// Every codeset of the registry: its canonical name and its aliases.
std::vector<std::pair<std::string, std::vector<std::string>>> codeset_names();

// The registry's canonical name of `name`, or nothing for a refused name.
std::optional<std::string> canonical_name(const std::string& name);

// The size of which every character of `name` is a whole multiple (2 for UCS-2LE).
std::size_t code_unit(const std::string& name);

// The most output bytes one input byte can become from `fromcode` to `tocode`, under any
// policy (icv_output_bound).
std::size_t output_bound(const std::string& tocode, const std::string& fromcode);

// Detection: icv_detect, looked up in the loaded libicv when it is first asked for, so that
// this package works with a library that has it and with one that has not.
struct detection {
    std::string codeset;
    int confidence = 0;  // percent
};
bool has_detect();
// Nothing when the library cannot tell; throws std::runtime_error when it has no icv_detect.
std::optional<detection> detect(const char* data, std::size_t length);

}  // namespace icv_python

#endif  // ICV_PYTHON_REGISTRY_QUERIES_H

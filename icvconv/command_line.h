// SPDX-License-Identifier: LGPL-2.1-or-later
// The command line of icvconv, parsed into what to do.
#ifndef ICV_ICVCONV_COMMAND_LINE_H
#define ICV_ICVCONV_COMMAND_LINE_H

#include <string>
#include <vector>

#include "policy.h"

namespace icvconv {

enum class command { convert, list, detect, help, usage, version };

// --mark: what becomes of a byte-order mark. drop: the one an input begins with is dropped;
// keep: the output begins with one when the first input did; add: the output begins with one.
// Only where the target takes a mark (ICV_MARK_KEEP, ICV_MARK_ADD).
enum class mark_choice { drop, keep, add };

struct options {
    command what = command::convert;
    std::string from_code;            // empty: the locale's codeset (locale_codeset.h)
    std::string to_code;              // empty: the locale's codeset
    bool from_the_locale = false;     // from_code, to_code filled in with the locale's
    bool to_the_locale = false;
    std::string output_path;          // empty: standard output
    bool silent = false;              // no warnings, no progress line
    bool verbose = false;             // name each input as it is converted
    bool whole_input = false;         // --whole: detect from all of each input
    std::string report_path;          // --report: "-" for standard error; empty: none
    policy_choice policies;           // for illegal input and unmappable characters
    mark_choice mark = mark_choice::drop;
    std::vector<std::string> inputs;  // empty: standard input; "-" also names it
};

struct parsed_command_line {
    bool ok = false;
    options parsed;
    // What is wrong, when not ok; empty when the option parser has already said it.
    std::string error;
};

// With the C library's getopt_long: options and files in any order, "--" ends the options,
// long options may be abbreviated.
parsed_command_line parse_command_line(int argc, const char* const* argv);

// The text of --help and -?.
std::string usage_text();
// The text of --usage: the synopsis alone.
std::string short_usage_text();

}  // namespace icvconv

#endif  // ICV_ICVCONV_COMMAND_LINE_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// What icvconv says on standard error, and the exit statuses that go with it.
#ifndef ICV_ICVCONV_DIAGNOSTICS_H
#define ICV_ICVCONV_DIAGNOSTICS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "policy.h"

namespace icvconv {

inline constexpr int exit_success = 0;
inline constexpr int exit_bad_input = 1;  // illegal or incomplete characters, an unreadable input
inline constexpr int exit_trouble = 2;    // usage, unsupported conversion, output, memory
// No exit status: the reader of the output went away, and the process is to end by SIGPIPE
// (fatal_signals.h) once everything is cleaned up.
inline constexpr int exit_closed_pipe = -1;

// "icvconv: MESSAGE" on standard error, as one line.
void report_error(std::string_view message);

// "icvconv: MESSAGE" followed by the hint that points to --help; the hint alone when MESSAGE
// is empty (the option parser has printed the message).
void report_usage_error(std::string_view message);

// The hint that points to -l, after a conversion that cannot be opened.
void report_list_hint();

// "icvconv: warning: MESSAGE".
void report_warning(std::string_view message);

// "icvconv: MESSAGE", for what --verbose tells.
void report_note(std::string_view message);

// LINE as it stands, for --report=- (the lines name their input first, as compilers do).
void report_line(std::string_view line);

// The text of an errno value.
std::string error_text(int error_number);

// After a write to the output `name` failed with `error`: "cannot write to NAME: ..." and
// exit_trouble, or, for a reader that went away (EPIPE) from a process started with SIGPIPE
// at its default, nothing to say and exit_closed_pipe.
int report_write_failure(const std::string& name, int error);

// "3 characters could not be represented in ISO-2022-KR and were replaced by "?"", as the
// behaviour word `flags` makes of them. `count` is in characters when
// `counted_in_characters`, in input bytes otherwise.
std::string unmappable_warning(std::uint64_t count, bool counted_in_characters,
                               std::string_view target, int flags);

}  // namespace icvconv

#endif  // ICV_ICVCONV_DIAGNOSTICS_H

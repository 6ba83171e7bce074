// SPDX-License-Identifier: LGPL-2.1-or-later
#include "diagnostics.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fatal_signals.h"

namespace icvconv {
namespace {

constexpr std::string_view program_name = "icvconv";

// One write per line, so that lines from several processes sharing standard error do not mix.
void write_line(std::string line) {
    line += '\n';
    // A write may take part of the line, say 10 of 40 bytes; the loop then goes on with the other
    // 30. An interrupted call is repeated; any other error, or a write of nothing, ends the
    // attempt.
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // nowhere left to complain to
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string prefixed(std::string_view middle, std::string_view message) {
    std::string line(program_name);
    line += middle;
    line += message;
    return line;
}

std::string policy_outcome(int flags) {
    switch (unmappable_policy_of(flags)) {
    case unmappable_policy::discard:
        return "left out";
    case unmappable_policy::hex:
        return "written as hexadecimal text";
    case unmappable_policy::escape:
        return "written in the form " + std::string(escape_pattern(flags));
    case unmappable_policy::transliterate:
        return "transliterated or replaced by \"?\"";
    case unmappable_policy::replace:
    case unmappable_policy::stop:  // the conversion stops at the first: no count to tell
        break;
    }
    return "replaced by \"?\"";
}

}  // namespace

void report_error(std::string_view message) { write_line(prefixed(": ", message)); }

void report_usage_error(std::string_view message) {
    if (!message.empty()) report_error(message);
    write_line("Try '" + std::string(program_name) + " --help' for more information.");
}

void report_list_hint() {
    write_line("Try '" + std::string(program_name) + " -l' for the conversions and names it knows.");
}

void report_warning(std::string_view message) { write_line(prefixed(": warning: ", message)); }

void report_note(std::string_view message) { write_line(prefixed(": ", message)); }

void report_line(std::string_view line) { write_line(std::string(line)); }

// Copies the text at once, because a later strerror() call may overwrite the buffer.
std::string error_text(int error_number) { return std::strerror(error_number); }

int report_write_failure(const std::string& name, int error) {
    if (error == EPIPE && started_with_default_sigpipe()) return exit_closed_pipe;
    report_error("cannot write to " + name + ": " + error_text(error));
    return exit_trouble;
}

std::string unmappable_warning(std::uint64_t count, bool counted_in_characters,
                               std::string_view target, int flags) {
    std::string text = std::to_string(count);
    if (counted_in_characters)
        text += count == 1 ? " character" : " characters";
    else
        text += count == 1 ? " input byte" : " input bytes";
    text += " could not be represented in ";
    text += target;
    text += count == 1 ? " and was " : " and were ";
    text += policy_outcome(flags);
    return text;
}

}  // namespace icvconv

// SPDX-License-Identifier: LGPL-2.1-or-later
// icvconv: converts files between codesets through the icv framework.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "auto_source.h"
#include "command_line.h"
#include "convert_command.h"
#include "detect_command.h"
#include "diagnostics.h"
#include "fatal_signals.h"
#include "list_command.h"
#include "locale_codeset.h"
#include "output_file.h"

namespace {

int print_to_standard_output(const std::string& text) {
    icvconv::output_file standard_output;
    standard_output.open({});
    if (standard_output.write_all(text.data(), text.size())) return icvconv::exit_success;
    return icvconv::report_write_failure(standard_output.name(), errno);
}

int run(int argc, char** argv) {
    const icvconv::parsed_command_line command_line = icvconv::parse_command_line(argc, argv);
    if (!command_line.ok) {
        icvconv::report_usage_error(command_line.error);
        return icvconv::exit_trouble;
    }
    switch (command_line.parsed.what) {
    case icvconv::command::help:
        return print_to_standard_output(icvconv::usage_text());
    case icvconv::command::usage:
        return print_to_standard_output(icvconv::short_usage_text());
    case icvconv::command::version:
        return print_to_standard_output("icvconv (icv) " ICV_VERSION "\n");
    case icvconv::command::list:
        return icvconv::run_list();
    case icvconv::command::detect:
        return icvconv::run_detection(command_line.parsed);
    case icvconv::command::convert:
        break;
    }
    icvconv::options conversion = command_line.parsed;
    conversion.from_the_locale = conversion.from_code.empty();
    conversion.to_the_locale = conversion.to_code.empty();
    if (conversion.from_the_locale) conversion.from_code = icvconv::locale_codeset();
    if (conversion.to_the_locale) conversion.to_code = icvconv::locale_codeset();
    if (icvconv::is_auto_source(conversion.from_code))
        return icvconv::run_auto_conversion(conversion);
    return icvconv::run_conversion(conversion);
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (icvconv ... | head) is seen as a write error, so that the run
    // ends cleanly; then, unless icvconv was started with SIGPIPE ignored, the process ends
    // by SIGPIPE, quietly, as other filters do (fatal_signals.h).
    // (While -o has a temporary file, SIGPIPE removes it and ends the process: fatal_signals.h.)
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction initial {};
    sigaction(SIGPIPE, &ignore, &initial);
    icvconv::record_initial_sigpipe_action(initial);
    try {
        const int status = run(argc, argv);
        if (status == icvconv::exit_closed_pipe) icvconv::end_by_sigpipe();
        return status;
    } catch (const std::bad_alloc&) {
        icvconv::report_error("out of memory");
    } catch (const std::exception& error) {
        icvconv::report_error(error.what());
    }
    return icvconv::exit_trouble;
}

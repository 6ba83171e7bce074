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
#include "output_file.h"

namespace {

int print_to_standard_output(const std::string& text) {
    icvconv::output_file standard_output;
    standard_output.open({});
    if (standard_output.write_all(text.data(), text.size())) return icvconv::exit_success;
    icvconv::report_error("cannot write to standard output: " + icvconv::error_text(errno));
    return icvconv::exit_trouble;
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
    if (icvconv::is_auto_source(command_line.parsed.from_code))
        return icvconv::run_auto_conversion(command_line.parsed);
    return icvconv::run_conversion(command_line.parsed);
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (icvconv ... | head) is an output error to report, not a signal
    // that kills the process silently.
    // (While -o has a temporary file, SIGPIPE removes it and ends the process: fatal_signals.h.)
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction initial {};
    sigaction(SIGPIPE, &ignore, &initial);
    icvconv::record_initial_sigpipe_action(initial);
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        icvconv::report_error("out of memory");
    } catch (const std::exception& error) {
        icvconv::report_error(error.what());
    }
    return icvconv::exit_trouble;
}

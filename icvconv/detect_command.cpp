// SPDX-License-Identifier: LGPL-2.1-or-later
#include "detect_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "input_detection.h"
#include "output_file.h"

namespace icvconv {
namespace {

// Reads `argument` ("-" for standard input) and says what it is; the exit status it calls for.
int detect_one(const std::string& argument, const options& opts, std::string* line) {
    const bool standard_input = argument == "-";
    const std::string name = standard_input ? "standard input" : argument;
    const int fd = standard_input ? STDIN_FILENO : ::open(argument.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        report_error("cannot open " + name + ": " + error_text(errno));
        return exit_bad_input;
    }
    const input_detection detection = detect_input(fd, opts.whole_input);
    if (!standard_input) ::close(fd);
    if (!detection.read) {
        report_error("cannot read " + name + ": " + error_text(detection.error_number));
        return exit_bad_input;
    }
    *line = name + ": " + detection_text(detection) + "\n";
    if (opts.verbose) report_note(name + ": " + detailed_detection_text(detection));
    return detection.codeset.empty() ? exit_bad_input : exit_success;
}

}  // namespace

int run_detection(const options& opts) {
    const std::vector<std::string> inputs =
        opts.inputs.empty() ? std::vector<std::string>{"-"} : opts.inputs;
    output_file standard_output;
    standard_output.open({});
    int status = exit_success;
    for (const std::string& argument : inputs) {
        std::string line;
        const int found = detect_one(argument, opts, &line);
        if (found != exit_success) status = found;
        // Each line as soon as it is known, so that a long run shows its progress.
        if (!standard_output.write_all(line.data(), line.size())) {
            // A reader that has seen enough (icvconv --detect ... | head -1) ends the run.
            if (errno == EPIPE) return status;
            report_error("cannot write to standard output: " + error_text(errno));
            return exit_trouble;
        }
    }
    return status;
}

}  // namespace icvconv

// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs a program as a child process for a test: arguments, environment, standard input from a
// file or fed through a pipe in small writes, standard output and error captured whole.
#ifndef ICV_TESTS_SUPPORT_PROCESS_RUNNER_H
#define ICV_TESTS_SUPPORT_PROCESS_RUNNER_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct process_request {
    std::string program;
    std::vector<std::string> arguments;  // without the program name
    // Added to (or replacing in) the test's own environment.
    std::vector<std::pair<std::string, std::string>> environment;

    // Standard input: the file at stdin_path, or /dev/null when that is empty ...
    std::string stdin_path;
    // ... or, when feed_chunk is not 0, the bytes of stdin_data through a pipe, feed_chunk bytes
    // per write. Each write waits until the child has read the previous one, so every read of
    // the child returns exactly one write.
    std::string stdin_data;
    std::size_t feed_chunk = 0;

    // Standard output goes to a pipe whose reading end is closed before the child starts.
    bool stdout_to_closed_pipe = false;
};

struct process_result {
    int exit_status = -1;  // -1 when the child did not exit normally
    int signal = 0;        // the signal that ended it, if any
    std::string standard_output;
    std::string standard_error;
};

// Runs the request to completion. Failures of the harness itself end the test run (abort with
// a message), since they say nothing about the program under test.
process_result run_process(const process_request& request);

}  // namespace test_support

#endif  // ICV_TESTS_SUPPORT_PROCESS_RUNNER_H

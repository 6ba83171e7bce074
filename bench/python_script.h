// SPDX-License-Identifier: LGPL-2.1-or-later
// Running one of the bench's Python scripts: its command line, and its output read line by
// line, the lines that carry figures handed back and the others passed on to the bench's own.
#ifndef ICV_BENCH_PYTHON_SCRIPT_H
#define ICV_BENCH_PYTHON_SCRIPT_H

#include <functional>
#include <string>
#include <vector>

namespace bench {

// `text` quoted for the shell.
std::string shell_quoted(const std::string& text);

// Runs `command` through the shell. Each line of its output that begins with `tag` and a tab
// goes to `on_figures` as its fields after the tag (split at tabs); every other line is passed
// on to standard output, indented. True when the command ran and exited with status 0;
// `*failure` says otherwise what went wrong.
bool run_python_script(const std::string& command, const std::string& tag,
                       const std::function<void(const std::vector<std::string>&)>& on_figures,
                       std::string* failure);

}  // namespace bench

#endif  // ICV_BENCH_PYTHON_SCRIPT_H

// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/python_script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

namespace bench {

std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char ch : text) {
        if (ch == '\'') {
            out += "'\\''";
        } else {
            out.push_back(ch);
        }
    }
    return out + "'";
}

bool run_python_script(const std::string& command, const std::string& tag,
                       const std::function<void(const std::vector<std::string>&)>& on_figures,
                       std::string* failure) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *failure = std::string("cannot run: ") + std::strerror(errno);
        return false;
    }
    const std::string prefix = tag + "\t";
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        if (text.rfind(prefix, 0) != 0) {
            std::cout << "  " << text << std::flush;
            continue;
        }
        if (!text.empty() && text.back() == '\n') text.pop_back();
        std::vector<std::string> fields;
        std::istringstream rest(text.substr(prefix.size()));
        for (std::string field; std::getline(rest, field, '\t');) fields.push_back(field);
        on_figures(fields);
    }
    const int status = pclose(pipe);
    if (status != 0) *failure = "the script failed (status " + std::to_string(status) + ")";
    return status == 0;
}

}  // namespace bench

// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/python_run.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "bench/python_script.h"
#include "bench/text_check.h"

namespace bench {
namespace {

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool timed_by_python(const bench_case& c) {
    for (const converter& conv : c.converters) {
        if (conv.how == implementation::python) return true;
    }
    return false;
}

// For each case of Python's, its input and its expected text (UCS-2LE) in DIR/python/, and a
// line of the case list: key, from, to, errors, input file, expected file, apart by tabs.
std::string write_case_list(const settings& s, const std::vector<bench_case>& cases) {
    const std::string directory = s.out_dir + "/python";
    mkdir(directory.c_str(), 0777);
    const std::string list_path = directory + "/cases.tsv";
    std::ofstream list(list_path);
    for (const bench_case& c : cases) {
        if (!timed_by_python(c)) continue;
        const piece& p = c.pieces.front();
        std::string stem = c.key;
        for (char& ch : stem) {
            if (ch == '/') ch = '.';
        }
        const std::string input = directory + "/" + stem + ".input";
        const std::string expected = directory + "/" + stem + ".expected";
        write_file(input, p.input);
        write_file(expected, to_ucs2le(p.expected));
        list << c.key << '\t' << c.pair.from << '\t' << c.pair.to << '\t'
             << (c.unmappable == policy::question_mark ? "replace" : "strict") << '\t' << input
             << '\t' << expected << '\n';
    }
    return list_path;
}

}  // namespace

std::map<std::string, python_figure> run_python(const settings& s,
                                                const std::vector<bench_case>& cases, bool* ran) {
    std::map<std::string, python_figure> figures;
    *ran = false;
    if (!s.run_python || s.python.empty()) {
        std::cout << "Python: skipped" << (s.python.empty() ? " (no interpreter found)" : "")
                  << "\n";
        return figures;
    }
    const std::string command = shell_quoted(s.python) + " " + shell_quoted(s.python_script) +
                                " --cases " + shell_quoted(write_case_list(s, cases)) +
                                " --json " + shell_quoted(s.out_dir + "/python.json");
    std::cout << "Python: " << command << "\n" << std::flush;
    // Its lines "RESULT<TAB>key<TAB>bytes/s<TAB>spread<TAB>status" are the figures.
    std::string failure;
    *ran = run_python_script(command, "RESULT", [&](const std::vector<std::string>& fields) {
        if (fields.size() < 4) return;
        const std::string& key = fields[0];
        python_figure figure;
        figure.best_bytes_per_second = std::strtod(fields[1].c_str(), nullptr);
        figure.spread = std::strtod(fields[2].c_str(), nullptr);
        figure.status = fields[3];
        figure.ok = figure.status == "ok";
        figures[key] = figure;
        char shown[256];
        std::snprintf(shown, sizeof shown, "%-56s %9.1f MB/s  spread %4.1f%%  %s\n",
                      (key + "+python").c_str(), figure.best_bytes_per_second / 1e6,
                      100 * figure.spread, figure.status.c_str());
        std::cout << shown << std::flush;
    }, &failure);
    if (!*ran) std::cout << "Python: " << failure << "\n";
    return figures;
}

}  // namespace bench

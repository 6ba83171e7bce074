#include "bench/python_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bench/text_check.h"

namespace bench {
namespace {

std::string quoted(const std::string& text) {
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
    const std::string command = quoted(s.python) + " " + quoted(s.python_script) + " --cases " +
                                quoted(write_case_list(s, cases)) + " --json " +
                                quoted(s.out_dir + "/python.json");
    std::cout << "Python: " << command << "\n" << std::flush;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::cout << "Python: cannot run: " << std::strerror(errno) << "\n";
        return figures;
    }
    // Its lines "RESULT<TAB>key<TAB>bytes/s<TAB>spread<TAB>status" are the figures; everything
    // else it prints is passed on.
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        if (text.rfind("RESULT\t", 0) != 0) {
            std::cout << "  " << text << std::flush;
            continue;
        }
        std::istringstream fields(text.substr(7));
        std::string key, rate, spread, status;
        std::getline(fields, key, '\t');
        std::getline(fields, rate, '\t');
        std::getline(fields, spread, '\t');
        std::getline(fields, status);
        python_figure figure;
        figure.best_bytes_per_second = std::strtod(rate.c_str(), nullptr);
        figure.spread = std::strtod(spread.c_str(), nullptr);
        figure.status = status;
        figure.ok = status == "ok";
        figures[key] = figure;
        char shown[256];
        std::snprintf(shown, sizeof shown, "%-56s %9.1f MB/s  spread %4.1f%%  %s\n",
                      (key + "+python").c_str(), figure.best_bytes_per_second / 1e6,
                      100 * figure.spread, status.c_str());
        std::cout << shown << std::flush;
    }
    const int status = pclose(pipe);
    *ran = status == 0;
    if (status != 0) std::cout << "Python: the script failed (status " << status << ")\n";
    return figures;
}

}  // namespace bench

// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/python_package.h"

#include <cstdlib>
#include <iostream>

#include "bench/figure_text.h"
#include "bench/python_script.h"

namespace bench {
namespace {

double load_now() {
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

std::string ratio_text(double ours, double theirs) {
    return ours > 0 && theirs > 0 ? format("%.1fx", ours / theirs) : "-";
}

std::string figure_cell(double bytes_per_second, double spread) {
    if (bytes_per_second <= 0) return "-";
    return rate_text(megabytes(bytes_per_second)) + (spread > wide_spread ? "*" : "");
}

}  // namespace

package_stage run_python_package(const settings& s) {
    package_stage stage;
    if (!s.run_python) {
        stage.skipped = "--no-python";
    } else if (s.package_python.empty() || s.package_dir.empty()) {
        stage.skipped = "this build has no Python package";
    }
    if (!stage.skipped.empty()) {
        std::cout << "The Python package: skipped (" << stage.skipped << ")\n";
        return stage;
    }
    const std::string command =
        "PYTHONPATH=" + shell_quoted(s.package_dir) + " " + shell_quoted(s.package_python) + " " +
        shell_quoted(s.package_script) + " --no-table --prose " +
        shell_quoted(s.data_dir + "/prose.ucs2le") + " --work-dir " + shell_quoted(s.out_dir) +
        " --json " + shell_quoted(s.out_dir + "/python_package.json") +
        (s.filter.empty() ? "" : " --filter " + shell_quoted(s.filter));
    std::cout << "The Python package: " << command << "\n" << std::flush;
    stage.load_before = load_now();
    std::string failure;
    // Its lines "PACKAGE<TAB>codeset<TAB>case<TAB>ours<TAB>spread<TAB>Python's<TAB>spread
    // <TAB>wanted<TAB>status" are the rows.
    stage.ran = run_python_script(command, "PACKAGE", [&](const std::vector<std::string>& f) {
        if (f.size() < 8) return;
        package_row row;
        row.codeset = f[0];
        row.label = f[1];
        row.ours = std::strtod(f[2].c_str(), nullptr);
        row.ours_spread = std::strtod(f[3].c_str(), nullptr);
        row.python = std::strtod(f[4].c_str(), nullptr);
        row.python_spread = std::strtod(f[5].c_str(), nullptr);
        row.wanted = std::strtod(f[6].c_str(), nullptr);
        row.status = f[7];
        std::cout << "  " << pad(row.codeset, 12, false) << pad(row.label, 26, false)
                  << pad(figure_cell(row.ours, row.ours_spread), 10)
                  << pad(figure_cell(row.python, row.python_spread), 10)
                  << (row.status == "ok" ? "" : "  " + row.status) << "\n" << std::flush;
        stage.rows.push_back(row);
    }, &failure);
    stage.load_after = load_now();
    if (!stage.ran) std::cout << "The Python package: " << failure << "\n";
    return stage;
}

void print_python_package(std::ostream& out, const package_stage& stage) {
    if (stage.rows.empty()) return;
    out << "\n=== The Python package: icv:<codeset> against Python's codec, MB/s of the codeset's "
           "bytes, best of the samples; * spread over "
        << static_cast<int>(wide_spread * 100) << "% ===\n";
    out << "    Korean prose; threads: each converts the whole text, MB/s of all together; load "
           "average (1 min) "
        << format("%.2f", stage.load_before) << " before, " << format("%.2f", stage.load_after)
        << " after\n\n";
    const std::string header = pad("codeset", 12, false) + pad("case", 26, false) +
                               pad("icv", 10) + pad("Python", 10) + pad("ratio", 8) +
                               pad("wanted", 8);
    out << header << "\n" << std::string(header.size(), '-') << "\n";
    std::string previous;
    for (const package_row& row : stage.rows) {
        const std::string codeset = row.codeset == previous ? "" : row.codeset;
        previous = row.codeset;
        if (row.status != "ok") {
            out << pad(codeset, 12, false) << pad(row.label, 26, false) << row.status << "\n";
            continue;
        }
        const double ratio = row.python > 0 ? row.ours / row.python : 0;
        out << pad(codeset, 12, false) << pad(row.label, 26, false)
            << pad(figure_cell(row.ours, row.ours_spread), 10)
            << pad(figure_cell(row.python, row.python_spread), 10)
            << pad(ratio_text(row.ours, row.python), 8)
            << pad(row.wanted > 0 ? format("%gx", row.wanted) : "-", 8)
            << (row.wanted > 0 && ratio < row.wanted ? "  (below)" : "") << "\n";
    }
}

}  // namespace bench

// SPDX-License-Identifier: LGPL-2.1-or-later
// The summary the bench prints at the end and keeps in summary.txt: the throughput table (case
// by converter, and our ratios), short strings, threads, icvconv's memory, the notes and the
// figures to take with care, the run kernels, and the modules of the other encodings.
#ifndef ICV_BENCH_SUMMARY_H
#define ICV_BENCH_SUMMARY_H

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "bench/checks.h"
#include "bench/icvconv_memory.h"
#include "bench/python_package.h"
#include "bench/python_run.h"
#include "bench/reporter.h"

namespace bench {

struct summary_input {
    const collecting_reporter* results = nullptr;
    const std::vector<bench_case>* cases = nullptr;
    std::map<std::string, check_status> checks;
    std::map<std::string, python_figure> python;  // by case key
    bool python_ran = false;                      // the script ran to its end
    package_stage python_package;
    std::vector<memory_figure> memory;
    std::vector<std::string> notes;
    double load_before = -1;  // 1-minute load average around the timing
    double load_after = -1;
};

void print_summary(std::ostream& out, const summary_input& input);

// The rows of the throughput table, for bench/plot_bench.py: a line "<TAB>heading" per pair and
// "key<TAB>label" per case.
void write_chart_rows(const std::string& path, const std::vector<bench_case>& cases);

}  // namespace bench

#endif  // ICV_BENCH_SUMMARY_H

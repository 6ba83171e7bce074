// SPDX-License-Identifier: LGPL-2.1-or-later
// icv_bench: the throughput of our modules beside the C library's iconv, ICU, Python's codecs
// and memcpy, on the same inputs and output buffers (bench/README.md). Its stages, in order:
// the cases, the checks, Python's codecs, the Python package, icvconv's memory, the timing, the
// summary, and the case subject, each way in a process of its own. The options are in
// bench/options.h.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bench/cases.h"
#include "bench/checks.h"
#include "bench/icvconv_memory.h"
#include "bench/inputs.h"
#include "bench/module_files.h"
#include "bench/options.h"
#include "bench/python_package.h"
#include "bench/python_run.h"
#include "bench/reporter.h"
#include "bench/subject_case.h"
#include "bench/summary.h"
#include "bench/text_check.h"
#include "bench/timing.h"

namespace {

double load_average() {
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace bench;
    const settings s = parse_options(argc, argv);
    if (!initialize_benchmark(s, {}, s.subject_way.empty())) return 2;
    if (!s.subject_way.empty()) return run_subject_way(s);

    const bench_texts texts(s.data_dir);
    summary_input summary;
    const std::vector<bench_case> cases = make_cases(texts, &summary.notes);
    std::size_t room = 0;
    for (const bench_case& c : cases) room = std::max(room, c.output_room());
    std::vector<char> out(room, '\0');  // the one output buffer of every single-threaded run

    summary.checks = check_cases(cases, out);
    summary.python = run_python(s, cases, &summary.python_ran);
    summary.python_package = run_python_package(s);
    if (s.run_memory) {
        summary.memory = run_memory_stage(s.icvconv, to_ucs2le(texts.prose()), s.memory_mib,
                                          s.out_dir + "/memory.json");
    }

    benchmark::AddCustomContext("icv_prose_input_bytes", std::to_string(texts.prose().size() * 2));
    benchmark::AddCustomContext("icv_module",
                                module_file(module_copy::build, "UCS-2LE", "ISO-2022-KR"));
    register_cases(cases, summary.checks, out);
    collecting_reporter reporter;
    summary.load_before = load_average();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    summary.load_after = load_average();

    summary.results = &reporter;
    summary.cases = &cases;
    write_chart_rows(s.out_dir + "/throughput_rows.tsv", cases);
    std::ostringstream text;
    print_summary(text, summary);
    std::cout << text.str();
    std::ofstream(s.out_dir + "/summary.txt") << text.str();
    if (subject_selected(s.filter)) {
        std::ostringstream subject_text;
        run_subject_case(s, subject_text);
        std::cout << subject_text.str();
        std::ofstream(s.out_dir + "/summary.txt", std::ios::app) << subject_text.str();
    }
    std::cout << "\nRaw results: " << s.out_dir << "/results.json"
              << (summary.python_ran ? ", python.json" : "")
              << (summary.python_package.ran ? ", python_package.json" : "")
              << (s.run_memory ? ", memory.json" : "")
              << "; this summary: " << s.out_dir << "/summary.txt\n";
    return 0;
}

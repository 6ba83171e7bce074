// SPDX-License-Identifier: LGPL-2.1-or-later
// icv_bench's command line. Its own options:
//   --data-dir=DIR      the generated inputs (default: the build's bench/data)
//   --out-dir=DIR       results.json, python.json, memory.json, summary.txt (default: the
//                       build's bench/)
//   --python=PROGRAM    the Python interpreter (default: the one CMake found; empty: none)
//   --no-python         leave out Python's codecs and the Python package
//   --no-memory         leave out icvconv's memory
//   --memory-sizes=LIST sizes in MiB for the memory run, comma-separated (default 1,100,1024)
//   --subject-cycles=N  cycles of each of our ways after timing the case subject, for the
//                       memory check (default 10000000; 0 leaves it out)
//   --subject-way=NAME  (used by icv_bench itself) time one process's ways of the case subject
// Every --benchmark_* option goes to Google Benchmark.
#ifndef ICV_BENCH_OPTIONS_H
#define ICV_BENCH_OPTIONS_H

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct settings {
    std::string program;  // icv_bench itself, which the case subject runs once per way
    std::string data_dir = ICV_BENCH_DATA_DIR;
    std::string out_dir = ICV_BENCH_OUT_DIR;
    std::string python = ICV_BENCH_PYTHON;
    std::string python_script = ICV_BENCH_PYTHON_SCRIPT;
    // The Python package of this build (bench/python_package.h): the interpreter it was built
    // for and the directory that holds it, both empty when the build has none.
    std::string package_python = ICV_BENCH_PACKAGE_PYTHON;
    std::string package_dir = ICV_BENCH_PACKAGE_DIR;
    std::string package_script = ICV_BENCH_PACKAGE_SCRIPT;
    std::string icvconv = ICV_BENCH_ICVCONV;
    std::string gconv_dir = ICV_BENCH_GCONV_DIR;  // the bridge's, for GCONV_PATH
    bool run_python = true;
    bool run_memory = true;
    std::vector<std::size_t> memory_mib = {1, 100, 1024};
    std::string subject_way;  // set: this process is one way of the case subject
    long subject_cycles = 10'000'000;
    std::vector<std::string> benchmark_arguments;  // the --benchmark_* options given
    std::string filter;                            // the --benchmark_filter given, or empty
};

settings parse_options(int argc, char** argv);

// Google Benchmark set up with the bench's defaults, then `extra` and the options given, which
// win; the raw results go to OUT_DIR/results.json when `write_results`. False when an option
// is none of Google Benchmark's.
bool initialize_benchmark(const settings& s, const std::vector<std::string>& extra,
                          bool write_results);

}  // namespace bench

#endif  // ICV_BENCH_OPTIONS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/options.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace bench {
namespace {

bool take_option(const std::string& arg, const char* name, std::string* value) {
    const std::string prefix = std::string(name) + "=";
    if (arg.rfind(prefix, 0) != 0) return false;
    *value = arg.substr(prefix.size());
    return true;
}

}  // namespace

settings parse_options(int argc, char** argv) {
    settings s;
    s.program = argv[0];
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (take_option(arg, "--data-dir", &value)) {
            s.data_dir = value;
        } else if (take_option(arg, "--out-dir", &value)) {
            s.out_dir = value;
        } else if (take_option(arg, "--python", &value)) {
            s.python = value;
        } else if (arg == "--no-python") {
            s.run_python = false;
        } else if (arg == "--no-memory") {
            s.run_memory = false;
        } else if (take_option(arg, "--subject-way", &value)) {
            s.subject_way = value;
        } else if (take_option(arg, "--subject-cycles", &value)) {
            s.subject_cycles = std::stol(value);
        } else if (take_option(arg, "--memory-sizes", &value)) {
            s.memory_mib.clear();
            std::istringstream list(value);
            std::string item;
            while (std::getline(list, item, ',')) s.memory_mib.push_back(std::stoul(item));
        } else {
            if (take_option(arg, "--benchmark_filter", &value)) s.filter = value;
            s.benchmark_arguments.push_back(arg);
        }
    }
    return s;
}

bool initialize_benchmark(const settings& s, const std::vector<std::string>& extra,
                          bool write_results) {
    // The repetitions of all benchmarks are interleaved at random: on a machine whose load
    // changes over the minutes of a run, each case's best then comes from the same stretch as
    // memcpy's and the peers', and the ratios of one run compare like with like.
    // Kept: Google Benchmark keeps a pointer to the program's name.
    static std::vector<std::string> args;
    args = {s.program, "--benchmark_repetitions=5", "--benchmark_min_time=0.2",
            "--benchmark_enable_random_interleaving=true"};
    if (write_results) {
        args.push_back("--benchmark_out=" + s.out_dir + "/results.json");
        args.push_back("--benchmark_out_format=json");
    }
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), s.benchmark_arguments.begin(), s.benchmark_arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    int argc = static_cast<int>(argv.size());
    benchmark::Initialize(&argc, argv.data());
    return !benchmark::ReportUnrecognizedArguments(argc, argv.data());
}

}  // namespace bench

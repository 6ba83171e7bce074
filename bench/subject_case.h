// The case `subject`: one 40-character mail subject in UCS-2LE, converted with a fresh descriptor
// for every string, in every way an application can reach our module, beside the C library and
// ICU. Each way is timed in a process of its own (icv_bench runs itself once per way), so that
// nothing another way loaded or opened makes it cheaper; the process then runs ten million
// cycles more and reports whether its resident memory grew.
#ifndef ICV_BENCH_SUBJECT_CASE_H
#define ICV_BENCH_SUBJECT_CASE_H

#include <ostream>
#include <string>
#include <vector>

#include "converters.h"

namespace bench {

struct subject_settings {
    std::string program;                  // icv_bench itself, run once per way
    std::string gconv_directory;          // the bridge's directory, for GCONV_PATH
    module_paths modules;
    std::vector<std::string> benchmark_arguments;  // --benchmark_* options for each way
    std::string filter;                   // the --benchmark_filter given, empty for none
    long cycles = 10'000'000;             // for the memory check; 0 leaves it out
    int rounds = 3;                       // of every way; the best counts
};

// True when `filter` (a --benchmark_filter value, empty for none) selects the case.
bool subject_selected(const std::string& filter);

// Runs every way in its own process and prints the table: strings per second, the ratios the
// case is about, and the memory before and after the cycles.
void run_subject_case(const subject_settings& s, std::ostream& out);

// What icv_bench does when run as one way (--subject-way=NAME): times it and prints its
// figures for run_subject_case. Returns the exit status.
int run_subject_way(const std::string& way, const subject_settings& s);

}  // namespace bench

#endif  // ICV_BENCH_SUBJECT_CASE_H

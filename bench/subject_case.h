// SPDX-License-Identifier: LGPL-2.1-or-later
// The case `subject`: one mail subject of 36 characters in UCS-2LE, converted with a fresh
// descriptor for every string, in every way an application can reach our module, beside the C
// library and ICU. Each way is timed in a process of its own (icv_bench runs itself once per
// way), so that nothing another way loaded or opened makes it cheaper; the process then runs
// ten million cycles more and reports whether its resident memory grew.
#ifndef ICV_BENCH_SUBJECT_CASE_H
#define ICV_BENCH_SUBJECT_CASE_H

#include <ostream>
#include <string>

#include "bench/options.h"

namespace bench {

// True when `filter` (a --benchmark_filter value, empty for none) selects the case.
bool subject_selected(const std::string& filter);

// Runs every way in its own process and prints the table: strings per second, the ratios the
// case is about, and the memory before and after the cycles.
void run_subject_case(const settings& s, std::ostream& out);

// What icv_bench does when run as one way (--subject-way=NAME): times it and prints its
// figures for run_subject_case. Returns the exit status.
int run_subject_way(const settings& s);

}  // namespace bench

#endif  // ICV_BENCH_SUBJECT_CASE_H

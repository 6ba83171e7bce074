// SPDX-License-Identifier: LGPL-2.1-or-later
// The timed runs: one Google Benchmark per case and converter that passed its check, each
// converting the case's pieces in the case's call shape, over and over.
#ifndef ICV_BENCH_TIMING_H
#define ICV_BENCH_TIMING_H

#include <map>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "bench/checks.h"

namespace bench {

// Registers the benchmarks; the cases and `out`, the output buffer every single-threaded
// benchmark writes to, must outlive the run.
void register_cases(const std::vector<bench_case>& cases,
                    const std::map<std::string, check_status>& checks, std::vector<char>& out);

}  // namespace bench

#endif  // ICV_BENCH_TIMING_H

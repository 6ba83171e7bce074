// SPDX-License-Identifier: LGPL-2.1-or-later
// Google Benchmark's reporter for the bench: it keeps every repetition's figures for the
// summary and prints one line per benchmark as it finishes (the best of the repetitions, the
// median and the spread) instead of one per repetition.
#ifndef ICV_BENCH_REPORTER_H
#define ICV_BENCH_REPORTER_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The repetitions of one benchmark (one thread count).
struct measurement {
    std::vector<double> bytes_per_second;
    std::vector<double> items_per_second;
    std::string error;

    double best() const;        // bytes per second
    double best_items() const;  // items per second
    double median() const;
    double spread() const;      // (fastest - slowest) / fastest
};

class collecting_reporter final : public benchmark::ConsoleReporter {
public:
    collecting_reporter() : ConsoleReporter(OO_None) {}
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;

    // By registered name ("ucs2le_to_iso2022kr/prose+module") and thread count; null when it
    // did not run or failed.
    const measurement* find(const std::string& name, int64_t threads = 1) const;
    bool failed(const std::string& name, int64_t threads = 1) const;
    // Its best bytes per second in MB/s, 0 when there is none.
    double best_mb(const std::string& name, int64_t threads = 1) const;

    int cpus() const { return cpus_; }

private:
    std::map<std::pair<std::string, int64_t>, measurement> results_;
    int cpus_ = 0;
};

}  // namespace bench

#endif  // ICV_BENCH_REPORTER_H

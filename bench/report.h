// What the benchmark prints: one line per benchmark as it finishes (best of the repetitions and
// their spread), then the summary tables.
#ifndef ICV_BENCH_REPORT_H
#define ICV_BENCH_REPORT_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "icvconv_memory.h"

namespace bench {

// A spread wider than this between the fastest and the slowest repetition is worth a warning.
inline constexpr double wide_spread = 0.10;

// The repetitions of one benchmark (one thread count).
struct measurement {
    std::vector<double> bytes_per_second;
    std::vector<double> items_per_second;
    std::string error;

    double best() const;           // bytes per second
    double best_items() const;     // items per second
    double median() const;
    double spread() const;         // (fastest - slowest) / fastest
};

class collecting_reporter final : public benchmark::ConsoleReporter {
public:
    collecting_reporter() : ConsoleReporter(OO_None) {}
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;

    // By registered name ("ucs2le_to_iso2022kr/prose+module") and thread count.
    const measurement* find(const std::string& name, int64_t threads = 1) const;
    bool failed(const std::string& name, int64_t threads = 1) const;

    int cpus() const { return cpus_; }

private:
    std::map<std::pair<std::string, int64_t>, measurement> results_;
    int cpus_ = 0;
};

// The outcome of the check before timing, by full benchmark name.
struct check_status {
    bool ok = false;
    std::string message;
};

struct python_figure {
    double best_bytes_per_second = 0;
    double spread = 0;
    bool ok = false;
    std::string status;
};

// One row of the main table: a case ("ucs2le_to_iso2022kr/prose") or a heading (empty key).
struct table_row {
    std::string key;
    std::string label;
};

struct summary_input {
    const collecting_reporter* results = nullptr;
    std::vector<table_row> rows;
    std::map<std::string, check_status> checks;
    std::map<std::string, python_figure> python;
    bool python_ran = false;
    std::vector<memory_figure> memory;
    std::string threads_key;            // "ucs2le_to_iso2022kr/prose_threads+module"
    std::vector<int> thread_counts;
    std::string strings_key;            // "ucs2le_to_iso2022kr/short"
    std::vector<std::string> strings_converters;
    std::vector<std::string> notes;
    double load_before = -1;            // 1-minute load average around the timing
    double load_after = -1;
};

void print_summary(std::ostream& out, const summary_input& input);

}  // namespace bench

#endif  // ICV_BENCH_REPORT_H

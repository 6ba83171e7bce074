// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/reporter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "bench/figure_text.h"

namespace bench {

double measurement::best() const {
    return bytes_per_second.empty() ? 0
                                    : *std::max_element(bytes_per_second.begin(),
                                                        bytes_per_second.end());
}

double measurement::best_items() const {
    return items_per_second.empty() ? 0
                                    : *std::max_element(items_per_second.begin(),
                                                        items_per_second.end());
}

double measurement::median() const {
    if (bytes_per_second.empty()) return 0;
    std::vector<double> sorted = bytes_per_second;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double measurement::spread() const {
    if (bytes_per_second.size() < 2) return 0;
    const auto [low, high] = std::minmax_element(bytes_per_second.begin(), bytes_per_second.end());
    return *high > 0 ? (*high - *low) / *high : 0;
}

bool collecting_reporter::ReportContext(const Context& context) {
    cpus_ = context.cpu_info.num_cpus;
    return ConsoleReporter::ReportContext(context);
}

void collecting_reporter::ReportRuns(const std::vector<Run>& runs) {
    std::ostream& out = GetOutputStream();
    // A benchmark with repetitions comes as its repetitions, then its aggregates (one call each,
    // or one call per repetition when they are interleaved): its line is printed with the mean.
    std::vector<std::pair<std::string, int64_t>> finished;
    for (const Run& run : runs) {
        const auto key = std::make_pair(run.run_name.function_name, run.threads);
        measurement& m = results_[key];
        bool done = false;
        if (run.error_occurred) {
            m.error = run.error_message;
            done = true;
        } else if (run.run_type == Run::RT_Iteration) {
            const auto bytes = run.counters.find("bytes_per_second");
            if (bytes != run.counters.end()) m.bytes_per_second.push_back(bytes->second.value);
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end()) m.items_per_second.push_back(items->second.value);
            done = run.repetitions <= 1;
        } else if (run.aggregate_name == "mean") {
            done = true;
        }
        if (done && std::find(finished.begin(), finished.end(), key) == finished.end()) {
            finished.push_back(key);
        }
    }
    for (const auto& key : finished) {
        const measurement& m = results_[key];
        std::string name = key.first;
        if (name.find("_threads") != std::string::npos) {
            name += "/threads:" + std::to_string(key.second);
        }
        char line[320];
        if (!m.error.empty()) {
            std::snprintf(line, sizeof line, "%-56s error: %s\n", name.c_str(), m.error.c_str());
        } else {
            std::string items;
            if (!m.items_per_second.empty()) {
                items = "  " + count_text(m.best_items()) + " strings/s";
            }
            std::snprintf(line, sizeof line,
                          "%-56s %9s MB/s  best of %zu, median %s, spread %4.1f%%%s%s\n",
                          name.c_str(), rate_text(megabytes(m.best())).c_str(),
                          m.bytes_per_second.size(), rate_text(megabytes(m.median())).c_str(),
                          100 * m.spread(), items.c_str(),
                          m.spread() > wide_spread ? "  WIDE SPREAD" : "");
        }
        out << line << std::flush;
    }
}

bool collecting_reporter::failed(const std::string& name, int64_t threads) const {
    const auto it = results_.find({name, threads});
    return it != results_.end() && !it->second.error.empty();
}

const measurement* collecting_reporter::find(const std::string& name, int64_t threads) const {
    const auto it = results_.find({name, threads});
    if (it == results_.end() || !it->second.error.empty() || it->second.bytes_per_second.empty()) {
        return nullptr;
    }
    return &it->second;
}

double collecting_reporter::best_mb(const std::string& name, int64_t threads) const {
    const measurement* m = find(name, threads);
    return m != nullptr ? megabytes(m->best()) : 0;
}

}  // namespace bench

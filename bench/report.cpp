/*
 * Collects benchmark results as they arrive and prints them twice: one line per finished
 * benchmark, then a closing summary. ReportRuns files each repetition under its name and thread
 * count, and the statistics of `measurement` reduce the repetitions to a best, a median and a
 * spread. print_summary must come after the runs, since it reads the stored results through find
 * and failed, joining them with the checks, Python figures and memory figures in its input. While
 * it prints the tables it gathers the names of widely spread figures, and the warning near the end
 * depends on that list.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

// Decimal megabytes, 10^6 bytes, unlike the memory section, which counts in powers of 1024.
double megabytes(double bytes_per_second) { return bytes_per_second / 1e6; }

// The pattern must consume exactly one double. Results longer than 63 characters are cut.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Three significant figures or so, whatever the size.
std::string rate_text(double mb_per_second) {
    if (mb_per_second >= 100) return format("%.0f", mb_per_second);
    if (mb_per_second >= 10) return format("%.1f", mb_per_second);
    return format("%.2f", mb_per_second);
}

// For example, 1234567 gives "1.23M", 45600 gives "45.6k" and 999 gives "999".
std::string count_text(double per_second) {
    if (per_second >= 1e6) return format("%.2fM", per_second / 1e6);
    if (per_second >= 1e3) return format("%.1fk", per_second / 1e3);
    return format("%.0f", per_second);
}

// Pads on the left by default, so numbers line up at their right edge; pass false for labels. Text
// that is already too long is returned whole and pushes the later columns along.
std::string pad(const std::string& text, std::size_t width, bool right = true) {
    // Width in characters: the labels are ASCII.
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

// The column order of the throughput table. The names double as the suffixes of the benchmark
// names and as the keys of the row's cells, so renaming one here breaks the ratios that look it up
// by literal.
const char* const table_converters[] = {"module", "module_direct", "libc", "icu", "python",
                                        "memcpy"};

}  // namespace

// The fastest repetition, or 0 when no rate was recorded; max_element on an empty range would give
// an end iterator that must not be dereferenced.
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

// Sorts a copy, so the stored repetitions keep their order. With an even count it averages the
// middle two: 100, 110, 120, 130 gives (110 + 120) / 2 = 115.
double measurement::median() const {
    if (bytes_per_second.empty()) return 0;
    std::vector<double> sorted = bytes_per_second;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// The gap between slowest and fastest as a fraction of the fastest: 80 and 100 give (100 - 80) /
// 100 = 0.2. Fewer than two repetitions have no spread and give 0.
double measurement::spread() const {
    if (bytes_per_second.size() < 2) return 0;
    const auto [low, high] = std::minmax_element(bytes_per_second.begin(), bytes_per_second.end());
    return *high > 0 ? (*high - *low) / *high : 0;
}

bool collecting_reporter::ReportContext(const Context& context) {
    // Kept for the threads section of the summary; the base class still prints its usual context.
    cpus_ = context.cpu_info.num_cpus;
    return ConsoleReporter::ReportContext(context);
}

// Stores first and prints afterwards, so a line covers every run passed in this call. Results
// accumulate across calls, which lets repetitions delivered one at a time end up in the same
// measurement.
void collecting_reporter::ReportRuns(const std::vector<Run>& runs) {
    std::ostream& out = GetOutputStream();
    // A benchmark with repetitions comes as its repetitions, then its aggregates (one call each,
    // or one call per repetition when they are interleaved): its line is printed with the mean.
    std::vector<std::pair<std::string, int64_t>> finished;
    for (const Run& run : runs) {
        // The thread count is part of the key, so one benchmark run with 1 and 4 threads keeps two
        // separate measurements.
        const auto key = std::make_pair(run.run_name.function_name, run.threads);
        measurement& m = results_[key];
        bool done = false;
        if (run.error_occurred) {
            // One failed repetition marks the whole measurement: find then returns null even if
            // other repetitions gave rates.
            m.error = run.error_message;
            done = true;
        } else if (run.run_type == Run::RT_Iteration) {
            const auto bytes = run.counters.find("bytes_per_second");
            if (bytes != run.counters.end()) m.bytes_per_second.push_back(bytes->second.value);
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end()) m.items_per_second.push_back(items->second.value);
            // A lone run has no aggregates to wait for, so it is complete at once. With several
            // repetitions the line waits for the "mean" run, whose own value is not stored.
            done = run.repetitions <= 1;
        } else if (run.aggregate_name == "mean") {
            done = true;
        }
        // Several runs in one call can complete the same key, as when more than one repetition
        // fails; it still gets a single line.
        if (done && std::find(finished.begin(), finished.end(), key) == finished.end()) {
            finished.push_back(key);
        }
    }
    for (const auto& key : finished) {
        const measurement& m = results_[key];
        std::string name = key.first;
        // The thread count is shown only for benchmarks whose name marks them as threaded.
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

// True only for a recorded error; a benchmark that never ran gives false.
bool collecting_reporter::failed(const std::string& name, int64_t threads) const {
    const auto it = results_.find({name, threads});
    return it != results_.end() && !it->second.error.empty();
}

// Null means that there is no usable figure: never run, failed, or run without a byte rate. A
// non-null result therefore has at least one rate, so best() and median() have data. The pointer
// refers to the reporter's own storage and must not outlive it.
const measurement* collecting_reporter::find(const std::string& name, int64_t threads) const {
    const auto it = results_.find({name, threads});
    if (it == results_.end() || !it->second.error.empty() || it->second.bytes_per_second.empty()) {
        return nullptr;
    }
    return &it->second;
}

// `input.results` must not be null. Sections without data are left out, and their order matters:
// the warning about spread has to follow the throughput and threads sections that fill `wide`.
void print_summary(std::ostream& out, const summary_input& input) {
    const collecting_reporter& results = *input.results;
    std::vector<std::string> wide;
    // Keeps each name once, in order of first appearance. The repeats are real: the warning calls
    // lookup again for every cell just to count figures.
    auto note_wide = [&wide](const std::string& name) {
        if (std::find(wide.begin(), wide.end(), name) == wide.end()) wide.push_back(name);
    };

    // The figure for one cell: best MB/s, or why there is none.
    struct cell {
        // Stays 0 when the cell holds only a reason; ratio, share and the row filter all test for
        // that.
        double mbps = 0;
        bool wide = false;
        std::string text;
    };
    // Python's figures come from a map of their own, keyed without a converter suffix. For the
    // others a measurement wins; only without one does the check result explain the gap.
    auto lookup = [&](const std::string& key, const std::string& converter) {
        cell c;
        if (converter == "python") {
            const auto it = input.python.find(key);
            if (it == input.python.end()) {
                c.text = "-";
            } else if (!it->second.ok) {
                c.text = "differs";
            } else {
                c.mbps = megabytes(it->second.best_bytes_per_second);
                c.wide = it->second.spread > wide_spread;
                c.text = rate_text(c.mbps) + (c.wide ? "*" : "");
                if (c.wide) note_wide(key + " (python)");
            }
            return c;
        }
        const std::string name = key + "+" + converter;
        if (const measurement* m = results.find(name)) {
            c.mbps = megabytes(m->best());
            c.wide = m->spread() > wide_spread;
            c.text = rate_text(c.mbps) + (c.wide ? "*" : "");
            if (c.wide) note_wide(name);
            return c;
        }
        const auto check = input.checks.find(name);
        if (check == input.checks.end()) {
            c.text = "-";
        } else if (!check->second.ok) {
            // A converter that could not be opened is shown as not available, told apart from
            // wrong output by the start of the message.
            c.text = check->second.message.rfind("cannot open", 0) == 0 ? "n/a" : "differs";
        } else {
            // Checked; the timed run failed, or a filter left it out.
            c.text = results.failed(name) ? "error" : "-";
        }
        return c;
    };
    // Ours over theirs, so above 1 means that the module is faster: 1500 against 500 gives
    // "3.00x". A missing figure on either side gives "-" and avoids dividing by zero.
    auto ratio = [](const cell& ours, const cell& theirs) -> std::string {
        if (ours.mbps <= 0 || theirs.mbps <= 0) return "-";
        return format("%.2fx", ours.mbps / theirs.mbps);
    };
    auto share = [](const cell& ours, const cell& ceiling) -> std::string {
        if (ours.mbps <= 0 || ceiling.mbps <= 0) return "-";
        const double percent = 100 * ours.mbps / ceiling.mbps;
        // Small shares get a second decimal: 5.25 prints as "5.25%", 45.31 as "45.3%".
        return format(percent < 10 ? "%.2f%%" : "%.1f%%", percent);
    };

    out << "\n=== Throughput: MB/s of input (10^6 bytes per second), best of the repetitions; "
           "* spread over "
        << static_cast<int>(wide_spread * 100) << "% ===\n";
    out << "    module: through icv() (the framework); direct: the module's _icv_iconv by dlopen;\n"
           "    framework: what icv() costs over the direct call; vs X: module / X; vs memcpy: "
           "module as a share of memcpy\n\n";
    std::string header = pad("case", 30, false);
    // The widths here must match those of the rows below: 30 for the label, 9 per converter, then
    // the derived columns.
    for (const char* converter : table_converters) {
        header += pad(std::string(converter) == "module_direct" ? "direct" : converter, 9);
    }
    header += "  |" + pad("framework", 10) + pad("vs libc", 9) + pad("vs icu", 9) +
              pad("vs python", 10) + pad("vs memcpy", 10);
    out << header << "\n" << std::string(header.size(), '-') << "\n";
    for (const table_row& row : input.rows) {
        // A row with an empty key is a heading, printed as it stands.
        if (row.key.empty()) {
            out << row.label << "\n";
            continue;
        }
        std::map<std::string, cell> cells;
        std::string line = pad("  " + row.label, 30, false);
        bool measured = false;
        for (const char* converter : table_converters) {
            cells[converter] = lookup(row.key, converter);
            line += pad(cells[converter].text, 9);
            measured = measured || cells[converter].mbps > 0;
        }
        if (!measured) continue;  // left out by a filter
        std::string framework = "-";
        if (cells["module"].mbps > 0 && cells["module_direct"].mbps > 0) {
            // How much faster the direct call is: 1050 direct against 1000 through icv() gives
            // "+5.0%". Noise can make it negative, so the sign is always printed.
            framework = format("%+.1f%%", 100 * (cells["module_direct"].mbps / cells["module"].mbps - 1));
        }
        line += "  |" + pad(framework, 10) + pad(ratio(cells["module"], cells["libc"]), 9) +
                pad(ratio(cells["module"], cells["icu"]), 9) +
                pad(ratio(cells["module"], cells["python"]), 10) +
                pad(share(cells["module"], cells["memcpy"]), 10);
        out << line << "\n";
    }

    bool any_strings = false;
    // Only the plain key decides whether the section appears; the "_held" variant is not looked at
    // here.
    for (const std::string& converter : input.strings_converters) {
        any_strings = any_strings || results.find(input.strings_key + "+" + converter) != nullptr;
    }
    if (any_strings) {
        out << "\n=== Short strings (40 characters, 80 bytes of UCS-2LE each): strings per second "
               "===\n";
        for (const std::string& variant : {input.strings_key, input.strings_key + "_held"}) {
            // Drops the part up to the slash. Without a slash, npos + 1 wraps to 0 and the whole
            // name is kept.
            std::string line = pad(variant.substr(variant.find('/') + 1), 12, false);
            bool any = false;
            for (const std::string& converter : input.strings_converters) {
                const measurement* m = results.find(variant + "+" + converter);
                if (m == nullptr) continue;
                any = true;
                line += "  " + converter + " " + count_text(m->best_items());
            }
            if (any) out << line << "\n";
        }
    }

    bool any_threads = false;
    for (int n : input.thread_counts) {
        any_threads = any_threads || results.find(input.threads_key, n) != nullptr;
    }
    if (any_threads) {
        out << "\n=== Threads: " << input.threads_key
            << ", each thread its own descriptor, wall-clock time ===\n";
        out << pad("threads", 8) << pad("total MB/s", 12) << pad("per thread", 12)
            << pad("efficiency", 12) << "\n";
        // The baseline for efficiency. It may be null, when the single-thread run failed or was
        // filtered out, and the column then shows "-".
        const measurement* one = results.find(input.threads_key, 1);
        for (int n : input.thread_counts) {
            const measurement* m = results.find(input.threads_key, n);
            if (m == nullptr) continue;
            const double total = megabytes(m->best());
            std::string efficiency = "-";
            if (one != nullptr) {
                // With 1000 MB/s for one thread and 3200 for four, this is 100 * 3200 / (4 * 1000)
                // = 80%.
                efficiency = format("%.0f%%", 100 * total / (n * megabytes(one->best())));
            }
            out << pad(std::to_string(n), 8) << pad(rate_text(total), 12)
                << pad(rate_text(total / n), 12) << pad(efficiency, 12)
                << (m->spread() > wide_spread ? "  *" : "") << "\n";
            if (m->spread() > wide_spread) {
                note_wide(input.threads_key + "/threads:" + std::to_string(n));
            }
        }
        out << "    efficiency: total / (threads x total with one thread); the machine has "
            << results.cpus() << " CPUs visible\n";
    }

    if (!input.memory.empty()) {
        out << "\n=== icvconv -f UCS-2LE -t ISO-2022-KR, input streamed through a pipe, output "
               "to /dev/null ===\n";
        out << pad("input", 10) << pad("max RSS", 12) << pad("seconds", 10) << pad("MB/s", 10)
            << "\n";
        auto size_text = [](const memory_figure& m) {
            // 67108864 bytes are 64 MiB; from 1024 MiB on the size is given in GiB. Both are
            // rounded to whole units.
            const double mib = static_cast<double>(m.input_bytes) / (1 << 20);
            return mib >= 1024 ? format("%.0f GiB", mib / 1024) : format("%.0f MiB", mib);
        };
        for (const memory_figure& m : input.memory) {
            const std::string size = size_text(m);
            if (!m.ok) {
                out << pad(size, 10) << "  failed: " << m.error << "\n";
                continue;
            }
            out << pad(size, 10) << pad(format("%.1f MiB", m.max_rss_kib / 1024.0), 12)
                << pad(format("%.2f", m.seconds), 10)
                << pad(rate_text(megabytes(static_cast<double>(m.input_bytes) / m.seconds)), 10)
                << "\n";
        }
        // Each input against the largest: the peak must not follow the input's size.
        const memory_figure& last = input.memory.back();
        // Written as i + 1 < size() to leave out the last entry, which is the reference; the
        // comparison relies on the caller putting the largest input last.
        for (std::size_t i = 0; i + 1 < input.memory.size(); ++i) {
            const memory_figure& m = input.memory[i];
            if (!m.ok || !last.ok) continue;
            // A rise from 3600 to 3900 KiB is +300 and counts as constant, since it is under 512
            // KiB. A fall is negative and counts as constant too.
            const long growth = last.max_rss_kib - m.max_rss_kib;
            out << "    peak memory, " << size_text(m) << " -> " << size_text(last) << ": "
                << (growth >= 0 ? "+" : "") << growth << " KiB"
                << (growth < 512 ? " (constant)" : " (GROWS WITH THE INPUT)") << "\n";
        }
    }

    if (!input.notes.empty()) {
        out << "\nNotes:\n";
        for (const std::string& note : input.notes) out << "  - " << note << "\n";
    }
    if (!wide.empty()) {
        // Counts the figures the same way the sections found them, so that the number of wide ones
        // is set against a matching total.
        std::size_t figures = 0;
        for (const table_row& row : input.rows) {
            if (row.key.empty()) continue;
            for (const char* converter : table_converters) {
                if (lookup(row.key, converter).mbps > 0) ++figures;
            }
        }
        for (int n : input.thread_counts) {
            if (results.find(input.threads_key, n) != nullptr) ++figures;
        }
        out << "\nWARNING: " << wide.size() << " of " << figures
            << " figures come from repetitions that spread over "
            << static_cast<int>(wide_spread * 100)
            << "% (fastest to slowest); the best is still the least disturbed run, but compare "
               "with care, and run again with nothing else running. They are:\n";
        // By direction, the names after it, wrapped.
        std::map<std::string, std::vector<std::string>> by_group;
        // Remembers the order in which the groups first appeared, which the sorted map would lose.
        std::vector<std::string> groups;
        for (const std::string& name : wide) {
            // "a/b+libc" goes under group "a" as "b+libc". A name without a slash becomes its own
            // group and is listed in full.
            const std::size_t slash = name.find('/');
            const std::string group = name.substr(0, slash);
            if (by_group.find(group) == by_group.end()) groups.push_back(group);
            by_group[group].push_back(name.substr(slash + 1));
        }
        for (const std::string& group : groups) {
            std::string line = "  " + group + ":";
            for (const std::string& name : by_group[group]) {
                // The 2 allows for the space before the name and the comma after it, which keeps
                // wrapped lines within 100 characters unless a single name is too long.
                if (line.size() + name.size() + 2 > 100) {
                    out << line << "\n";
                    line = "    ";
                }
                // The last name is recognised by its address, which works because the loop
                // iterates by reference over that same vector.
                line += " " + name + (&name == &by_group[group].back() ? "" : ",");
            }
            out << line << "\n";
        }
    }
    // A negative value means that there is no load figure, and the line is left out.
    if (input.load_before >= 0) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "\nLoad average (1 min) before the timing %.2f, after %.2f%s\n",
                      input.load_before, input.load_after,
                      input.load_after > 1.0 || input.load_before > 1.0
                          ? ": other processes were running"
                          : "");
        out << line;
    }
    out << std::flush;
}

}  // namespace bench

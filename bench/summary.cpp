// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/summary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <utility>

#include "bench/figure_text.h"

namespace bench {
namespace {

// The figure of one cell: best MB/s, or why there is none.
struct cell {
    double mbps = 0;
    bool wide = false;
    std::string text;
};

std::string ratio(const cell& ours, const cell& theirs) {
    if (ours.mbps <= 0 || theirs.mbps <= 0) return "-";
    return format("%.2fx", ours.mbps / theirs.mbps);
}

std::string share(const cell& ours, const cell& ceiling) {
    if (ours.mbps <= 0 || ceiling.mbps <= 0) return "-";
    const double percent = 100 * ours.mbps / ceiling.mbps;
    return format(percent < 10 ? "%.2f%%" : "%.1f%%", percent);
}

bool is_peer(implementation how) {
    return how == implementation::libc || how == implementation::bridge ||
           how == implementation::icu || how == implementation::python;
}

// The converters of a table's columns: those of its cases without a kernel, by name, in the
// order of the converter table.
std::vector<converter> columns_of(const std::vector<const bench_case*>& cases) {
    std::vector<converter> columns;
    for (const bench_case* c : cases) {
        for (const converter& conv : c->converters) {
            const bool known = std::any_of(columns.begin(), columns.end(),
                                           [&](const converter& k) { return k.name == conv.name; });
            if (!conv.is_kernel() && !known) columns.push_back(conv);
        }
    }
    return columns;
}

// The throughput table's rows: each pair's heading (a null case), then its cases.
std::vector<std::pair<encoding_pair, const bench_case*>> throughput_rows(
    const std::vector<bench_case>& cases) {
    std::vector<encoding_pair> pairs;
    for (const bench_case& c : cases) {
        if (c.table == summary_table::throughput &&
            std::find(pairs.begin(), pairs.end(), c.pair) == pairs.end()) {
            pairs.push_back(c.pair);
        }
    }
    std::vector<std::pair<encoding_pair, const bench_case*>> rows;
    for (const encoding_pair& pair : pairs) {
        rows.emplace_back(pair, nullptr);
        for (const bench_case& c : cases) {
            if (c.table == summary_table::throughput && c.pair == pair) rows.emplace_back(pair, &c);
        }
    }
    return rows;
}

const converter* find_converter(const bench_case& c, implementation how) {
    for (const converter& conv : c.converters) {
        if (conv.how == how && !conv.is_kernel()) return &conv;
    }
    return nullptr;
}

class summary_printer {
public:
    summary_printer(std::ostream& out, const summary_input& input)
        : out_(out), input_(input), results_(*input.results) {}

    void print() {
        print_throughput();
        print_python_package(out_, input_.python_package);
        print_strings();
        for (const bench_case* c : cases_in(summary_table::threads)) print_threads(*c);
        print_memory();
        print_notes();
        print_warnings();
        print_load();
        print_kernels();
        print_other_pairs();
        out_ << std::flush;
    }

private:
    std::vector<const bench_case*> cases_in(summary_table table) const {
        std::vector<const bench_case*> list;
        for (const bench_case& c : *input_.cases) {
            if (c.table == table) list.push_back(&c);
        }
        return list;
    }

    void note_wide(const std::string& name) {
        if (std::find(wide_.begin(), wide_.end(), name) == wide_.end()) wide_.push_back(name);
    }

    cell lookup(const bench_case& c, const converter& conv) {
        cell x;
        if (conv.how == implementation::python) {
            const auto it = input_.python.find(c.key);
            if (it == input_.python.end()) {
                x.text = "-";
            } else if (!it->second.ok) {
                x.text = "differs";
            } else {
                x.mbps = megabytes(it->second.best_bytes_per_second);
                x.wide = it->second.spread > wide_spread;
                x.text = rate_text(x.mbps) + (x.wide ? "*" : "");
                if (x.wide) note_wide(c.key + " (python)");
            }
            return x;
        }
        const std::string name = c.name_of(conv);
        if (const measurement* m = results_.find(name)) {
            x.mbps = megabytes(m->best());
            x.wide = m->spread() > wide_spread;
            x.text = rate_text(x.mbps) + (x.wide ? "*" : "");
            if (x.wide) note_wide(name);
            return x;
        }
        const auto check = input_.checks.find(name);
        if (check == input_.checks.end()) {
            x.text = "-";
        } else if (!check->second.ok) {
            x.text = check->second.message.rfind("cannot open", 0) == 0 ? "n/a" : "differs";
        } else {
            // Checked; the timed run failed, or a filter left it out.
            x.text = results_.failed(name) ? "error" : "-";
        }
        return x;
    }

    // Case by converter, by pair, and after the bar: what the framework costs over the direct
    // call, ours against each peer, ours as a share of memcpy.
    void print_throughput() {
        const std::vector<const bench_case*> cases = cases_in(summary_table::throughput);
        const std::vector<converter> columns = columns_of(cases);
        out_ << "\n=== Throughput: MB/s of input (10^6 bytes per second), best of the "
                "repetitions; * spread over "
             << static_cast<int>(wide_spread * 100) << "% ===\n";
        out_ << "    module: through icv() (the framework); direct: the module's _icv_iconv by "
                "dlopen;\n"
                "    framework: what icv() costs over the direct call; vs X: module / X; vs "
                "memcpy: module as a share of memcpy\n\n";
        std::string header = pad("case", 30, false);
        for (const converter& conv : columns) {
            header += pad(conv.how == implementation::module ? "direct" : conv.name, 9);
        }
        header += "  |" + pad("framework", 10);
        for (const converter& conv : columns) {
            const std::string title = "vs " + conv.name;
            if (is_peer(conv.how) || conv.how == implementation::memcpy) {
                header += pad(title, std::max<std::size_t>(9, title.size() + 1));
            }
        }
        out_ << header << "\n" << std::string(header.size(), '-') << "\n";
        for (const auto& [pair, c] : throughput_rows(*input_.cases)) {
            if (c == nullptr) {
                out_ << pair.heading() << "\n";
            } else {
                print_throughput_row(*c, columns);
            }
        }
    }

    void print_throughput_row(const bench_case& c, const std::vector<converter>& columns) {
        std::vector<cell> cells;
        cell ours, direct;
        std::string line = pad("  " + c.label, 30, false);
        bool measured = false;
        for (const converter& conv : columns) {
            const auto own = std::find_if(c.converters.begin(), c.converters.end(),
                                          [&](const converter& k) { return k.name == conv.name; });
            cells.push_back(own != c.converters.end() ? lookup(c, *own) : cell{0, false, "-"});
            line += pad(cells.back().text, 9);
            measured = measured || cells.back().mbps > 0;
            if (conv.how == implementation::framework) ours = cells.back();
            if (conv.how == implementation::module) direct = cells.back();
        }
        if (!measured) return;  // left out by a filter
        std::string framework = "-";
        if (ours.mbps > 0 && direct.mbps > 0) {
            framework = format("%+.1f%%", 100 * (direct.mbps / ours.mbps - 1));
        }
        line += "  |" + pad(framework, 10);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::size_t width = std::max<std::size_t>(9, columns[i].name.size() + 4);
            if (is_peer(columns[i].how)) line += pad(ratio(ours, cells[i]), width);
            if (columns[i].how == implementation::memcpy) line += pad(share(ours, cells[i]), width);
        }
        out_ << line << "\n";
    }

    // The cases of many strings, in strings per second.
    void print_strings() {
        std::vector<const bench_case*> cases;
        for (const bench_case* c : cases_in(summary_table::throughput)) {
            const bool timed = std::any_of(c->converters.begin(), c->converters.end(),
                                           [&](const converter& k) {
                                               return results_.find(c->name_of(k)) != nullptr;
                                           });
            if (c->per_string() && timed) cases.push_back(c);
        }
        if (cases.empty()) return;
        const piece& first = cases.front()->pieces.front();
        out_ << "\n=== Short strings (" << first.expected.size() << " characters, "
             << first.input.size() << " bytes of " << cases.front()->pair.from
             << " each): strings per second ===\n";
        for (const bench_case* c : cases) {
            std::string line = pad(c->key.substr(c->key.find('/') + 1), 12, false);
            for (const converter& conv : c->converters) {
                if (const measurement* m = results_.find(c->name_of(conv))) {
                    line += "  " + conv.name + " " + count_text(m->best_items());
                }
            }
            out_ << line << "\n";
        }
    }

    void print_threads(const bench_case& c) {
        const converter* conv = find_converter(c, implementation::framework);
        if (conv == nullptr) return;
        const std::string name = c.name_of(*conv);
        bool any = false;
        for (int n : thread_counts()) any = any || results_.find(name, n) != nullptr;
        if (!any) return;
        out_ << "\n=== Threads: " << name << ", each thread its own descriptor, wall-clock time ===\n";
        out_ << pad("threads", 8) << pad("total MB/s", 12) << pad("per thread", 12)
             << pad("efficiency", 12) << "\n";
        const measurement* one = results_.find(name, 1);
        for (int n : thread_counts()) {
            const measurement* m = results_.find(name, n);
            if (m == nullptr) continue;
            ++thread_figures_;
            const double total = megabytes(m->best());
            std::string efficiency = "-";
            if (one != nullptr) {
                efficiency = format("%.0f%%", 100 * total / (n * megabytes(one->best())));
            }
            out_ << pad(std::to_string(n), 8) << pad(rate_text(total), 12)
                 << pad(rate_text(total / n), 12) << pad(efficiency, 12)
                 << (m->spread() > wide_spread ? "  *" : "") << "\n";
            if (m->spread() > wide_spread) note_wide(name + "/threads:" + std::to_string(n));
        }
        out_ << "    efficiency: total / (threads x total with one thread); the machine has "
             << results_.cpus() << " CPUs visible\n";
    }

    void print_memory() {
        const std::vector<memory_figure>& memory = input_.memory;
        if (memory.empty()) return;
        out_ << "\n=== icvconv -f UCS-2LE -t ISO-2022-KR, input streamed through a pipe, output "
                "to /dev/null ===\n";
        out_ << pad("input", 10) << pad("max RSS", 12) << pad("seconds", 10) << pad("MB/s", 10)
             << "\n";
        auto size_text = [](const memory_figure& m) {
            const double mib = static_cast<double>(m.input_bytes) / (1 << 20);
            return mib >= 1024 ? format("%.0f GiB", mib / 1024) : format("%.0f MiB", mib);
        };
        for (const memory_figure& m : memory) {
            const std::string size = size_text(m);
            if (!m.ok) {
                out_ << pad(size, 10) << "  failed: " << m.error << "\n";
                continue;
            }
            out_ << pad(size, 10) << pad(format("%.1f MiB", m.max_rss_kib / 1024.0), 12)
                 << pad(format("%.2f", m.seconds), 10)
                 << pad(rate_text(megabytes(static_cast<double>(m.input_bytes) / m.seconds)), 10)
                 << "\n";
        }
        // Each input against the largest: the peak must not follow the input's size.
        const memory_figure& last = memory.back();
        for (std::size_t i = 0; i + 1 < memory.size(); ++i) {
            const memory_figure& m = memory[i];
            if (!m.ok || !last.ok) continue;
            const long growth = last.max_rss_kib - m.max_rss_kib;
            out_ << "    peak memory, " << size_text(m) << " -> " << size_text(last) << ": "
                 << (growth >= 0 ? "+" : "") << growth << " KiB"
                 << (growth < 512 ? " (constant)" : " (GROWS WITH THE INPUT)") << "\n";
        }
    }

    void print_notes() {
        if (input_.notes.empty()) return;
        out_ << "\nNotes:\n";
        for (const std::string& note : input_.notes) out_ << "  - " << note << "\n";
    }

    // The figures whose repetitions spread wide, by direction, the names after it, wrapped.
    void print_warnings() {
        if (wide_.empty()) return;
        std::size_t figures = thread_figures_;
        for (const bench_case* c : cases_in(summary_table::throughput)) {
            for (const converter& conv : columns_of({c})) {
                if (lookup(*c, conv).mbps > 0) ++figures;
            }
        }
        out_ << "\nWARNING: " << wide_.size() << " of " << figures
             << " figures come from repetitions that spread over "
             << static_cast<int>(wide_spread * 100)
             << "% (fastest to slowest); the best is still the least disturbed run, but compare "
                "with care, and run again with nothing else running. They are:\n";
        std::map<std::string, std::vector<std::string>> by_group;
        std::vector<std::string> groups;
        for (const std::string& name : wide_) {
            const std::size_t slash = name.find('/');
            const std::string group = name.substr(0, slash);
            if (by_group.find(group) == by_group.end()) groups.push_back(group);
            by_group[group].push_back(name.substr(slash + 1));
        }
        for (const std::string& group : groups) {
            std::string line = "  " + group + ":";
            for (const std::string& name : by_group[group]) {
                if (line.size() + name.size() + 2 > 100) {
                    out_ << line << "\n";
                    line = "    ";
                }
                line += " " + name + (&name == &by_group[group].back() ? "" : ",");
            }
            out_ << line << "\n";
        }
    }

    void print_load() {
        if (input_.load_before < 0) return;
        char line[200];
        std::snprintf(line, sizeof line,
                      "\nLoad average (1 min) before the timing %.2f, after %.2f%s\n",
                      input_.load_before, input_.load_after,
                      input_.load_after > 1.0 || input_.load_before > 1.0
                          ? ": other processes were running"
                          : "");
        out_ << line;
    }

    // MB/s of input per run kernel, beside the kernel the module chose (module_direct) and
    // memcpy.
    void print_kernels() {
        out_ << "\nRun kernels, MB/s of input (module_direct: the kernel chosen for this CPU)\n";
        std::string header = "  ";
        header += pad("case", 34, false);
        for (const std::string& kernel : run_kernels()) header += " " + pad(kernel, 9);
        out_ << header << " " << pad("direct", 9) << " " << pad("memcpy", 9)
             << "  best vs memcpy\n";
        auto cell_text = [](double v) {
            return pad(v > 0 ? std::to_string(static_cast<long>(v)) : "-", 9);
        };
        for (const bench_case* c : cases_in(summary_table::throughput)) {
            double best = 0;
            std::string cells;
            for (const converter& conv : c->converters) {
                if (!conv.is_kernel()) continue;
                const double figure = results_.best_mb(c->name_of(conv));
                best = std::max(best, figure);
                cells += ' ';
                cells += cell_text(figure);
            }
            if (best == 0) continue;  // no kernels, or not timed in this run (a filter)
            const converter* direct = find_converter(*c, implementation::module);
            const converter* ceiling = find_converter(*c, implementation::memcpy);
            const double direct_mb = direct != nullptr ? results_.best_mb(c->name_of(*direct)) : 0;
            const double memcpy_mb =
                ceiling != nullptr ? results_.best_mb(c->name_of(*ceiling)) : 0;
            char line[256];
            std::snprintf(line, sizeof line, "  %-34s%s %s %s  %.2fx\n", c->key.c_str(),
                          cells.c_str(), cell_text(direct_mb).c_str(), cell_text(memcpy_mb).c_str(),
                          memcpy_mb > 0 ? best / memcpy_mb : 0.0);
            out_ << line;
        }
    }

    // Ours through the framework against the better of the C library and ICU, and the ratio
    // wanted; per run kernel where the pair has them.
    void print_other_pairs() {
        out_ << "\nThe other encodings' modules (MB/s, best of the repetitions; the same prose, "
                "as each source):\n";
        char line[256];
        std::snprintf(line, sizeof line, "  %-40s %9s %9s %9s %8s %8s\n", "", "module", "libc",
                      "ICU", "ratio", "wanted");
        out_ << line;
        for (const bench_case* c : cases_in(summary_table::other_pairs)) {
            auto best = [&](implementation how) {
                const converter* conv = find_converter(*c, how);
                return conv != nullptr ? results_.best_mb(c->name_of(*conv)) : 0.0;
            };
            const double ours = best(implementation::framework);
            const double libc = best(implementation::libc);
            const double icu = best(implementation::icu);
            const double other = std::max(libc, icu);
            const double ratio = other > 0 ? ours / other : 0;
            std::snprintf(line, sizeof line, "  %-40s %9.1f %9.1f %9.1f %7.1fx %7.1fx%s\n",
                          c->label.c_str(), ours, libc, icu, ratio, c->wanted_ratio,
                          ratio >= c->wanted_ratio ? "" : "  (below)");
            out_ << line;
            std::string kernels;
            double best_kernel = 0;
            for (const converter& conv : c->converters) {
                if (!conv.is_kernel()) continue;
                const double figure = results_.best_mb(c->name_of(conv));
                best_kernel = std::max(best_kernel, figure);
                std::snprintf(line, sizeof line, " %s %.1f", conv.kernel.c_str(), figure);
                kernels += line;
            }
            if (!kernels.empty()) {
                out_ << "      per run kernel, the module called directly:" << kernels << "\n";
            }
            const double memcpy_mb = best(implementation::memcpy);
            if (memcpy_mb > 0 && best_kernel > 0) {
                std::snprintf(line, sizeof line,
                              "      memcpy of the input %.1f; the best kernel %.2fx of it\n",
                              memcpy_mb, best_kernel / memcpy_mb);
                out_ << line;
            }
        }
    }

    std::ostream& out_;
    const summary_input& input_;
    const collecting_reporter& results_;
    std::vector<std::string> wide_;  // the names of figures spread wide, in the order met
    std::size_t thread_figures_ = 0;
};

}  // namespace

void print_summary(std::ostream& out, const summary_input& input) {
    summary_printer(out, input).print();
}

void write_chart_rows(const std::string& path, const std::vector<bench_case>& cases) {
    std::ofstream rows(path);
    for (const auto& [pair, c] : throughput_rows(cases)) {
        rows << (c == nullptr ? "\t" + pair.heading() : c->key + "\t" + c->label) << "\n";
    }
}

}  // namespace bench

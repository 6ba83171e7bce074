// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/summary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <utility>

#include "bench/codesets.h"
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

// Ours as a fraction of memcpy, to three places: most pairs come to a few hundredths of it.
std::string share_of(const cell& ours, const cell& ceiling) {
    if (ours.mbps <= 0 || ceiling.mbps <= 0) return "-";
    return format("%.3fx", ours.mbps / ceiling.mbps);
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
        print_kernel_tables();
        print_notes();
        print_warnings();
        print_load();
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
                figures_.insert(c.key + " (python)");
            }
            return x;
        }
        const std::string name = c.name_of(conv);
        if (const measurement* m = results_.find(name)) {
            x.mbps = megabytes(m->best());
            x.wide = m->spread() > wide_spread;
            x.text = rate_text(x.mbps) + (x.wide ? "*" : "");
            if (x.wide) note_wide(name);
            figures_.insert(name);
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
        if (columns.empty()) return;  // a filter left out the table's cases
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
        out_ << "\n=== Short strings (" << first.expected().size() << " characters, "
             << first.input().size() << " bytes of " << cases.front()->pair.from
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
        const std::size_t figures = thread_figures_ + figures_.size();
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

    // One table per run kernel: every pair of the registry, ours with that kernel (the module
    // called directly, for the pairs whose fast path is the kernels' work; through icv() for
    // the others, whose block path uses none), the C library, ICU and memcpy, and ours against
    // the better peer and memcpy; a pair below the ratio it should reach is marked.
    void print_kernel_tables() {
        std::vector<const bench_case*> rows;
        for (const encoding_pair& pair : registry_pairs()) {
            const std::string key = every_pair_key(pair);
            for (const bench_case& c : *input_.cases) {
                if (c.key == key) rows.push_back(&c);
            }
        }
        if (rows.empty()) return;
        for (const std::string& kernel : run_kernels()) print_kernel_table(kernel, rows);
    }

    void print_kernel_table(const std::string& kernel, const std::vector<const bench_case*>& rows) {
        out_ << "\n=== Every pair with the " << kernel
             << " kernel: MB/s of input, best of the repetitions ===\n"
                "    ours: the module called directly with the kernel, or, marked =, through "
                "icv() for a pair whose block path\n"
                "    uses no kernel (the same figure in every table); peer: the better of libc "
                "and ICU; << below the ratio wanted\n\n";
        std::string header = pad("pair", 26, false) + pad("text", 8, false) + pad("ours", 10) +
                             pad("libc", 9) + pad("ICU", 9) + pad("memcpy", 9) +
                             pad("ours/peer", 11) + pad("ours/memcpy", 13) + pad("wanted", 8);
        out_ << header << "\n" << std::string(header.size(), '-') << "\n";
        std::vector<std::pair<double, const bench_case*>> ratios;
        std::vector<const bench_case*> misses;
        for (const bench_case* c : rows) {
            const converter* own = nullptr;
            bool has_kernels = false;
            for (const converter& conv : c->converters) {
                has_kernels = has_kernels || conv.is_kernel();
                if (conv.kernel == kernel) own = &conv;
            }
            if (!has_kernels) own = find_converter(*c, implementation::framework);
            auto figure = [&](const converter* conv) {
                return conv != nullptr ? lookup(*c, *conv) : cell{0, false, "n/a"};
            };
            const cell ours = figure(own);
            const cell libc = figure(find_converter(*c, implementation::libc));
            const cell icu = figure(find_converter(*c, implementation::icu));
            const cell ceiling = figure(find_converter(*c, implementation::memcpy));
            if (ours.mbps <= 0 && libc.mbps <= 0 && icu.mbps <= 0) continue;  // a filter
            const cell& peer = libc.mbps >= icu.mbps ? libc : icu;
            const double wanted = wanted_ratio(c->pair);
            std::string mark;
            if (ours.mbps > 0 && peer.mbps > 0) {
                ratios.emplace_back(ours.mbps / peer.mbps, c);
                if (ours.mbps / peer.mbps < wanted) {
                    mark = " <<";
                    misses.push_back(c);
                }
            }
            const std::string text = c->key.substr(c->key.find('/') + 1);
            out_ << pad(c->pair.heading(), 26, false) << pad(text, 8, false)
                 << pad(ours.text + (has_kernels ? " " : "="), 10) << pad(libc.text, 9)
                 << pad(icu.text, 9) << pad(ceiling.text, 9) << pad(ratio(ours, peer), 11)
                 << pad(share_of(ours, ceiling), 13) << pad(format("%.0fx", wanted), 8) << mark
                 << "\n";
        }
        if (ratios.empty()) return;
        std::sort(ratios.begin(), ratios.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        const auto& least = ratios.front();
        out_ << "    " << ratios.size() << " pairs against a peer: ours / peer lowest "
             << format("%.2fx", least.first) << " (" << least.second->pair.heading()
             << "), median " << format("%.2fx", ratios[ratios.size() / 2].first) << "; "
             << misses.size() << " below the ratio wanted\n";
    }

    std::ostream& out_;
    const summary_input& input_;
    const collecting_reporter& results_;
    std::vector<std::string> wide_;  // the names of figures spread wide, in the order met
    std::set<std::string> figures_;  // the names of the figures printed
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

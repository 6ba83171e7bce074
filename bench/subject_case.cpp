// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/subject_case.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "bench/call_shapes.h"
#include "bench/checks.h"
#include "bench/reporter.h"
#include "bench/text_check.h"

namespace bench {
namespace {

const std::u16string subject = u"[공지] 12월 21일 오후 3시 회의 안내 - 장소: 본관 2층";
const encoding_pair subject_pair = {"UCS-2LE", "ISO-2022-KR"};

// All processes run in rounds, one after another, and the best round of each way counts.
constexpr int rounds = 3;

// One way to convert the subject: a converter of ours or another's, called in a shape. Ways
// that share a process are timed one after the other in it; every other way has a process of
// its own.
struct way {
    const char* name;
    const char* label;
    implementation how;
    call_shape shape;
    // The value passed as --subject-way. Rows with the same value run in one child, as the two
    // "bridge" rows do.
    const char* process;
    bool ours;  // ours: its memory is checked over the cycles
};

const way ways[] = {
    {"framework_open", "icv_open + icv + flush + icv_close", implementation::framework,
     call_shape::fresh, "framework_open", true},
    {"framework_str", "icv_str", implementation::framework, call_shape::one_shot, "framework_str",
     true},
    {"module_open", "_icv_open + _icv_iconv + flush + _icv_close", implementation::module,
     call_shape::fresh, "module_open", true},
    {"module_str", "_icv_iconvstr", implementation::module, call_shape::one_shot, "module_str",
     true},
    {"bridge", "iconv_open(\"ICV-ISO-2022-KR\") + iconv + flush + iconv_close",
     implementation::bridge, call_shape::fresh, "bridge", true},
    {"libc_beside_bridge", "the C library's ISO-2022-KR, in the bridge's process",
     implementation::libc, call_shape::fresh, "bridge", false},
    {"framework_kept", "a kept icv descriptor: icv + flush", implementation::framework,
     call_shape::whole, "framework_kept", false},
    {"module_kept", "a kept module descriptor: _icv_iconv + flush", implementation::module,
     call_shape::whole, "module_kept", false},
    {"libc", "iconv_open(\"ISO-2022-KR\") + iconv + flush + iconv_close", implementation::libc,
     call_shape::fresh, "libc", false},
    {"icu", "ucnv_open + ucnv_fromUChars + ucnv_close", implementation::icu, call_shape::one_shot,
     "icu", false},
    {"libc_kept", "a kept C library descriptor: iconv + flush", implementation::libc,
     call_shape::whole, "libc_kept", false},
};

// The parent's filter test, the benchmark's registration and the lookup of its result all go
// through this name, so they must keep agreeing. The parent also recognises a child's progress
// lines by the word "subject" in them.
std::string benchmark_name(const way& w) { return std::string("subject/") + w.name; }

// The room of the subject's output: 36 characters take at most 108 bytes and the shifts.
constexpr std::size_t output_room = 256;

void time_way(benchmark::State& state, shaped_conversion* run, const std::string* input) {
    char out[output_room];
    std::string error;
    for (auto _ : state) {
        std::size_t written = 0;
        if (!run->convert(*input, out, sizeof out, &written, nullptr, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input->size()));
}

// Reads the kernel's own figure, a line such as "VmRSS:     1234 kB": the six characters of the
// prefix are skipped, strtol passes over the blanks and stops before the unit, giving 1234. The
// result is -1 where no such line can be read.
long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The figures a way's process prints for run_subject_case, tab-separated after a marker.
constexpr const char* rate_marker = "SUBJECT\t";
// Both markers end in a tab, the field separator. The parser's getline removes that tab, so it is
// put back before the comparison.
constexpr const char* memory_marker = "SUBJECT_RSS\t";

// Pages the process touches anyway (stdio, the reporter) without any leak; a leak of even one
// byte per cycle would show as megabytes.
constexpr long rss_noise_kib = 256;

// What the parent knows of one way, merged over all rounds. The defaults stand for "nothing
// reported", and a negative late figure keeps the way out of the memory table.
struct way_figures {
    double strings_per_second = 0;
    double spread = 0;
    bool timed = false;
    std::string error;
    long rss_early_kib = -1;  // after a tenth of the cycles
    long rss_late_kib = -1;   // after all of them
};

// Runs `program --subject-way=PROCESS ...` and reads its figures; every other line it prints is
// passed on.
void run_way_process(const settings& s, const std::string& process, long cycles,
                     std::map<std::string, way_figures>* figures, std::ostream& out) {
    // Ten short repetitions, interleaved at random where a process has two ways, so that both
    // meet the same load of the machine.
    std::vector<std::string> arguments = {s.program,
                                          "--subject-way=" + process,
                                          "--subject-cycles=" + std::to_string(cycles),
                                          "--benchmark_repetitions=10",
                                          "--benchmark_min_time=0.1",
                                          "--benchmark_enable_random_interleaving=true"};
    // Only the bench's own process writes the raw results.
    for (const std::string& a : s.benchmark_arguments) {
        if (a.rfind("--benchmark_out", 0) != 0) arguments.push_back(a);
    }
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        out << "  subject: no pipe for " << process << "\n";
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipe_ends[1]);
    FILE* from_child = fdopen(pipe_ends[0], "r");
    char line[2048];
    while (from_child != nullptr && std::fgets(line, sizeof line, from_child) != nullptr) {
        std::istringstream fields(line);
        std::string marker, name;
        std::getline(fields, marker, '\t');
        marker += '\t';
        if (marker == rate_marker) {
            std::getline(fields, name, '\t');
            way_figures& f = (*figures)[name];
            std::string rate, spread, error;
            std::getline(fields, rate, '\t');
            std::getline(fields, spread, '\t');
            std::getline(fields, error);
            // The best round counts, as the best repetition does within one.
            const double strings_per_second = std::strtod(rate.c_str(), nullptr);
            if (!error.empty()) {
                f.error = error;
                f.timed = false;
            } else if (strings_per_second > f.strings_per_second && f.error.empty()) {
                f.strings_per_second = strings_per_second;
                f.spread = std::strtod(spread.c_str(), nullptr);
                f.timed = true;
            }
        } else if (marker == memory_marker) {
            std::getline(fields, name, '\t');
            way_figures& f = (*figures)[name];
            fields >> f.rss_early_kib >> f.rss_late_kib;
        } else if (std::strstr(line, "subject") != nullptr) {
            // The way's own line as it finishes; the context every process prints is left out.
            out << "  " << line << std::flush;
        }
    }
    if (from_child != nullptr) std::fclose(from_child);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out << "  subject: the process of " << process << " failed (status " << status << ")\n";
}

std::string strings_per_second_text(const way_figures* f) {
    if (f == nullptr) return "not run";
    if (!f->timed) return f->error.empty() ? "not timed" : "failed: " + f->error;
    char text[64];
    std::snprintf(text, sizeof text, "%12.0f", f->strings_per_second);
    return text;
}

// Google Benchmark's filter: a regular expression searched in the name; "all" or none is every
// benchmark.
bool subject_selected_way(const std::string& filter, const way& w) {
    if (filter.empty() || filter == "all") return true;
    try {
        // The pattern may match anywhere in the name: "subject/module" selects module_open,
        // module_str and module_kept. A malformed pattern selects nothing instead of ending the
        // program with an exception.
        return std::regex_search(benchmark_name(w), std::regex(filter));
    } catch (const std::regex_error&) {
        return false;
    }
}

}  // namespace

bool subject_selected(const std::string& filter) {
    for (const way& w : ways)
        if (subject_selected_way(filter, w)) return true;
    return false;
}

int run_subject_way(const settings& s) {
    const std::string& process = s.subject_way;
    // glibc reads GCONV_PATH at its first iconv_open: set before anything opens one.
    if (process == "bridge") setenv("GCONV_PATH", s.gconv_dir.c_str(), 1);
    const std::string input = to_ucs2le(subject);

    struct timed_way {
        const way* w;
        std::unique_ptr<shaped_conversion> run;
        std::string error;
    };
    std::vector<std::unique_ptr<timed_way>> timed;
    for (const way& w : ways) {
        if (process != w.process) continue;
        auto t = std::make_unique<timed_way>();
        t->w = &w;
        t->run = shaped_conversion::open({w.name, w.how, subject_pair, ""}, policy::lossless,
                                         w.shape, &t->error);
        if (t->run != nullptr) {
            // The output must read back as the subject before it is timed.
            char out[output_room];
            std::size_t written = 0;
            std::string why;
            if (!t->run->convert(input, out, sizeof out, &written, nullptr, &why)) {
                t->error = "fails: " + why;
            } else if (const std::string wrong =
                           reads_back_wrong(subject_pair.to, out, written, subject);
                       !wrong.empty()) {
                t->error = "does not read back as the subject: " + wrong;
            }
        }
        if (!t->error.empty()) {
            std::printf("%s%s\t0\t0\t%s\n", rate_marker, w.name, t->error.c_str());
            continue;
        }
        benchmark::RegisterBenchmark(benchmark_name(w).c_str(), time_way, t->run.get(), &input);
        timed.push_back(std::move(t));
    }
    std::fflush(stdout);
    collecting_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    for (const auto& t : timed) {
        const measurement* m = reporter.find(benchmark_name(*t->w));
        if (m == nullptr) continue;  // filtered out
        // The best of the repetitions, as the rest of the benchmark reports.
        std::printf("%s%s\t%.0f\t%.4f\t%s\n", rate_marker, t->w->name, m->best_items(),
                    m->spread(), m->error.c_str());
        std::fflush(stdout);
        if (!t->w->ours || s.subject_cycles <= 0 || !m->error.empty()) continue;

        // Ten million cycles more: what a long-running program does; memory must stay flat.
        char out[output_room];
        std::size_t written = 0;
        std::string error;
        long early = -1;
        for (long i = 0; i < s.subject_cycles; ++i) {
            if (i == s.subject_cycles / 10) early = resident_kib();
            if (!t->run->convert(input, out, sizeof out, &written, nullptr, &error)) break;
        }
        std::printf("%s%s\t%ld\t%ld\n", memory_marker, t->w->name, early, resident_kib());
        std::fflush(stdout);
    }
    return 0;
}

void run_subject_case(const settings& s, std::ostream& out) {
    out << "\nsubject: \"[공지] 12월 21일 오후 3시 회의 안내 - 장소: 본관 2층\", "
        << subject.size() << " characters in UCS-2LE, each way in a process of its own, the "
        << "best of " << rounds << " rounds\n";
    std::map<std::string, way_figures> figures;
    std::vector<std::string> processes;
    for (const way& w : ways)
        if (std::find(processes.begin(), processes.end(), w.process) == processes.end())
            processes.push_back(w.process);
    // The ways run one after another, each several rounds, so that a burst of load on a shared
    // machine does not fall on one way alone; the memory check runs in the last round.
    for (int round = 1; round <= rounds; ++round) {
        out << "  round " << round << " of " << rounds << "\n" << std::flush;
        for (const std::string& process : processes) {
            bool selected = false;
            for (const way& w : ways)
                selected |= w.process == process && subject_selected_way(s.filter, w);
            if (selected)
                run_way_process(s, process, round == rounds ? s.subject_cycles : 0, &figures, out);
        }
    }

    auto rate = [&](const char* name) -> const way_figures* {
        const auto found = figures.find(name);
        return found != figures.end() && found->second.timed ? &found->second : nullptr;
    };
    const way_figures* libc = rate("libc");
    const way_figures* icu = rate("icu");
    const double best_peer = std::max(libc ? libc->strings_per_second : 0.0,
                                      icu ? icu->strings_per_second : 0.0);
    struct target {
        const char* versus_name;  // a way, or "peers" for the better of libc and icu
        double ratio;
    };
    const std::map<std::string, target> targets = {
        {"framework_open", {"peers", 1.5}}, {"framework_str", {"peers", 1.5}},
        {"module_open", {"peers", 1.5}},    {"module_str", {"peers", 1.5}},
        {"bridge", {"libc_beside_bridge", 0.8}}, {"framework_kept", {"libc", 2.0}},
        {"module_kept", {"libc", 2.0}},
    };

    out << "\n  way                                                            strings/s"
           "   ratio  target\n";
    for (const way& w : ways) {
        const auto found = figures.find(w.name);
        const way_figures* f = found != figures.end() ? &found->second : nullptr;
        char line[512];
        std::string ratio_text;
        const auto t = targets.find(w.name);
        if (t != targets.end() && f != nullptr && f->timed) {
            const double versus = std::strcmp(t->second.versus_name, "peers") == 0
                                      ? best_peer
                                      : (rate(t->second.versus_name)
                                             ? rate(t->second.versus_name)->strings_per_second
                                             : 0.0);
            if (versus > 0) {
                const double ratio = f->strings_per_second / versus;
                char text[96];
                std::snprintf(text, sizeof text, "%6.2fx  %.1fx vs %s %s", ratio, t->second.ratio,
                              std::strcmp(t->second.versus_name, "peers") == 0
                                  ? "the better of libc and icu"
                                  : t->second.versus_name,
                              ratio >= t->second.ratio ? "met" : "MISSED");
                ratio_text = text;
            }
        }
        std::snprintf(line, sizeof line, "  %-18s %-44s %12s  %s\n", w.name, w.label,
                      strings_per_second_text(f).c_str(), ratio_text.c_str());
        out << line;
    }
    out << "\n  resident memory over " << s.subject_cycles
        << " further cycles of each of our ways:\n";
    for (const way& w : ways) {
        const auto found = figures.find(w.name);
        if (!w.ours || found == figures.end() || found->second.rss_late_kib < 0) continue;
        const way_figures& f = found->second;
        char line[256];
        std::snprintf(line, sizeof line,
                      "  %-18s %8ld KiB after a tenth, %8ld KiB at the end: %s\n", w.name,
                      f.rss_early_kib, f.rss_late_kib,
                      f.rss_late_kib <= f.rss_early_kib + rss_noise_kib ? "flat" : "GREW");
        out << line;
    }
}

}  // namespace bench

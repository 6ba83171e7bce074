// icv_bench: the throughput of our UCS-2LE to ISO-2022-KR module (and of the reverse module)
// beside the C library's iconv, ICU, Python's codecs and memcpy, on the same inputs and buffers.
//
// What it does, in order:
//   1. reads the inputs that gen_bench_text wrote at build time;
//   2. converts each input once with every converter and checks that the output decodes to the
//      expected text; a converter whose output differs is reported as such and not timed;
//   3. runs bench/python_codecs.py on the same inputs (unless --no-python);
//   4. measures icvconv's peak memory on 1 MiB, 100 MiB and 1 GiB of streamed input, and the
//      time its --report and --unmappable=stop take on 100 MiB (unless --no-memory);
//   5. times everything with Google Benchmark, several repetitions each, raw results in
//      results.json;
//   6. prints the summary: case x converter MB/s and our ratios, short strings, threads, memory;
//   7. runs the case subject (bench/subject_case.h), each way in a process of its own, and
//      prints its table.
//
// Own options (the --benchmark_* options of Google Benchmark pass through):
//   --data-dir=DIR      the generated inputs (default: the build's bench/data)
//   --out-dir=DIR       results.json, python.json, memory.json, summary.txt (default: build's bench/)
//   --python=PROGRAM    the Python interpreter (default: the one CMake found; empty: none)
//   --no-python         skip Python's codecs
//   --no-memory         skip icvconv's memory
//   --memory-sizes=LIST sizes in MiB for the memory run, comma-separated (default 1,100,1024)
//   --subject-cycles=N  cycles of each of our ways after timing the case subject, for the
//                       memory check (default 10000000; 0 leaves it out)
//   --subject-way=NAME  (used by icv_bench itself) time one process's ways of the case subject
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "converters.h"
#include "icv.h"
#include "icvconv_memory.h"
#include "pair_cases.h"
#include "report.h"
#include "subject_case.h"
#include "text_check.h"

namespace bench {
namespace {

// First half of a case key. The cases, the thread and short-string lookups of the summary and the
// reverse cases build their keys from these two names, so a result is found again only while both
// sides use the same constant.
constexpr const char* forward_group = "ucs2le_to_iso2022kr";
constexpr const char* reverse_group = "iso2022kr_to_ucs2le";
// Counted in UTF-16 units, so one string is 80 bytes of UCS-2LE input, and the 1000 strings of a
// set come to 40,000 characters of the prose, or 80,000 bytes per timed iteration.
constexpr std::size_t short_string_characters = 40;
constexpr std::size_t short_string_count = 1000;
// Output buffer size for both the check and the timing of the stream case. The case's name
// "stream64" and its label spell the number out, so they have to change with it.
constexpr std::size_t stream_chunk = 64;
// Used twice in main: to register the thread runs and to tell the summary which runs to look for.
// Keeping one list makes the two agree.
const std::vector<int> thread_counts = {1, 2, 4, 8};

// The defaults come from macros set by the build; parse_own_options overwrites them. The timed
// functions receive a pointer to this object, so it has to stay in place until the benchmarks have
// run.
struct settings {
    std::string data_dir = ICV_BENCH_DATA_DIR;
    std::string out_dir = ICV_BENCH_OUT_DIR;
    std::string python = ICV_BENCH_PYTHON;
    std::string python_script = ICV_BENCH_PYTHON_SCRIPT;
    std::string icvconv = ICV_BENCH_ICVCONV;
    bool run_python = true;
    bool run_memory = true;
    std::vector<std::size_t> memory_mib = {1, 100, 1024};
    module_paths modules;
    // Empty means a normal run. When set, main returns through run_subject_way before it loads an
    // input or builds a case.
    std::string subject_way;  // run as one process of the case subject
    long subject_cycles = 10'000'000;
};

// One text in two forms. Both members must describe the same characters in the same order: bytes
// is what a converter reads, and text is what its decoded output is compared with.
struct input_text {
    std::string bytes;  // UCS-2LE
    std::u16string text;
};

// Decides which timed function a case is registered with. In check, whole and threads take the
// same path, a single conversion into shared_output, while strings and strings_held share the
// per-string loop.
enum class mode { whole, stream, strings, strings_held, threads };

// One benchmark case: what goes in, what must come out and which converters run it. An empty ICU
// field means that ICU needs nothing of its own and the general field applies. The benchmarks keep
// raw pointers to these objects, so a case must not move or change once it is registered.
struct case_def {
    std::string key;    // "ucs2le_to_iso2022kr/prose"
    std::string label;  // in the table
    mode how = mode::whole;
    converter_options options;
    // Left empty in the two strings modes, which read the list strings instead.
    std::string input;         // what the converters read
    std::string icu_input;     // the same text in ICU's form (forward only)
    std::u16string expected;   // forward: the output decoded; reverse: the output
    std::u16string icu_expected;
    // The order matters when among_modules is set: module has to come before module_direct,
    // because the first decoded output becomes the reference for the next.
    std::vector<converter_kind> kinds;
    bool among_modules = false;  // no expectation of its own: module and module_direct agree
    std::u16string must_differ_from;  // ... and do something other than this
    // The three lists run in parallel: entry i of strings and of icu_strings must both convert to
    // something that decodes to entry i of expected_strings.
    std::vector<std::string> strings;          // strings mode: UCS-2LE
    std::vector<std::string> icu_strings;
    std::vector<std::u16string> expected_strings;
    std::string module_output_file;  // where to leave our output for Python's check
    bool in_table = true;
};

// 33,554,432 bytes. The large prose is grown to at least this size, and the same number is passed
// to the Python script, so that both sides are told the same target.
inline constexpr std::size_t large_input_bytes = std::size_t{32} << 20;

// The one output buffer every single-threaded benchmark writes to.
std::vector<char> shared_output;

// A missing input ends the whole program with status 2, so callers need no error path. Binary mode
// keeps the bytes as they are, which matters for two-byte characters.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "icv_bench: cannot read %s (build the target icv_bench first)\n",
                     path.c_str());
        std::exit(2);
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(data, static_cast<std::streamsize>(size));
}

// The name is a bare stem: "prose" reads prose.ucs2le in the data directory. The text is decoded
// from those same bytes, so the two forms agree from the start.
input_text load(const settings& s, const char* name) {
    input_text input;
    input.bytes = read_file(s.data_dir + "/" + name + ".ucs2le");
    input.text = from_ucs2le(input.bytes.data(), input.bytes.size());
    return input;
}

// Gives names such as "ucs2le_to_iso2022kr/prose+module". The check results, the registered
// benchmarks and the kernel table's lookups share this form, so changing it in one place alone
// would leave results that nobody finds.
std::string full_name(const case_def& c, converter_kind kind) {
    return c.key + "+" + converter_name(kind);
}

// Eight output bytes per input byte give each two-byte character 16 bytes, above the 12 of the
// worst case, and the 4096 cover the header and small inputs. An 80-byte input gets 640 + 4096 =
// 4736 bytes.
std::size_t output_capacity(const case_def& c) {
    // Hexadecimal text is the largest: 12 bytes for one unmappable character, and the shifts.
    return c.input.size() * 8 + 4096;
}

// An empty icu_input says that ICU's form of the text equals the ordinary one, so ICU then reads
// the same bytes as the others and no second copy is kept.
const std::string& input_for(const case_def& c, converter_kind kind) {
    return kind == converter_kind::icu && !c.icu_input.empty() ? c.icu_input : c.input;
}

// Reads back what a converter wrote: the reference decoder for ISO-2022-KR, as it is for UCS-2LE.
bool read_back(const case_def& c, const char* data, std::size_t size, std::u16string* text,
               std::string* error) {
    // UCS-2LE output is taken as it stands and cannot fail here; a wrong result shows up later in
    // compare. ISO-2022-KR output can already fail in the decoder, which then fills error.
    if (c.options.dir == direction::to_ucs2le) {
        *text = from_ucs2le(data, size);
        return true;
    }
    return decode_iso2022kr(data, size, text, error);
}

// Judges decoded text, not raw bytes, so two converters may place their shifts differently and
// still pass. The map seen carries the first output of an among_modules case from one call to the
// next, keyed by case, and must therefore be the same object for the whole round of checks.
check_status compare(const case_def& c, converter_kind kind, const std::u16string& decoded,
                     std::map<std::string, std::u16string>& seen) {
    if (c.among_modules) {
        // Without this test, two modules that both fell back to "?" would agree with each other
        // and pass, and the timing would be of plain replacement.
        if (!c.must_differ_from.empty() && decoded == c.must_differ_from) {
            return {false, "nothing was transliterated (was glimvar.so.1 found?)"};
        }
        // The first converter to get this far sets the reference and passes; later ones must match
        // it exactly. first_difference gives an empty string for equal texts.
        const auto first = seen.find(c.key);
        if (first == seen.end()) {
            seen[c.key] = decoded;
            return {true, "decodes, transliterated (module_direct must agree)"};
        }
        const std::string difference = first_difference(first->second, decoded);
        if (!difference.empty()) return {false, "differs from the module's output: " + difference};
        return {true, "same text as through the framework"};
    }
    // A separate ICU expectation exists only for reverse cases, where ICU's output is itself
    // Unicode text. Forward output goes through the common decoder, so there ICU must meet the
    // same expectation as the rest.
    const std::u16string& expected =
        kind == converter_kind::icu && !c.icu_expected.empty() ? c.icu_expected : c.expected;
    const std::string difference = first_difference(expected, decoded);
    if (!difference.empty()) return {false, "output differs: " + difference};
    return {true, "same text"};
}

// Runs one converter once, untimed, and decides whether main registers it for timing. It uses the
// same input, mode and options as the timed function, so a failure to open or convert shows up
// here with a message instead of in the middle of the measurements.
check_status check(const case_def& c, converter_kind kind, const settings& s,
                   std::map<std::string, std::u16string>& seen) {
    if (kind == converter_kind::memcpy) return {true, "the ceiling, nothing to check"};
    std::string error;
    if (c.how == mode::strings || c.how == mode::strings_held) {
        // One converter handles the whole list, as in time_strings. The first string that fails,
        // does not decode or differs ends the check, and its index goes into the message.
        auto conv = open_string_converter(kind, s.modules, &error);
        if (!conv) return {false, "cannot open: " + error};
        const auto& strings = kind == converter_kind::icu ? c.icu_strings : c.strings;
        std::vector<char> out(4096);
        for (std::size_t i = 0; i < strings.size(); ++i) {
            std::size_t written = 0;
            if (!conv->convert(strings[i].data(), strings[i].size(), out.data(), out.size(),
                               &written)) {
                return {false, "fails on string " + std::to_string(i) + ": " + conv->error()};
            }
            std::u16string decoded;
            // Calls the ISO-2022-KR decoder directly instead of read_back, because the strings
            // modes are set up for the forward direction alone.
            if (!decode_iso2022kr(out.data(), written, &decoded, &error)) {
                return {false, "string " + std::to_string(i) + ": " + error};
            }
            const std::string difference = first_difference(c.expected_strings[i], decoded);
            if (!difference.empty()) {
                return {false, "string " + std::to_string(i) + " differs: " + difference};
            }
        }
        return {true, "same text, " + std::to_string(strings.size()) + " strings"};
    }

    auto conv = open_converter(kind, c.options, s.modules, &error);
    if (!conv) return {false, "cannot open: " + error};
    const std::string& in = input_for(c, kind);
    std::string streamed;
    const char* out = shared_output.data();
    std::size_t written = 0;
    // The small chunk is refilled many times, so the pieces are collected in streamed and decoded
    // as one text. Decoding chunk by chunk would lose the shift state at each boundary.
    if (c.how == mode::stream) {
        std::vector<char> chunk(stream_chunk);
        if (!conv->stream(in.data(), in.size(), chunk.data(), chunk.size(), &streamed)) {
            return {false, "fails: " + conv->error()};
        }
        out = streamed.data();
        written = streamed.size();
    } else {
        if (!conv->convert(in.data(), in.size(), shared_output.data(), output_capacity(c),
                           &written)) {
            return {false, "fails: " + conv->error()};
        }
    }
    std::u16string decoded;
    if (!read_back(c, out, written, &decoded, &error)) return {false, error};
    check_status status = compare(c, kind, decoded, seen);
    // Our output is left on disk only after it has passed, and only by the module kind, so the
    // Python script finds one file per case with text that already compared equal.
    if (status.ok && kind == converter_kind::module && !c.module_output_file.empty()) {
        write_file(c.module_output_file, out, written);
    }
    if (status.ok) {
        status.message += ", " + std::to_string(written) + " bytes out";
    }
    return status;
}

// --- the timed functions --------------------------------------------------------------------

void time_whole(benchmark::State& state, const case_def* c, converter_kind kind,
                const settings* s) {
    std::string error;
    auto conv = open_converter(kind, c->options, s->modules, &error);
    if (!conv) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string& in = input_for(*c, kind);
    const std::size_t capacity = output_capacity(*c);
    std::size_t written = 0;
    for (auto _ : state) {
        if (!conv->convert(in.data(), in.size(), shared_output.data(), capacity, &written)) {
            // A range-based benchmark loop has to be left by hand after SkipWithError, hence the
            // break. The result then carries the error, and the kernel table shows a dash for it.
            state.SkipWithError(conv->error().c_str());
            break;
        }
        benchmark::DoNotOptimize(written);
        // Makes the compiler treat the output buffer as read by someone, so the writes of each
        // pass cannot be dropped as dead.
        benchmark::ClobberMemory();
    }
    // Throughput counts input bytes. A reverse case reads ISO-2022-KR, so its MB/s are of that
    // encoding and do not compare directly with the forward figures for the same text.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

// Converts the input through a 64-byte output buffer, so a pass over 1 MiB of input that yields 1
// MiB of output needs at least 16,384 refills. No string is given to collect the pieces, unlike in
// check, so the cost of growing one stays out of the figure.
void time_stream(benchmark::State& state, const case_def* c, converter_kind kind,
                 const settings* s) {
    std::string error;
    auto conv = open_converter(kind, c->options, s->modules, &error);
    if (!conv) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string& in = input_for(*c, kind);
    char chunk[stream_chunk];
    for (auto _ : state) {
        if (!conv->stream(in.data(), in.size(), chunk, sizeof chunk, nullptr)) {
            state.SkipWithError(conv->error().c_str());
            break;
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(drained_bytes());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

// One iteration converts the complete list, not one string, so that loop overhead is spread over
// many calls. Bytes and items are scaled to match: 1000 strings of 80 bytes count as 80,000 bytes
// and 1000 items, which makes the item rate strings per second.
void time_strings(benchmark::State& state, const case_def* c, converter_kind kind,
                  const settings* s) {
    std::string error;
    auto conv = open_string_converter(kind, s->modules, &error);
    if (!conv) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Held: an open descriptor keeps the module loaded, so icv_str finds it mapped already.
    icv_t held = reinterpret_cast<icv_t>(-1);
    // The descriptor is opened before the loop and closed after it, so its own cost is not timed.
    // The value -1 stands both for the plain strings mode and for an open that failed, and in both
    // cases there is nothing to close.
    if (c->how == mode::strings_held) held = icv_open("ISO-2022-KR", "UCS-2LE");
    const auto& strings = kind == converter_kind::icu ? c->icu_strings : c->strings;
    std::size_t bytes = 0;
    for (const std::string& one : strings) bytes += one.size();
    char out[512];
    for (auto _ : state) {
        for (const std::string& one : strings) {
            std::size_t written = 0;
            if (!conv->convert(one.data(), one.size(), out, sizeof out, &written)) {
                state.SkipWithError(conv->error().c_str());
                break;
            }
            benchmark::DoNotOptimize(written);
        }
        benchmark::ClobberMemory();
    }
    if (held != reinterpret_cast<icv_t>(-1)) icv_close(held);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(strings.size()));
}

// Each thread opens its own descriptor and writes to its own buffer.
void time_threads(benchmark::State& state, const case_def* c, const settings* s) {
    std::string error;
    auto conv = open_converter(converter_kind::module, c->options, s->modules, &error);
    if (!conv) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Filling the buffer with zeros touches its pages before the loop starts, so the first pass
    // does not pay for the system mapping them in.
    std::vector<char> out(output_capacity(*c), '\0');
    std::size_t written = 0;
    for (auto _ : state) {
        if (!conv->convert(c->input.data(), c->input.size(), out.data(), out.size(), &written)) {
            state.SkipWithError(conv->error().c_str());
            break;
        }
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c->input.size()));
}

// --- Python ---------------------------------------------------------------------------------

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char ch : text) {
        if (ch == '\'') {
            out += "'\\''";
        } else {
            out.push_back(ch);
        }
    }
    return out + "'";
}

// Runs the script; its lines "RESULT<TAB>key<TAB>bytes/s<TAB>spread<TAB>status" are the figures,
// everything else it prints is passed on.
std::map<std::string, python_figure> run_python(const settings& s, bool* ran) {
    // Figures are kept even when the script fails later on; ran tells the caller whether it
    // finished with status 0. It starts as false, so the early returns need not set it.
    std::map<std::string, python_figure> figures;
    *ran = false;
    if (!s.run_python || s.python.empty()) {
        std::cout << "Python: skipped" << (s.python.empty() ? " (no interpreter found)" : "")
                  << "\n";
        return figures;
    }
    const std::string command = quoted(s.python) + " " + quoted(s.python_script) +
                                " --data-dir " + quoted(s.data_dir) + " --work-dir " +
                                quoted(s.out_dir) + " --json " + quoted(s.out_dir + "/python.json") +
                                " --large-input-bytes " + std::to_string(large_input_bytes);
    // The flush puts this line out before the child process starts writing, so that output the
    // child sends straight to the terminal does not appear above it.
    std::cout << "Python: " << command << "\n" << std::flush;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::cout << "Python: cannot run: " << std::strerror(errno) << "\n";
        return figures;
    }
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        if (text.rfind("RESULT\t", 0) != 0) {
            std::cout << "  " << text << std::flush;
            continue;
        }
        // Seven is the length of "RESULT" and the tab. The last getline has no tab as its
        // delimiter, so status takes the rest of the line without the newline that fgets left, and
        // the comparison with "ok" works.
        std::istringstream fields(text.substr(7));
        std::string key, rate, spread, status;
        std::getline(fields, key, '\t');
        std::getline(fields, rate, '\t');
        std::getline(fields, spread, '\t');
        std::getline(fields, status);
        python_figure figure;
        // The rate is in bytes per second and the spread is a fraction: 250000000 and 0.034 print
        // as 250.0 MB/s and 3.4%. Text that is not a number reads as 0.
        figure.best_bytes_per_second = std::strtod(rate.c_str(), nullptr);
        figure.spread = std::strtod(spread.c_str(), nullptr);
        figure.status = status;
        figure.ok = status == "ok";
        figures[key] = figure;
        char shown[256];
        std::snprintf(shown, sizeof shown, "%-56s %9.1f MB/s  spread %4.1f%%  %s\n",
                      (key + "+python").c_str(), figure.best_bytes_per_second / 1e6,
                      100 * figure.spread, status.c_str());
        std::cout << shown << std::flush;
    }
    // pclose waits for the script and returns its wait status, not the plain exit code: on Linux
    // an exit code of 1 is printed here as 256.
    const int status = pclose(pipe);
    *ran = status == 0;
    if (status != 0) std::cout << "Python: the script failed (status " << status << ")\n";
    return figures;
}

// --- the run --------------------------------------------------------------------------------

bool take_option(const std::string& arg, const char* name, std::string* value) {
    const std::string prefix = std::string(name) + "=";
    if (arg.rfind(prefix, 0) != 0) return false;
    *value = arg.substr(prefix.size());
    return true;
}

// Takes our options out and returns the others in their original order for Google Benchmark, which
// rejects what it does not know. A repeated option overwrites the earlier one.
std::vector<std::string> parse_own_options(int argc, char** argv, settings* s) {
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (take_option(arg, "--data-dir", &value)) {
            s->data_dir = value;
        } else if (take_option(arg, "--out-dir", &value)) {
            s->out_dir = value;
        } else if (take_option(arg, "--python", &value)) {
            s->python = value;
        } else if (arg == "--no-python") {
            s->run_python = false;
        } else if (arg == "--no-memory") {
            s->run_memory = false;
        } else if (take_option(arg, "--subject-way", &value)) {
            s->subject_way = value;
        } else if (take_option(arg, "--subject-cycles", &value)) {
            s->subject_cycles = std::stol(value);
        } else if (take_option(arg, "--memory-sizes", &value)) {
            // Drops the default sizes first, so the list replaces them instead of adding to them:
            // "1,100" leaves exactly 1 and 100, and an empty value leaves no sizes.
            s->memory_mib.clear();
            std::istringstream list(value);
            std::string item;
            while (std::getline(list, item, ',')) s->memory_mib.push_back(std::stoul(item));
        } else {
            rest.push_back(arg);
        }
    }
    return rest;
}

// Pads to four digits, so 0xB7 becomes U+00B7. A char16_t has at most four hex digits, so the
// result needs 7 bytes with its terminator and fits the buffer.
std::string hex4(char16_t c) {
    char text[8];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// MB/s of input per run kernel, beside the chosen one (module_direct) and memcpy.
void print_kernel_table(std::ostream& out, const collecting_reporter& results,
                        const std::vector<std::unique_ptr<case_def>>& cases) {
    out << "\nRun kernels, MB/s of input (module_direct: the kernel chosen for this CPU)\n";
    char line[256];
    // The four kernel headings have to stand in the order of kernel_kinds, since the cells below
    // are appended in that order without names.
    std::snprintf(line, sizeof line, "  %-34s %9s %9s %9s %9s %9s %9s  %s\n", "case", "scalar",
                  "sse2", "avx2", "avx512", "direct", "memcpy", "best vs memcpy");
    out << line;
    for (const auto& c : cases) {
        // The presence of the scalar kernel marks a case that was set up with run kernels; others
        // have no row here.
        if (std::find(c->kinds.begin(), c->kinds.end(), converter_kind::kernel_scalar) ==
            c->kinds.end())
            continue;
        // Returns 0 both for a converter that was not timed and for one that ended in an error,
        // and cell turns 0 into a dash. Figures are cut to whole MB/s, so 1234.9 shows as 1234.
        auto figure = [&](converter_kind kind) {
            const measurement* m = results.find(full_name(*c, kind));
            return m != nullptr && m->error.empty() ? m->best() / 1e6 : 0.0;
        };
        auto cell = [](double v) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%9s", v > 0 ? std::to_string(static_cast<long>(v)).c_str() : "-");
            return std::string(buf);
        };
        double best = 0;
        std::string cells;
        // The best is taken over the separate kernels only, not module_direct, so the row lets a
        // reader see whether the kernel chosen at run time keeps up with the fastest one.
        for (converter_kind kind : kernel_kinds) {
            best = std::max(best, figure(kind));
            cells += " " + cell(figure(kind));
        }
        if (best == 0) continue;  // not timed in this run (a filter left it out)
        const double memcpy_figure = figure(converter_kind::memcpy);
        std::snprintf(line, sizeof line, "  %-34s%s %s %s  %.2fx\n", c->key.c_str(), cells.c_str(),
                      cell(figure(converter_kind::module_direct)).c_str(),
                      cell(memcpy_figure).c_str(), memcpy_figure > 0 ? best / memcpy_figure : 0.0);
        out << line;
    }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    using namespace bench;
    // The module paths come from the build and have no option of their own; parse_own_options
    // fills in the rest. It must run before subject is set up, which copies the cycle count from
    // s.
    settings s;
    s.modules.forward = ICV_BENCH_MODULE_FORWARD;
    s.modules.reverse = ICV_BENCH_MODULE_REVERSE;
    s.modules.translit_forward = ICV_BENCH_TRANSLIT_MODULE;
    s.modules.translit_directory = ICV_BENCH_TRANSLIT_MODULE_DIR;
    s.modules.forward_kernels = ICV_BENCH_FORWARD_KERNELS;
    s.modules.reverse_kernels = ICV_BENCH_REVERSE_KERNELS;
    const std::vector<std::string> rest = parse_own_options(argc, argv, &s);

    subject_settings subject;
    // The case subject runs its ways in processes of their own, started from this same program, so
    // it needs the path and the benchmark arguments that such a process should receive.
    subject.program = argv[0];
    subject.gconv_directory = ICV_BENCH_GCONV_DIR;
    subject.modules = s.modules;
    subject.cycles = s.subject_cycles;
    for (const std::string& arg : rest) {
        // The prefix is 19 characters long, so substr(19) leaves the bare pattern. It is kept
        // apart because Google Benchmark consumes the option, while main still needs it at the end
        // to decide whether the case subject runs.
        if (arg.rfind("--benchmark_filter=", 0) == 0) subject.filter = arg.substr(19);
        // Only this process writes the raw results.
        if (arg.rfind("--benchmark_out", 0) != 0) subject.benchmark_arguments.push_back(arg);
    }

    // Our defaults first, so that the same options given on the command line win. The
    // repetitions of all benchmarks are interleaved at random: on a machine whose load changes
    // over the minutes of a run, each case's best then comes from the same stretch as memcpy's
    // and the peers', and the ratios of one run compare like with like.
    std::vector<std::string> args = {argv[0], "--benchmark_repetitions=5",
                                     "--benchmark_min_time=0.2",
                                     "--benchmark_enable_random_interleaving=true"};
    // A process started for one way of the case subject gets no output file, since it would
    // overwrite the results.json of the process that started it.
    if (s.subject_way.empty()) {
        args.push_back("--benchmark_out=" + s.out_dir + "/results.json");
        args.push_back("--benchmark_out_format=json");
    }
    args.insert(args.end(), rest.begin(), rest.end());
    std::vector<char*> benchmark_argv;
    // The pointers lead into the strings of args, so args must not grow or change after this loop.
    for (std::string& arg : args) benchmark_argv.push_back(arg.data());
    int benchmark_argc = static_cast<int>(benchmark_argv.size());
    // Initialize removes the options it recognizes and lowers the count. What remains is a
    // mistyped or unknown option, which ends the program with status 2 before any long work
    // begins. It also has to come before run_subject_way, which times benchmarks in this process.
    benchmark::Initialize(&benchmark_argc, benchmark_argv.data());
    if (benchmark::ReportUnrecognizedArguments(benchmark_argc, benchmark_argv.data())) return 2;
    if (!s.subject_way.empty()) return run_subject_way(s.subject_way, subject);

    // --- inputs ---
    const input_text prose = load(s, "prose");
    // The prose cases run on the prose repeated to at least 32 MiB, so that neither the
    // conversion nor memcpy runs from the cache.
    input_text large_prose = prose;
    while (large_prose.bytes.size() < large_input_bytes) {
        large_prose.bytes += prose.bytes;
        large_prose.text += prose.text;
    }
    const input_text ascii = load(s, "ascii");
    const input_text alternating = load(s, "alternating");
    const input_text unmappable = load(s, "unmappable");
    const repertoire held;
    const icu_form icu;
    std::vector<std::string> notes;
    {
        std::string list;
        // Collects the pairs as "U+XXXX as U+XXXX", our code point first, for a single note. With
        // no differences there is no note.
        for (auto [ours, theirs] : icu.differences()) {
            list += (list.empty() ? "" : ", ") + hex4(ours) + " as " + hex4(theirs);
        }
        if (!list.empty()) {
            notes.push_back("ICU reads " + std::to_string(icu.differences().size()) +
                            " KS X 1001 cells as other code points than the C library, Python "
                            "and we do (" + list +
                            "); it is given the text with those in its form, and its output "
                            "must decode to the text all the same");
        }
    }

    // --- cases ---
    const std::vector<converter_kind> all = {converter_kind::module, converter_kind::module_direct,
                                             converter_kind::libc, converter_kind::icu,
                                             converter_kind::memcpy};
    // Held through pointers so that each case keeps its address while the vector grows.
    // forward_case returns references into it, and the benchmarks registered later store the raw
    // addresses.
    std::vector<std::unique_ptr<case_def>> cases;
    // Builds a case with the usual settings: plain conversion, output equal to the input text, the
    // common converters. It returns the stored case so that the caller can change what differs;
    // those changes must be made before the checks.
    auto forward_case = [&](const std::string& name, const std::string& label,
                            const input_text& in) -> case_def& {
        auto c = std::make_unique<case_def>();
        c->key = std::string(forward_group) + "/" + name;
        c->label = label;
        c->input = in.bytes;
        const std::u16string icu_text = icu.apply(in.text);
        // A second input is stored only when ICU's form really differs, which matters for memory
        // when the prose is 32 MiB or more.
        if (icu_text != in.text) c->icu_input = to_ucs2le(icu_text);
        c->expected = in.text;
        c->kinds = all;
        cases.push_back(std::move(c));
        return *cases.back();
    };
    // The cases also timed with each run kernel.
    auto with_kernels = [](case_def& c) -> case_def& {
        c.kinds.insert(c.kinds.end(), std::begin(kernel_kinds), std::end(kernel_kinds));
        return c;
    };
    with_kernels(forward_case("prose", "Korean prose", large_prose)).module_output_file =
        s.out_dir + "/prose.module.iso2022kr";
    with_kernels(forward_case("ascii", "ASCII (English prose)", ascii)).module_output_file =
        s.out_dir + "/ascii.module.iso2022kr";
    with_kernels(forward_case("alternating", "Hangul/ASCII alternating", alternating))
        .module_output_file = s.out_dir + "/alternating.module.iso2022kr";
    {
        case_def& c = forward_case("unmappable_replace", "30% unmappable, \"?\"", unmappable);
        // Replaces the default expectation, because the characters the target set lacks cannot
        // survive the conversion. The expected text is worked out from the repertoire,
        // independently of any converter.
        c.expected = replaced_by_question_mark(unmappable.text, held);
        c.options.libc_translit = true;
        c.module_output_file = s.out_dir + "/unmappable.module.iso2022kr";
        notes.push_back("unmappable: the C library is opened as ISO-2022-KR//TRANSLIT, which "
                        "writes \"?\" for these characters; only the converters that write \"?\" "
                        "compare equal, so NI-- and transliteration are ours alone");
    }
    {
        case_def& c = forward_case("unmappable_hex", "30% unmappable, NI--XX", unmappable);
        c.expected = replaced_by_hex(unmappable.text, held);
        c.options.policy = unmappable_policy::hex;
        // The C library and ICU drop out because they have no matching output to compare; memcpy
        // stays as the ceiling for the ratios.
        c.kinds = {converter_kind::module, converter_kind::module_direct, converter_kind::memcpy};
    }
    if (!s.modules.translit_forward.empty()) {
        case_def& c = forward_case("unmappable_translit", "30% unmappable, translit", unmappable);
        c.options.policy = unmappable_policy::transliterate;
        c.kinds = {converter_kind::module, converter_kind::module_direct, converter_kind::memcpy};
        // There is no independent expected text for transliteration, so the two module paths vouch
        // for each other. The expected text that forward_case filled in is not looked at for such
        // a case.
        c.among_modules = true;
        c.must_differ_from = replaced_by_question_mark(unmappable.text, held);
    } else {
        notes.push_back("transliteration: no glimvar.so.1 target in this build, case left out");
    }
    {
        // Uses the prose once, not the 32 MiB version, so its MB/s come from a smaller input than
        // the plain prose case.
        case_def& c = forward_case("stream64", "prose, 64-byte output", prose);
        c.how = mode::stream;
    }
    // Two cases on the same strings, which differ in whether time_strings keeps a descriptor open
    // around the loop.
    for (mode how : {mode::strings, mode::strings_held}) {
        case_def& c = forward_case(how == mode::strings ? "short" : "short_held",
                                   how == mode::strings ? "short strings (icv_str)"
                                                        : "short, module held",
                                   prose);
        c.how = how;
        // The strings replace the single input, so the copies that forward_case made are released.
        // An empty input also keeps this case from raising the size of shared_output: its capacity
        // is just 4096.
        c.input.clear();
        c.icu_input.clear();
        // Cuts consecutive slices without overlap: string 3 holds characters 120 to 159. The prose
        // needs 40,000 characters for 1000 full strings. ICU's form is made per slice, so entry i
        // of each list comes from the same characters.
        for (std::size_t i = 0; i < short_string_count; ++i) {
            const std::u16string one =
                prose.text.substr(i * short_string_characters, short_string_characters);
            c.strings.push_back(to_ucs2le(one));
            c.icu_strings.push_back(to_ucs2le(icu.apply(one)));
            c.expected_strings.push_back(one);
        }
        if (how == mode::strings_held) c.kinds = {converter_kind::module};
    }
    notes.push_back("short: icv_str finds the module the framework keeps and opens a descriptor "
                    "of it per call; short_held holds another descriptor open meanwhile");
    {
        // Kept out of the main table, since its results come per thread count; the summary reaches
        // them through threads_key instead. That key ends in "prose_threads+module", so the name
        // and the single kind here must stay in step with it.
        case_def& c = forward_case("prose_threads", "", prose);
        c.how = mode::threads;
        c.kinds = {converter_kind::module};
        c.in_table = false;
        c.module_output_file.clear();
    }
    // The reverse direction reads what the C library's ISO-2022-KR writes for the text.
    auto reverse_case = [&](const std::string& name, const std::string& label,
                            const input_text& in) {
        std::string error;
        converter_options options;
        auto libc = open_converter(converter_kind::libc, options, s.modules, &error);
        std::vector<char> out(in.bytes.size() * 4 + 4096);
        std::size_t written = 0;
        if (!libc || !libc->convert(in.bytes.data(), in.bytes.size(), out.data(), out.size(),
                                    &written)) {
            notes.push_back("reverse " + name + ": no ISO-2022-KR input: the C library fails: " +
                            (libc ? libc->error() : error));
            return;
        }
        auto c = std::make_unique<case_def>();
        c->key = std::string(reverse_group) + "/" + name;
        c->label = label;
        c->options.dir = direction::to_ucs2le;
        // Takes only the bytes written; the rest of the buffer is unused space.
        c->input.assign(out.data(), written);
        c->expected = in.text;
        // Here ICU reads the same bytes as the others but gives some cells as other code points,
        // so it is held to its own form of the text. When both forms are equal the field is
        // emptied, which compare reads as "use expected".
        c->icu_expected = icu.apply(in.text);
        if (c->icu_expected == c->expected) c->icu_expected.clear();
        c->kinds = all;
        c->kinds.insert(c->kinds.end(), std::begin(kernel_kinds), std::end(kernel_kinds));
        write_file(s.out_dir + "/" + name + ".iso2022kr", out.data(), written);
        cases.push_back(std::move(c));
    };
    reverse_case("prose", "Korean prose", large_prose);
    reverse_case("ascii", "ASCII (English prose)", ascii);

    // One allocation, made after the last case is built and before the first check. The checks and
    // the single-threaded benchmarks write into it without resizing, so a case added below this
    // point might not fit. Filling it also touches its pages ahead of the timing.
    std::size_t capacity = 0;
    for (const auto& c : cases) capacity = std::max(capacity, output_capacity(*c));
    shared_output.assign(capacity, '\0');

    // --- checks ---
    std::cout << "Checking that every converter's output decodes to the same text\n";
    std::map<std::string, check_status> checks;
    std::map<std::string, std::u16string> seen;
    // Runs in the order of kinds, which the transliteration case relies on for its reference. The
    // statuses are stored by full name and decide below what gets timed; the summary receives them
    // too.
    for (const auto& c : cases) {
        for (converter_kind kind : c->kinds) {
            const std::string name = full_name(*c, kind);
            const check_status status = check(*c, kind, s, seen);
            checks[name] = status;
            std::printf("  %-52s %s%s\n", name.c_str(), status.ok ? "" : "NOT TIMED: ",
                        status.message.c_str());
        }
    }
    std::fflush(stdout);

    // --- Python, memory ---
    summary_input summary;
    // Has to follow the checks, because they write the module output files that the script
    // examines.
    summary.python = run_python(s, &summary.python_ran);
    if (s.run_memory) {
        std::cout << "icvconv's peak memory, input streamed through a pipe:\n" << std::flush;
        // The shift turns MiB into bytes: 100 becomes 104,857,600. A failed run is recorded as
        // well, so that memory.json lists it with ok set to false.
        for (std::size_t mib : s.memory_mib) {
            const memory_figure figure = measure_icvconv(s.icvconv, prose.bytes, mib << 20);
            std::printf("  %6zu MiB: %s max RSS %ld KiB, %.2f s\n", mib,
                        figure.ok ? "" : ("FAILED: " + figure.error + ",").c_str(),
                        figure.max_rss_kib, figure.seconds);
            summary.memory.push_back(figure);
        }
        std::ofstream json(s.out_dir + "/memory.json");
        json << "{\n  \"tool\": \"icvconv -s -f UCS-2LE -t ISO-2022-KR\",\n  \"runs\": [\n";
        for (std::size_t i = 0; i < summary.memory.size(); ++i) {
            const memory_figure& m = summary.memory[i];
            json << "    {\"input_bytes\": " << m.input_bytes << ", \"max_rss_kib\": "
                 << m.max_rss_kib << ", \"seconds\": " << m.seconds
                 << ", \"ok\": " << (m.ok ? "true" : "false") << "}"
                 << (i + 1 < summary.memory.size() ? "," : "") << "\n";
        }
        json << "  ]\n}\n";

        // What icvconv's own options cost on text where nothing is lost: --report counts lines,
        // --unmappable=stop converts every block twice (a probe ahead of the writer).
        std::cout << "icvconv's options, 100 MiB streamed through a pipe, nothing lost:\n";
        // The empty set is the baseline that the other two are read against. These times are only
        // printed; they enter neither memory.json nor the summary's memory figures.
        const std::vector<std::vector<std::string>> option_sets = {
            {}, {"--report=/dev/null"}, {"--unmappable=stop"}};
        for (const std::vector<std::string>& options : option_sets) {
            const memory_figure figure = measure_icvconv(s.icvconv, prose.bytes, 100u << 20, options);
            std::printf("  %-22s %s%.2f s\n", options.empty() ? "(none)" : options[0].c_str(),
                        figure.ok ? "" : ("FAILED: " + figure.error + ", ").c_str(),
                        figure.seconds);
        }
    }

    // --- timing ---
    benchmark::AddCustomContext("icv_prose_input_bytes", std::to_string(prose.bytes.size()));
    benchmark::AddCustomContext("icv_module", s.modules.forward);
    for (const auto& c : cases) {
        for (converter_kind kind : c->kinds) {
            const std::string name = full_name(*c, kind);
            // A converter that failed its check is never registered, so it has no result at all.
            // The tables must therefore cope with a missing entry.
            if (!checks[name].ok) continue;
            // The registered benchmarks keep these pointers and use them when
            // RunSpecifiedBenchmarks is called, long after this loop. Both targets live until main
            // returns.
            const case_def* cp = c.get();
            const settings* sp = &s;
            switch (c->how) {
                case mode::whole:
                    benchmark::RegisterBenchmark(name.c_str(), time_whole, cp, kind, sp);
                    break;
                case mode::stream:
                    benchmark::RegisterBenchmark(name.c_str(), time_stream, cp, kind, sp);
                    break;
                case mode::strings:
                case mode::strings_held:
                    benchmark::RegisterBenchmark(name.c_str(), time_strings, cp, kind, sp);
                    break;
                case mode::threads: {
                    auto* b = benchmark::RegisterBenchmark(name.c_str(), time_threads, cp, sp);
                    for (int n : thread_counts) b->Threads(n);
                    // Rates are taken against elapsed time instead of CPU time, which is what
                    // shows whether more threads bring more throughput.
                    b->UseRealTime();
                    break;
                }
            }
        }
    }
    // Kept in a variable of its own because print_pair_summary needs the same cases again after
    // the run.
    const std::vector<pair_case> pair_cases = make_pair_cases(prose.bytes);
    register_pair_cases(pair_cases);
    collecting_reporter reporter;
    // From here on this array hides the function load, so inputs have to be read above this line.
    double load[1] = {-1};
    // getloadavg returns how many values it delivered. If it delivers none, the summary keeps its
    // initial value. The load is sampled right before and right after the run to show whether the
    // machine was busy.
    if (getloadavg(load, 1) == 1) summary.load_before = load[0];
    // The reporter given here takes the place of the console output and collects the measurements
    // for the tables. The results file named in the options is still written by the library.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (getloadavg(load, 1) == 1) summary.load_after = load[0];

    // --- summary ---
    summary.results = &reporter;
    summary.checks = checks;
    summary.notes = notes;
    // A row with an empty key is a heading. The rows after it follow the order in which the cases
    // were built, so moving a case above also moves it in the table.
    summary.rows.push_back({"", "UCS-2LE to ISO-2022-KR"});
    for (const auto& c : cases) {
        if (c->options.dir == direction::to_iso2022kr && c->in_table) {
            summary.rows.push_back({c->key, c->label});
        }
    }
    summary.rows.push_back({"", "ISO-2022-KR to UCS-2LE"});
    for (const auto& c : cases) {
        if (c->options.dir == direction::to_ucs2le) summary.rows.push_back({c->key, c->label});
    }
    // This key names its converter, while strings_key below stops at the case, with the converter
    // names listed separately.
    summary.threads_key = std::string(forward_group) + "/prose_threads+module";
    summary.thread_counts = thread_counts;
    summary.strings_key = std::string(forward_group) + "/short";
    summary.strings_converters = {"module", "module_direct", "libc", "icu", "memcpy"};
    // The tables are written to a string first, so that the terminal and summary.txt receive the
    // same text.
    std::ostringstream text;
    print_summary(text, summary);
    print_kernel_table(text, reporter, cases);
    print_pair_summary(text, pair_cases, reporter);
    std::cout << text.str();
    // Starts the file afresh on each run. The case subject appends its table further down, so this
    // write has to come first, and the main summary is already on disk while the subject's
    // processes run.
    std::ofstream(s.out_dir + "/summary.txt") << text.str();
    // The filter is empty unless the command line gave one.
    if (subject_selected(subject.filter)) {
        std::ostringstream subject_text;
        run_subject_case(subject, subject_text);
        std::cout << subject_text.str();
        std::ofstream(s.out_dir + "/summary.txt", std::ios::app) << subject_text.str();
    }
    std::cout << "\nRaw results: " << s.out_dir << "/results.json" << (summary.python_ran ? ", python.json" : "")
              << (s.run_memory ? ", memory.json" : "") << "; this summary: " << s.out_dir
              << "/summary.txt\n";
    return 0;
}

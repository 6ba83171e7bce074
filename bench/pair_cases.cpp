/*
 * Times whole-text conversions between Korean encodings through four kinds of converter: icv, the
 * C library's iconv, ICU, and a module loaded directly with a chosen kernel. make_pair_cases
 * derives the inputs from one prose text, and register_pair_cases registers time_pair under a name
 * built from case key and converter. time_pair opens the converter once, outside the timing loop,
 * then repeats the conversion into one reused buffer. print_pair_summary runs after the benchmarks
 * and finds the figures by rebuilding the same names, so both functions must compose them alike.
 */
#include "pair_cases.h"

#include <dlfcn.h>
#include <iconv.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "icv.h"
#include "module_interface/icv_module.h"

namespace bench {
namespace {

// The error return that icv, iconv and the module's entry point share. Comparing with this one
// value matters, because iconv's other results, nonzero ones included, are successes.
constexpr std::size_t failed = static_cast<std::size_t>(-1);

// One conversion of a whole text, ending the stream; each converter opened once.
class pair_converter {
public:
    // Virtual because time_pair destroys the converters through a pointer to this base class.
    virtual ~pair_converter() = default;
    // The size of `out` is the capacity, and no implementation grows it. `written` is set only
    // when the result is true, so a caller must not use it after a failure.
    virtual bool convert(const std::string& in, std::vector<char>& out, std::size_t* written) = 0;
};

class icv_pair final : public pair_converter {
public:
    // Takes the target encoding first, in iconv_open's order. When this throws, the destructor
    // does not run, so icv_close never receives the failed descriptor.
    icv_pair(const char* to, const char* from) : cd_(icv_open(to, from)) {
        if (cd_ == reinterpret_cast<icv_t>(-1)) throw std::runtime_error("icv_open failed");
    }
    ~icv_pair() override { icv_close(cd_); }
    bool convert(const std::string& in, std::vector<char>& out, std::size_t* written) override {
        char* i = const_cast<char*>(in.data());
        std::size_t i_left = in.size();
        char* o = out.data();
        std::size_t o_left = out.size();
        if (icv(cd_, &i, &i_left, &o, &o_left) == failed) return false;
        // The second call has no input and continues at the advanced `o`, so that what it writes
        // is counted in `written` too.
        if (icv(cd_, nullptr, nullptr, &o, &o_left) == failed) return false;
        *written = out.size() - o_left;
        return true;
    }

private:
    icv_t cd_;
};

class libc_pair final : public pair_converter {
public:
    libc_pair(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    }
    ~libc_pair() override { iconv_close(cd_); }
    bool convert(const std::string& in, std::vector<char>& out, std::size_t* written) override {
        // iconv's interface wants a non-const pointer although it only reads the input, hence the
        // cast.
        char* i = const_cast<char*>(in.data());
        std::size_t i_left = in.size();
        char* o = out.data();
        std::size_t o_left = out.size();
        // A full output buffer also ends here: iconv stops with E2BIG and returns the error value,
        // so a short result is not mistaken for a whole one.
        if (iconv(cd_, &i, &i_left, &o, &o_left) == failed) return false;
        // With a null input iconv writes whatever returns the output to its initial shift state
        // and resets the descriptor. ISO-2022-KR needs this: without it a text could end in
        // shifted mode, and the next iteration would start from the state this one left behind.
        if (iconv(cd_, nullptr, nullptr, &o, &o_left) == failed) return false;
        *written = out.size() - o_left;
        return true;
    }

private:
    iconv_t cd_;
};

// ICU converts between two byte encodings through UTF-16, with a pivot buffer of its own.
class icu_pair final : public pair_converter {
public:
    // Both converters share one status. ICU calls do nothing when handed a status that is already
    // a failure, so the single check after the second open covers both.
    icu_pair(const char* to, const char* from) {
        UErrorCode status = U_ZERO_ERROR;
        source_ = ucnv_open(from, &status);
        target_ = ucnv_open(to, &status);
        if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
        ucnv_setSubstChars(target_, "?", 1, &status);
    }
    ~icu_pair() override {
        ucnv_close(source_);
        ucnv_close(target_);
    }
    bool convert(const std::string& in, std::vector<char>& out, std::size_t* written) override {
        UErrorCode status = U_ZERO_ERROR;
        char* target = out.data();
        const char* source = in.data();
        // The pivot pointers both start at the beginning of the buffer, meaning that it is empty.
        // ICU moves them as it fills and drains the buffer, so a text longer than 4096 UTF-16
        // units passes through in pieces.
        UChar pivot[4096];
        UChar* pivot_source = pivot;
        UChar* pivot_target = pivot;
        // The first `true` resets both converters and the pivot, so nothing carries over from the
        // previous iteration. The second marks the input as complete, so ICU flushes what it holds
        // and closes any shift state.
        ucnv_convertEx(target_, source_, &target, out.data() + out.size(), &source,
                       in.data() + in.size(), pivot, &pivot_source, &pivot_target,
                       pivot + 4096, true, true, &status);
        if (U_FAILURE(status)) return false;
        *written = static_cast<std::size_t>(target - out.data());
        return true;
    }

private:
    UConverter* source_ = nullptr;
    UConverter* target_ = nullptr;
};

// A copy of the pair's module with _icv_select_kernel, its _icv_iconv called directly with one
// run kernel put in use before each conversion (each kernel converter shares the loaded copy).
class kernel_pair final : public pair_converter {
public:
    // Acquires in order: library, entry points, kernel, descriptor. The destructor does not run
    // for a constructor that throws, so each failure after dlopen closes the handle itself.
    kernel_pair(const char* module_path, const char* kernel) : kernel_(kernel) {
        handle_ = dlopen(module_path, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
        icv_module_bind(handle_, &entries_);
        select_ = reinterpret_cast<int (*)(const char*, const char**)>(
            dlsym(handle_, "_icv_select_kernel"));
        if (entries_.open == nullptr || entries_.iconv == nullptr || entries_.close == nullptr ||
            select_ == nullptr) {
            dlclose(handle_);
            throw std::runtime_error(std::string(module_path) + ": an entry point is missing");
        }
        // Any result but 1 is taken as a refusal of the kernel. Asking here turns an unsupported
        // kernel into a skipped benchmark before any conversion is attempted.
        if (select_(kernel_, nullptr) != 1) {
            dlclose(handle_);
            throw std::runtime_error(std::string("this CPU does not run the ") + kernel_ +
                                     " kernel");
        }
        cd_ = entries_.open();
        if (cd_ == nullptr || cd_ == reinterpret_cast<void*>(-1)) {
            dlclose(handle_);
            throw std::runtime_error("_icv_open failed");
        }
    }
    ~kernel_pair() override {
        // Close the descriptor first: the code of entries_.close lies in the library that dlclose
        // may unload.
        entries_.close(cd_);
        dlclose(handle_);
    }
    bool convert(const std::string& in, std::vector<char>& out, std::size_t* written) override {
        // Selected again on each call because the choice belongs to the loaded copy, not to this
        // object: another kernel_pair on the same module may have changed it since the constructor
        // ran.
        select_(kernel_, nullptr);
        const char* i = in.data();
        std::size_t i_left = in.size();
        char* o = out.data();
        std::size_t o_left = out.size();
        if (entries_.iconv(cd_, &i, &i_left, &o, &o_left) == failed) return false;
        if (entries_.iconv(cd_, nullptr, nullptr, &o, &o_left) == failed) return false;
        *written = out.size() - o_left;
        return true;
    }

private:
    // Not owned: it points into the caller's string, which must outlive this object. In time_pair
    // that is the `converter` parameter, destroyed after the local `conv`.
    const char* kernel_;
    void* handle_ = nullptr;
    icv_module_entries entries_{};
    int (*select_)(const char*, const char**) = nullptr;
    void* cd_ = nullptr;
};

constexpr const char* kernel_prefix = "kernel_";

// A name such as "kernel_avx2" is split at the prefix, and "avx2" goes to kernel_pair. Names that
// match no test fall through to ICU, so a new converter needs its own branch before the last line.
std::unique_ptr<pair_converter> open_pair(const std::string& converter, const pair_case& c) {
    if (converter == "module") return std::make_unique<icv_pair>(c.to, c.from);
    if (converter.rfind(kernel_prefix, 0) == 0)
        return std::make_unique<kernel_pair>(c.kernel_module,
                                             converter.c_str() + std::strlen(kernel_prefix));
    if (converter == "libc") return std::make_unique<libc_pair>(c.to, c.from);
    return std::make_unique<icu_pair>(c.to, c.from);
}

// `c` is kept as a pointer from registration until the run, whereas `converter` is a copy of its
// own.
void time_pair(benchmark::State& state, const pair_case* c, std::string converter) {
    std::unique_ptr<pair_converter> conv;
    try {
        conv = open_pair(converter, *c);
    } catch (const std::exception& e) {
        // An exception must not leave the benchmark function, so a converter that cannot be opened
        // is reported as this benchmark's error and the others still run.
        state.SkipWithError(e.what());
        return;
    }
    // Four output bytes per input byte, plus 64 so that a tiny or empty input still has room for
    // escape and shift sequences. Allocated before the loop, so its cost is not timed.
    std::vector<char> out(c->input.size() * 4 + 64);
    std::size_t written = 0;
    for (auto _ : state) {
        if (!conv->convert(c->input, out, &written)) {
            state.SkipWithError("the conversion failed");
            break;
        }
        // These two keep the compiler from dropping the conversion as unused work, since nothing
        // reads `out`.
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    // Counts input bytes, not output, so converters are compared on the same quantity whatever
    // they write.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c->input.size()));
}

// The C library's conversion of the whole prose, to make the inputs; empty when it fails.
std::string libc_whole(const std::string& text, const char* to, const char* from) {
    libc_pair conv(to, from);
    std::vector<char> out(text.size() * 4 + 64);
    std::size_t written = 0;
    if (!conv.convert(text, out, &written)) return {};
    return std::string(out.data(), written);
}

}  // namespace

std::vector<pair_case> make_pair_cases(const std::string& prose_ucs2le) {
    // The prose as each source; characters EUC-KR lacks are left out of all of them alike
    // (//IGNORE), so that every case converts the same text.
    const std::string utf8 = libc_whole(libc_whole(prose_ucs2le, "EUC-KR//IGNORE", "UCS-2LE"),
                                        "UTF-8", "EUC-KR");
    // Both remaining sources are made from the already filtered UTF-8, so no //IGNORE is needed
    // here.
    const std::string euckr = libc_whole(utf8, "EUC-KR", "UTF-8");
    const std::string iso2022kr = libc_whole(utf8, "ISO-2022-KR", "UTF-8");
    // The fields go source encoding first, then target, the reverse of the order in which the
    // converters' constructors take them.
    return {
        {"utf8_to_iso2022kr/prose", "UTF-8 Korean prose to ISO-2022-KR", "UTF-8", "ISO-2022-KR",
         utf8, 3.0, ICV_BENCH_UTF8_KERNELS},
        {"euckr_to_iso2022kr/prose", "EUC-KR Korean prose to ISO-2022-KR", "EUC-KR",
         "ISO-2022-KR", euckr, 5.0, nullptr},
        {"iso2022kr_to_utf8/prose", "ISO-2022-KR Korean prose to UTF-8", "ISO-2022-KR", "UTF-8",
         iso2022kr, 2.0, nullptr},
    };
}

void register_pair_cases(const std::vector<pair_case>& cases) {
    // Must bind by reference: `&c` is handed to the benchmark and has to be the address of the
    // vector's element, not of a loop copy.
    for (const pair_case& c : cases) {
        for (const char* converter : pair_converters)
            benchmark::RegisterBenchmark((c.key + "+" + converter).c_str(), time_pair, &c,
                                         std::string(converter));
        if (c.kernel_module == nullptr) continue;
        for (const char* kernel : pair_kernels)
            benchmark::RegisterBenchmark((c.key + "+" + kernel_prefix + kernel).c_str(),
                                         time_pair, &c, std::string(kernel_prefix) + kernel);
    }
}

void print_pair_summary(std::ostream& out, const std::vector<pair_case>& cases,
                        const collecting_reporter& results) {
    out << "\nThe other encodings' modules (MB/s, best of the repetitions; the same prose, "
           "as each source):\n";
    char line[256];
    std::snprintf(line, sizeof line, "  %-40s %9s %9s %9s %8s %8s\n", "", "module", "libc", "ICU",
                  "ratio", "wanted");
    out << line;
    for (const pair_case& c : cases) {
        // Indexed like pair_converters: module, libc, ICU. A converter without a figure stays at
        // 0.
        double best[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            if (const measurement* m = results.find(c.key + "+" + pair_converters[i]))
                best[i] = m->best() / 1e6;
        const double other = std::max(best[1], best[2]);
        // With the module at 1200, libc at 200 and ICU at 300, the ratio is 1200 / 300 = 4.0x:
        // enough for a wanted 3.0, marked "(below)" for a wanted 5.0. With neither rival measured
        // it is 0, which avoids dividing by zero.
        const double ratio = other > 0 ? best[0] / other : 0;
        std::snprintf(line, sizeof line, "  %-40s %9.1f %9.1f %9.1f %7.1fx %7.1fx%s\n",
                      c.label.c_str(), best[0], best[1], best[2], ratio, c.wanted_ratio,
                      ratio >= c.wanted_ratio ? "" : "  (below)");
        out << line;
        if (c.kernel_module == nullptr) continue;
        std::string kernels = "      per run kernel, the module called directly:";
        for (const char* kernel : pair_kernels) {
            // A kernel that was skipped has no measurement and prints as 0.0.
            const measurement* m = results.find(c.key + "+" + kernel_prefix + kernel);
            std::snprintf(line, sizeof line, " %s %.1f", kernel,
                          m != nullptr ? m->best() / 1e6 : 0.0);
            kernels += line;
        }
        out << kernels << "\n";
    }
}

}  // namespace bench

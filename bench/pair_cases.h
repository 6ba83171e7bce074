// The modules of the other encodings against the C library's iconv and ICU, on the same Korean
// prose in each source encoding: UTF-8 and EUC-KR to ISO-2022-KR, ISO-2022-KR to UTF-8. Each
// converter goes through its ordinary API (libicv's icv, iconv, ucnv_convertEx), whole text
// per iteration; a pair whose fast path runs on the run kernels is also timed per kernel.
#ifndef ICV_BENCH_PAIR_CASES_H
#define ICV_BENCH_PAIR_CASES_H

#include <benchmark/benchmark.h>

#include <ostream>
#include <string>
#include <vector>

#include "report.h"

namespace bench {

struct pair_case {
    std::string key;    // "utf8_to_iso2022kr/prose"; the benchmarks add "+module" and so on
    std::string label;
    const char* from;
    const char* to;
    std::string input;
    double wanted_ratio;  // against the better of the C library and ICU
    const char* kernel_module;  // a copy with _icv_select_kernel, timed per kernel; or null
};

inline constexpr const char* pair_converters[] = {"module", "libc", "icu"};
inline constexpr const char* pair_kernels[] = {"scalar", "sse2", "avx2", "avx512"};

// The cases, their inputs made from the UCS-2LE prose by the C library.
std::vector<pair_case> make_pair_cases(const std::string& prose_ucs2le);

// Registers one benchmark per case and converter; the cases must outlive the run.
void register_pair_cases(const std::vector<pair_case>& cases);

// The figures and each ratio against the better of the C library and ICU.
void print_pair_summary(std::ostream& out, const std::vector<pair_case>& cases,
                        const collecting_reporter& results);

}  // namespace bench

#endif  // ICV_BENCH_PAIR_CASES_H

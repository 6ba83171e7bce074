// SPDX-License-Identifier: LGPL-2.1-or-later
// The peak memory of icvconv on a long input: the text is written into a pipe as icvconv reads
// it, never stored, and icvconv's peak resident set size (VmHWM) is read from /proc.
#ifndef ICV_BENCH_ICVCONV_MEMORY_H
#define ICV_BENCH_ICVCONV_MEMORY_H

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct memory_figure {
    std::size_t input_bytes = 0;
    long max_rss_kib = 0;
    double seconds = 0;
    bool ok = false;
    std::string error;
};

// Runs `icvconv -s -f UCS-2LE -t ISO-2022-KR [OPTIONS]` with standard output on /dev/null and
// feeds it `total` bytes: `pattern` over and over (its size must be even), cut at `total`.
memory_figure measure_icvconv(const std::string& icvconv, const std::string& pattern,
                              std::size_t total, const std::vector<std::string>& options = {});

// The stage of the bench: icvconv's peak memory on each size (MiB) of the pattern streamed,
// printed and written to `json_path`; then what its options --report and --unmappable=stop cost
// on 100 MiB where nothing is lost, printed.
std::vector<memory_figure> run_memory_stage(const std::string& icvconv, const std::string& pattern,
                                            const std::vector<std::size_t>& sizes_mib,
                                            const std::string& json_path);

}  // namespace bench

#endif  // ICV_BENCH_ICVCONV_MEMORY_H

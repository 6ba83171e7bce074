// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/timing.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/call_shapes.h"

namespace bench {
namespace {

void time_case(benchmark::State& state, const bench_case* c, const converter* conv,
               std::vector<char>* shared_out) {
    std::string error;
    const auto run = shaped_conversion::open(*conv, c->unmappable, c->shape, &error);
    if (run == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Each thread writes to a buffer of its own.
    std::vector<char> own;
    if (c->shape == call_shape::threads) own.assign(c->output_room(), '\0');
    std::vector<char>& out = c->shape == call_shape::threads ? own : *shared_out;
    for (auto _ : state) {
        for (const piece& p : c->pieces) {
            std::size_t written = 0;
            if (!run->convert(p.input_for(*conv), out.data(), out.size(), &written, nullptr,
                              &error)) {
                state.SkipWithError(error.c_str());
                break;
            }
            benchmark::DoNotOptimize(written);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(drained_bytes());
    // Every converter is charged the same input bytes, ICU's form of them or not.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c->input_bytes()));
    if (c->per_string()) {
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c->pieces.size()));
    }
}

}  // namespace

void register_cases(const std::vector<bench_case>& cases,
                    const std::map<std::string, check_status>& checks, std::vector<char>& out) {
    for (const bench_case& c : cases) {
        for (const converter& conv : c.converters) {
            const auto check = checks.find(c.name_of(conv));
            if (check == checks.end() || !check->second.ok) continue;  // Python's are apart
            auto* b = benchmark::RegisterBenchmark(c.name_of(conv).c_str(), time_case, &c, &conv,
                                                   &out);
            if (c.shape == call_shape::threads) {
                for (int n : thread_counts()) b->Threads(n);
                b->UseRealTime();
            }
        }
    }
}

}  // namespace bench


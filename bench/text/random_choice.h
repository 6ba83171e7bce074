// SPDX-License-Identifier: LGPL-2.1-or-later
// The random numbers of the text generator: a fixed-seed generator written here, and pickers
// over weights, rather than the standard library's distributions, whose results differ
// between implementations; so the texts are the same on every machine.
#ifndef ICV_BENCH_TEXT_RANDOM_CHOICE_H
#define ICV_BENCH_TEXT_RANDOM_CHOICE_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace bench_text {

class random_source {
public:
    explicit random_source(uint64_t seed) : state_(seed) {}

    // splitmix64
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // In [0, n).
    uint32_t below(uint32_t n) {
        return static_cast<uint32_t>((static_cast<unsigned __int128>(next()) * n) >> 64);
    }
    // In [low, high].
    uint32_t between(uint32_t low, uint32_t high) { return low + below(high - low + 1); }
    bool chance(double p) { return uniform() < p; }

private:
    uint64_t state_;
};

// Picks one of a few choices with the weights given.
class weighted_picker {
public:
    weighted_picker() = default;
    weighted_picker(std::initializer_list<double> weights) {
        for (double w : weights) add(w);
    }
    explicit weighted_picker(const std::vector<double>& weights) {
        for (double w : weights) add(w);
    }
    std::size_t pick(random_source& random) const {
        const double target = random.uniform() * cumulative_.back();
        return static_cast<std::size_t>(
            std::upper_bound(cumulative_.begin(), cumulative_.end(), target) -
            cumulative_.begin());
    }

protected:
    void add(double weight) {
        cumulative_.push_back((cumulative_.empty() ? 0.0 : cumulative_.back()) + weight);
    }

private:
    std::vector<double> cumulative_;
};

// Picks index i of `count` with a weight of 1 / (i + 1)^exponent, as word frequencies go.
class zipf_picker : public weighted_picker {
public:
    zipf_picker() = default;
    zipf_picker(std::size_t count, double exponent) {
        for (std::size_t i = 0; i < count; ++i)
            add(1.0 / std::pow(static_cast<double>(i + 1), exponent));
    }
};

}  // namespace bench_text

#endif  // ICV_BENCH_TEXT_RANDOM_CHOICE_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// How the bench writes its figures: MB/s to about three significant figures, counts with k
// and M, columns padded.
#ifndef ICV_BENCH_FIGURE_TEXT_H
#define ICV_BENCH_FIGURE_TEXT_H

#include <cstddef>
#include <string>

namespace bench {

// A spread wider than this between the fastest and the slowest repetition is worth a warning.
inline constexpr double wide_spread = 0.10;

inline double megabytes(double bytes_per_second) { return bytes_per_second / 1e6; }

// printf of one double.
std::string format(const char* pattern, double value);

// Three significant figures or so, whatever the size.
std::string rate_text(double mb_per_second);

// 5.48M, 341.1k, 12.
std::string count_text(double per_second);

// Padded to `width` characters (the texts are ASCII), on the left unless `right` is false.
std::string pad(const std::string& text, std::size_t width, bool right = true);

}  // namespace bench

#endif  // ICV_BENCH_FIGURE_TEXT_H

// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/figure_text.h"

#include <cstdio>

namespace bench {

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string rate_text(double mb_per_second) {
    if (mb_per_second >= 100) return format("%.0f", mb_per_second);
    if (mb_per_second >= 10) return format("%.1f", mb_per_second);
    return format("%.2f", mb_per_second);
}

std::string count_text(double per_second) {
    if (per_second >= 1e6) return format("%.2fM", per_second / 1e6);
    if (per_second >= 1e3) return format("%.1fk", per_second / 1e3);
    return format("%.0f", per_second);
}

std::string pad(const std::string& text, std::size_t width, bool right) {
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

}  // namespace bench

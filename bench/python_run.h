// SPDX-License-Identifier: LGPL-2.1-or-later
// Python's codecs, the converter that runs in a process of its own: bench/python_codecs.py
// times the cases whose converters include it, on the very input the others read, and checks
// that its output, read back by Python, is the text expected.
#ifndef ICV_BENCH_PYTHON_RUN_H
#define ICV_BENCH_PYTHON_RUN_H

#include <map>
#include <string>
#include <vector>

#include "bench/cases.h"
#include "bench/options.h"

namespace bench {

struct python_figure {
    double best_bytes_per_second = 0;
    double spread = 0;
    bool ok = false;
    std::string status;
};

// By case key; empty when Python is left out. `ran` tells whether the script ran to its end.
std::map<std::string, python_figure> run_python(const settings& s,
                                                const std::vector<bench_case>& cases, bool* ran);

}  // namespace bench

#endif  // ICV_BENCH_PYTHON_RUN_H

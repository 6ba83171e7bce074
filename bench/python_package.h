// SPDX-License-Identifier: LGPL-2.1-or-later
// The Python package icv against Python's own codecs, in a process of their own:
// bench/python_package.py, run with the package of this build on PYTHONPATH and the
// interpreter the package was built for, times str.encode, bytes.decode, a TextIOWrapper
// reading lines and threads on the bench's prose, for each codeset of the registry Python has;
// the summary shows its rows beside the ratios they are held to.
#ifndef ICV_BENCH_PYTHON_PACKAGE_H
#define ICV_BENCH_PYTHON_PACKAGE_H

#include <ostream>
#include <string>
#include <vector>

#include "bench/options.h"

namespace bench {

struct package_row {
    std::string codeset;
    std::string label;        // "str.encode", "bytes.decode, 4 threads"...
    double ours = 0;          // bytes of the codeset per second, best sample
    double ours_spread = 0;   // (slowest - fastest) / slowest
    double python = 0;
    double python_spread = 0;
    double wanted = 0;        // ours over Python's, at least; 0: no figure is wanted
    std::string status;       // "ok", or why the row has no figures
};

struct package_stage {
    std::string skipped;  // set: why the stage did not run
    bool ran = false;     // the script ran to its end
    std::vector<package_row> rows;
    double load_before = -1;  // 1-minute load average around the stage
    double load_after = -1;
};

package_stage run_python_package(const settings& s);

void print_python_package(std::ostream& out, const package_stage& stage);

}  // namespace bench

#endif  // ICV_BENCH_PYTHON_PACKAGE_H

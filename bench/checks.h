// SPDX-License-Identifier: LGPL-2.1-or-later
// Before anything is timed, every converter of every case converts the case's input once, as
// it will be timed, and its output is read back with the reference decoder and compared with
// the text expected. A converter whose output differs is not timed.
#ifndef ICV_BENCH_CHECKS_H
#define ICV_BENCH_CHECKS_H

#include <map>
#include <string>
#include <vector>

#include "bench/cases.h"

namespace bench {

struct check_status {
    bool ok = false;
    std::string message;
};

// By benchmark name ("ucs2le_to_iso2022kr/prose+module"); Python's codecs are checked by their
// own script and have no entry. Prints a line for each. `out` is the output buffer of the
// bench, room enough for every case.
std::map<std::string, check_status> check_cases(const std::vector<bench_case>& cases,
                                                std::vector<char>& out);

// Empty when the bytes of `encoding` read back as `expected`; else what is wrong.
std::string reads_back_wrong(const std::string& encoding, const char* data, std::size_t size,
                             const std::u16string& expected);

}  // namespace bench

#endif  // ICV_BENCH_CHECKS_H

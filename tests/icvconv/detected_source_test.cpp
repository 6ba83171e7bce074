// SPDX-License-Identifier: LGPL-2.1-or-later
// The source icvconv -f auto converts from, given what detection found in each input.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "icvconv/detected_source.h"

namespace {

struct source_case {
    std::vector<std::string> detected;
    std::optional<std::string> source;  // null: the inputs need different codesets
    std::size_t conflict_first, conflict_second;
};

void PrintTo(const source_case& c, std::ostream* os) {
    for (const std::string& d : c.detected) *os << d << " ";
}

class detected_source : public testing::TestWithParam<source_case> {};

TEST_P(detected_source, is_the_one_codeset_that_reads_every_input) {
    icvconv::source_conflict conflict;
    const std::optional<std::string> source =
        icvconv::common_source(GetParam().detected, &conflict);
    EXPECT_EQ(source, GetParam().source);
    if (!GetParam().source) {
        EXPECT_EQ(conflict.first, GetParam().conflict_first);
        EXPECT_EQ(conflict.second, GetParam().conflict_second);
    }
}

INSTANTIATE_TEST_SUITE_P(
    icvconv, detected_source,
    testing::Values(source_case{{"ASCII"}, "UTF-8", 0, 0}, source_case{{"EUC-KR"}, "CP949", 0, 0},
                    source_case{{"UTF-16"}, "UTF-16", 0, 0},
                    source_case{{"EUC-KR", "CP949", "ASCII"}, "CP949", 0, 0},
                    source_case{{"ASCII", "JOHAB"}, "JOHAB", 0, 0},
                    source_case{{"ASCII", "ISO2022-KR"}, "ISO2022-KR", 0, 0},
                    source_case{{"ASCII", "ASCII"}, "UTF-8", 0, 0},
                    source_case{{"UTF-8", "EUC-KR"}, std::nullopt, 0, 1},
                    source_case{{"ASCII", "UTF-16LE"}, std::nullopt, 0, 1},
                    source_case{{"UTF-16BE", "ASCII"}, std::nullopt, 0, 1},
                    source_case{{"JOHAB", "CP949", "EUC-KR"}, std::nullopt, 0, 1},
                    source_case{{}, "UTF-8", 0, 0}));

}  // namespace

// SPDX-License-Identifier: LGPL-2.1-or-later
// The nearest known name to one the framework does not know, for icvconv's "did you mean".
#include "icvconv/nearest_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using icvconv::nearest_name;

// Names of the kind the framework knows; the short one is made up.
const std::vector<std::string> names = {"ISO2022-KR", "ISO-2022-KR", "ISO2022KR", "csISO2022KR",
                                        "iso2022_kr", "UCS-2LE",     "UCS2LE",    "UTF-8",
                                        "UTF-16",     "EUC-KR",      "KS123"};

TEST(NearestName, FindsWhatATypoMeantAndNothingFarAway) {
    const struct {
        const char* typed;
        std::optional<std::string> expected;
    } cases[] = {
        // Case, '-' and '_' do not count; among names equal so, the spelling nearest wins.
        {"iso_2022_kr", "iso2022_kr"},
        {"Iso-2022-Kr", "ISO-2022-KR"},
        {"UCS_2LE", "UCS-2LE"},
        {"ucs2le", "UCS2LE"},
        // One or two edits on a longer name.
        {"ISO-2022-KRR", "ISO-2022-KR"},
        {"ISO2022-JR", "ISO2022-KR"},
        {"ISO-2202-KR", "ISO-2022-KR"},  // two neighbours swapped: one edit
        {"csISO2022KX", "csISO2022KR"},
        {"UCS-2LEE", "UCS-2LE"},
        {"UTF-16LX", "UTF-16"},
        // Short names allow one edit only.
        {"UTF8", "UTF-8"},
        {"UTF9", "UTF-8"},
        {"KS12", "KS123"},
        {"KS1", std::nullopt},
        {"EUCK", "EUC-KR"},
        // Nothing near.
        {"KLINGON", std::nullopt},
        {"LATIN1", std::nullopt},
        {"ISO-8859-1", std::nullopt},
        {"../../x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(nearest_name(c.typed, names), c.expected);
    }
}

TEST(NearestName, FirstOfEquallyNearNamesAndNoneFromAnEmptyList) {
    EXPECT_EQ(nearest_name("ABCDEX", {"ABCDEY", "ABCDEZ"}), "ABCDEY");
    EXPECT_EQ(nearest_name("ABCDEX", {"ABCDEZ", "ABCDEY"}), "ABCDEZ");
    EXPECT_EQ(nearest_name("UCS-2LE", {}), std::nullopt);
}

}  // namespace

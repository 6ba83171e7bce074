// SPDX-License-Identifier: LGPL-2.1-or-later
// The sample table (tests/codec_samples.def) covers the registry: every codec has one row,
// every row is a codec's, and where both say something of a codec they agree.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "encodings/registry.h"
#include "tests/support/codec_samples.h"
#include "tests/support/codecs.h"

namespace icv_test {
namespace {

TEST(codec_samples, every_codec_has_a_row) {
    for (const codec& c : codecs) {
        size_t rows = 0;
        for (const codec_sample& s : codec_samples()) rows += s.canonical == c.canonical;
        EXPECT_EQ(rows, 1u) << c.canonical << " needs one row in tests/codec_samples.def";
    }
}

TEST(codec_samples, every_row_is_a_codecs_and_agrees_with_the_registry) {
    for (const codec_sample& s : codec_samples()) {
        SCOPED_TRACE(s.canonical);
        const icv_registry::encoding_entry* entry = icv_registry::find_encoding(s.canonical);
        ASSERT_NE(entry, nullptr) << "a row for a codec the registry does not know";
        EXPECT_EQ(entry->canonical, s.canonical);
        EXPECT_EQ(icv_registry::find_encoding(s.alias), entry) << s.alias;
        EXPECT_EQ(entry->code_unit, s.code_unit());
        for (const std::string* text : {&s.b, &s.ga, &s.lacking, &s.illegal, &s.astral})
            EXPECT_EQ(text->size() % s.code_unit(), 0u) << hex(*text);
    }
}

}  // namespace
}  // namespace icv_test

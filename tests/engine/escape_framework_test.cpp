// SPDX-License-Identifier: LGPL-2.1-or-later
// Escapes by code point through the framework (icv_open, icv_ctl, icv), for pairs whose source
// reaches beyond U+FFFF, and through the pairs' fast paths.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "icv.h"
#include "tests/support/bytes.h"
#include "tests/support/whole_conversion.h"

namespace icv_test {
namespace {

// One code point each in the C and XML forms, its surrogate pair in Java's; of several forms
// asked for, the first decides.
TEST(escapes_through_the_framework, name_each_code_point_in_the_form_asked_for) {
    const struct {
        const char* from;
        std::string input;
        int flags;
        std::string expected;
        size_t counted;  // input bytes of the characters escaped
    } rows[] = {
        {"UTF-8", "a" + bytes("F0 9F 98 80") + "b", ICV_NON_ID_ESCAPE_C, "a\\U0001F600b", 4},
        {"UTF-8", "a" + bytes("F0 9F 98 80") + "b", ICV_NON_ID_ESCAPE_JAVA, "a\\uD83D\\uDE00b", 4},
        {"UTF-8", "a" + bytes("F0 9F 98 80") + "b", ICV_NON_ID_ESCAPE_XML, "a&#x1F600;b", 4},
        {"UTF-8", bytes("F4 8F BF BF"), ICV_NON_ID_ESCAPE_C, "\\U0010FFFF", 4},
        {"UTF-8", bytes("F4 8F BF BF"), ICV_NON_ID_ESCAPE_JAVA, "\\uDBFF\\uDFFF", 4},
        {"UTF-8", bytes("F4 8F BF BF"), ICV_NON_ID_ESCAPE_XML, "&#x10FFFF;", 4},
        {"UTF-8", bytes("C3 A9"), ICV_NON_ID_ESCAPE_JAVA | ICV_NON_ID_ESCAPE_XML, "\\u00E9", 2},
        {"UTF-16LE", bytes("3D D8 00 DE E9 00"), ICV_NON_ID_ESCAPE_JAVA,
         "\\uD83D\\uDE00\\u00E9", 6},
        {"UTF-16", bytes("FE FF D8 3D DE 00"), ICV_NON_ID_ESCAPE_XML, "&#x1F600;", 4},
    };
    for (const auto& row : rows) {
        icv_t cd = icv_open("ISO-2022-KR", row.from);
        ASSERT_NE(cd, reinterpret_cast<icv_t>(-1)) << row.from;
        int flags = row.flags;
        ASSERT_EQ(icv_ctl(cd, ICV_SET_BEHAVIOR, &flags), 0);
        const whole_conversion whole = convert_whole(cd, row.input);
        icv_close(cd);
        EXPECT_EQ(whole.output, row.expected) << row.from << " " << hex(row.input);
        EXPECT_EQ(whole.result, row.counted) << row.from << " " << hex(row.input);
    }
}

// The pairs' fast paths write "?" themselves only where nothing else is to be done: under an
// escape, long text gives what it gives with "?", each "?" the character's escape (the text
// holds no "?" of its own, and ISO-2022-KR writes both in ASCII).
TEST(escapes_through_the_framework, fast_paths_leave_the_characters_to_the_escape) {
    std::u16string text;
    for (int i = 0; i < 300; ++i) text += u"\uAC00\uB098 abc \u00E9\uB584 ";
    std::string utf8;
    for (char16_t c : text) utf8 += utf8_of(c);
    const struct {
        int flags;
        const char* escape_of_e_acute;
        const char* escape_of_ttae;
    } forms[] = {{ICV_NON_ID_ESCAPE_C, "\\u00E9", "\\uB584"},
                 {ICV_NON_ID_ESCAPE_JAVA, "\\u00E9", "\\uB584"},
                 {ICV_NON_ID_ESCAPE_XML, "&#x00E9;", "&#xB584;"}};
    for (const auto& [from, input] : {std::pair{"UCS-2LE", ucs2le(text)}, std::pair{"UTF-8", utf8}}) {
        icv_t plain = icv_open("ISO-2022-KR", from);
        ASSERT_NE(plain, reinterpret_cast<icv_t>(-1)) << from;
        const whole_conversion replaced = convert_whole(plain, input);
        icv_close(plain);
        for (const auto& form : forms) {
            std::string expected;
            bool second = false;
            for (char c : replaced.output) {
                if (c != '?') {
                    expected += c;
                    continue;
                }
                expected += second ? form.escape_of_ttae : form.escape_of_e_acute;
                second = !second;
            }
            icv_t cd = icv_open("ISO-2022-KR", from);
            int flags = form.flags;
            ASSERT_EQ(icv_ctl(cd, ICV_SET_BEHAVIOR, &flags), 0);
            const whole_conversion escaped = convert_whole(cd, input, end_of_stream::always, 16);
            icv_close(cd);
            EXPECT_TRUE(escaped.output == expected) << from << " " << form.escape_of_e_acute;
            EXPECT_EQ(escaped.result, replaced.result) << from;
        }
    }
}

}  // namespace
}  // namespace icv_test

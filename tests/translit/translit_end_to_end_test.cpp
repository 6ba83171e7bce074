// SPDX-License-Identifier: LGPL-2.1-or-later
// Transliteration as users reach it: the framework's //TRANSLIT suffix and icvconv's
// --unmappable=translit, with the module built against this build's library found through
// ICV_MODULE_PATH.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "icv.h"
#include "tests/support/bytes.h"
#include "tests/support/process_runner.h"
#include "tests/support/build_paths.h"

namespace {

using icv_test::bytes;
using icv_test::hex;

const std::string module_directory =
    icv_test::variant_directory(icv_test::with_translit);
// U+00E9, U+B620 (똠) and U+FB01 (ﬁ), none of them in ISO-2022-KR.
const std::string lacking = bytes("E9 00 20 B6 01 FB");
const std::string transliterated = "e" + bytes("1B 24 29 43 0E 24 54 24 28 24 47 24 31 0F") + "fi";

TEST(translit_end_to_end, framework_suffix) {
    ASSERT_EQ(setenv("ICV_MODULE_PATH", module_directory.c_str(), 1), 0);
    icv_t cd = icv_open("ISO-2022-KR//TRANSLIT", "UCS-2LE");
    ASSERT_NE(cd, reinterpret_cast<icv_t>(-1));
    std::string in = lacking;
    char out[64];
    char* p = in.data();
    size_t left = in.size();
    char* o = out;
    size_t room = sizeof out;
    EXPECT_EQ(icv(cd, &p, &left, &o, &room), 6u) << "all three are counted";
    EXPECT_EQ(icv(cd, nullptr, nullptr, &o, &room), 0u);
    EXPECT_EQ(hex(std::string(out, o)), hex(transliterated));
    icv_close(cd);
    unsetenv("ICV_MODULE_PATH");
}

TEST(translit_end_to_end, icvconv_option) {
    const std::string input_path = ICV_BUILD_DIR "/tests/translit_end_to_end.ucs2le";
    std::ofstream(input_path, std::ios::binary) << lacking;
    test_support::process_request request;
    request.program = ICV_BUILD_DIR "/bin/icvconv";
    request.arguments = {"-f", "UCS-2LE", "-t", "ISO-2022-KR", "--unmappable=translit", input_path};
    request.environment = {{"ICV_MODULE_PATH", module_directory}};
    const test_support::process_result result = test_support::run_process(request);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(hex(result.standard_output), hex(transliterated));
    EXPECT_EQ(result.standard_error,
              "icvconv: warning: 3 characters could not be represented in ISO-2022-KR and were "
              "transliterated or replaced by \"?\"\n");
}

}  // namespace

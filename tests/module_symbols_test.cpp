// The dynamic symbol tables of what the project ships hold exactly their interfaces: nothing
// of the implementation leaks, whatever the compiler emitted.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/elf_symbols.h"

namespace {

using icv_test::exported_symbols;

TEST(module_symbols, both_modules_export_exactly_the_entry_points) {
    const std::set<std::string> expected = {
        "_icv_open",       "_icv_open_attr", "_icv_iconv",
        "_icv_close",      "_icv_iconvctl",  "_icv_iconvstr",
        "_generic_iconv_open", "_generic_iconv", "_generic_iconv_close",
        "ucs2le_desc",     "iso2022kr_desc",
    };
    EXPECT_EQ(exported_symbols(ICV_UCS2LE_ISO2022KR_MODULE), expected);
    EXPECT_EQ(exported_symbols(ICV_ISO2022KR_UCS2LE_MODULE), expected);
}

TEST(module_symbols, framework_exports_exactly_its_api) {
    const std::set<std::string> expected = {"icv_open", "icv",     "icv_close",
                                            "icv_ctl",  "icv_str", "icv_list",
                                            "icv_release_modules"};
    EXPECT_EQ(exported_symbols(ICV_BUILD_DIR "/lib/libicv.so.0"), expected);
}

}  // namespace

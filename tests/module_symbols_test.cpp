// The dynamic symbol tables of what the project ships hold exactly their interfaces: nothing
// of the implementation leaks, whatever the compiler emitted.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/elf_symbols.h"

extern "C" int icv_module_interface_from_c(const char* path);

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

// The interface header works for a framework written in C: the module binds and converts.
TEST(module_symbols, interface_header_binds_and_drives_a_module_from_c) {
    EXPECT_EQ(icv_module_interface_from_c(ICV_UCS2LE_ISO2022KR_MODULE), 0)
        << "the number is the step of the C code that failed";
}

TEST(module_symbols, framework_exports_exactly_its_api) {
    const std::set<std::string> expected = {
        "icv_open",       "icv",           "icv_close",          "icv_ctl",
        "icv_str",        "icv_list",      "icv_release_modules", "icv_list_names",
        "icv_canonical_name", "icv_code_unit", "icv_output_bound"};
    EXPECT_EQ(exported_symbols(ICV_BUILD_DIR "/lib/libicv.so.0"), expected);
}

}  // namespace

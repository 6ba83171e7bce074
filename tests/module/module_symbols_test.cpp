// SPDX-License-Identifier: LGPL-2.1-or-later
// The dynamic symbol tables of what the project ships hold exactly their interfaces: nothing
// of the implementation leaks, whatever the compiler emitted.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/codecs.h"
#include "tests/support/elf_symbols.h"

extern "C" int icv_module_interface_from_c(const char* path);

namespace {

using icv_test::exported_symbols;
using icv_test::module_path;

const std::set<std::string> entry_points = {
    "_icv_open",           "_icv_open_attr", "_icv_iconv",          "_icv_close", "_icv_iconvctl",
    "_icv_iconvstr",       "_generic_iconv_open", "_generic_iconv", "_generic_iconv_close",
};

std::set<std::string> entry_points_and(const char* from_desc, const char* to_desc) {
    std::set<std::string> expected = entry_points;
    expected.insert(from_desc);
    expected.insert(to_desc);
    return expected;
}

// Every module of a pair exports the entry points and its own two descriptors, none of another
// codec's.
TEST(module_symbols, every_pair_module_exports_the_entry_points_and_its_descriptors) {
    for (const icv_test::pair& p : icv_test::pairs) {
        const std::string from_desc = std::string(p.from_prefix) + "_desc";
        const std::string to_desc = std::string(p.to_prefix) + "_desc";
        EXPECT_EQ(exported_symbols(module_path(p.from, p.to)),
                  entry_points_and(from_desc.c_str(), to_desc.c_str()))
            << p.name();
    }
}

// The codec library exports its interface to the modules (modules/codec_library.h) and
// nothing else, all of it under the library's own version.
TEST(module_symbols, codec_library_exports_exactly_its_interface) {
    const std::string library = ICV_BUILD_DIR "/lib/libicv-codecs.so.0";
    const std::set<std::string> expected = {"icv_codecs_pair", "icv_codecs_convert_any",
                                            "icv_codecs_select_kernel", "icv_codecs_kernels",
                                            ICV_CODEC_LIBRARY_VERSION};
    EXPECT_EQ(exported_symbols(library), expected);
}

// The tables are the codec library's: it holds each once, and no module holds any, so that a
// process that loads many modules has one copy of them. (No object of a module comes near the
// smallest table, KS X 1001's decoding index of 17 KiB.)
TEST(module_symbols, the_tables_are_in_the_codec_library_alone) {
    constexpr size_t table_bytes = 4096;
    const std::set<std::string> tables =
        icv_test::objects_of_at_least(ICV_BUILD_DIR "/lib/libicv-codecs.so.0", table_bytes);
    for (const char* table : {"ksx1001_encode", "ksx1001_decode", "cp949_extension"})
        EXPECT_EQ(tables.count(table), 1u) << table;
    for (const icv_test::pair& p : icv_test::pairs)
        EXPECT_EQ(icv_test::objects_of_at_least(module_path(p.from, p.to), table_bytes),
                  std::set<std::string>{})
            << p.name();
}

// The interface header works for a framework written in C: the module binds and converts.
TEST(module_symbols, interface_header_binds_and_drives_a_module_from_c) {
    EXPECT_EQ(icv_module_interface_from_c(module_path("UCS-2LE", "ISO2022-KR").c_str()), 0)
        << "the number is the step of the C code that failed";
}

TEST(module_symbols, framework_exports_exactly_its_api) {
    const std::set<std::string> expected = {
        "icv_open",       "icv",           "icv_close",          "icv_ctl",
        "icv_str",        "icv_list",      "icv_release_modules", "icv_list_names",
        "icv_canonical_name", "icv_code_unit", "icv_output_bound", "icv_whole_characters",
        "icv_character_width", "icv_load_error", "icv_detect"};
    EXPECT_EQ(exported_symbols(ICV_BUILD_DIR "/lib/libicv.so.0"), expected);
}

}  // namespace

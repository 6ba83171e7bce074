// The dynamic symbol tables of what the project ships hold exactly their interfaces: nothing
// of the implementation leaks, whatever the compiler emitted.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/elf_symbols.h"

extern "C" int icv_module_interface_from_c(const char* path);

namespace {

using icv_test::exported_symbols;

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

TEST(module_symbols, both_modules_export_exactly_the_entry_points) {
    const std::set<std::string> expected = entry_points_and("ucs2le_desc", "iso2022kr_desc");
    EXPECT_EQ(exported_symbols(ICV_UCS2LE_ISO2022KR_MODULE), expected);
    EXPECT_EQ(exported_symbols(ICV_ISO2022KR_UCS2LE_MODULE), expected);
}

// Each module of the other codecs exports the entry points and its own two descriptors, none
// of another codec's.
TEST(module_symbols, every_pair_module_exports_the_entry_points_and_its_descriptors) {
    const struct {
        const char* name;
        const char* desc;
    } codecs[] = {
        {"UTF-8", "utf8_desc"},     {"UTF-16", "utf16_desc"},   {"UTF-16LE", "utf16le_desc"},
        {"UTF-16BE", "utf16be_desc"}, {"UCS-2BE", "ucs2be_desc"}, {"EUC-KR", "euckr_desc"},
        {"CP949", "cp949_desc"},
    };
    for (const auto& codec : codecs) {
        const std::string to = std::string(ICV_BUILD_DIR "/modules/") + codec.name + "%ISO2022-KR.so";
        const std::string from = std::string(ICV_BUILD_DIR "/modules/ISO2022-KR%") + codec.name + ".so";
        EXPECT_EQ(exported_symbols(to.c_str()), entry_points_and(codec.desc, "iso2022kr_desc"))
            << to;
        EXPECT_EQ(exported_symbols(from.c_str()), entry_points_and("iso2022kr_desc", codec.desc))
            << from;
    }
}

// The link keeps only what the pair reaches: the UCS-2LE modules carry nothing of the codecs
// they do not pair (CP949's index alone is 49 KB), and a new pair nothing of a third codec.
TEST(module_symbols, modules_carry_only_their_own_codecs) {
#ifdef ICV_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer build keeps every codec's globals registered, and so linked";
#endif
    const auto names_mentioning = [](const std::string& path, const std::string& word) {
        std::set<std::string> found;
        for (const std::string& name : icv_test::defined_symbols(path, SHT_SYMTAB))
            if (name.find(word) != std::string::npos) found.insert(name);
        return found;
    };
    for (const char* module : {ICV_UCS2LE_ISO2022KR_MODULE, ICV_ISO2022KR_UCS2LE_MODULE})
        for (const char* other : {"cp949", "euckr", "utf8", "utf16", "ucs2be"})
            EXPECT_EQ(names_mentioning(module, other), std::set<std::string>{})
                << module << " carries " << other;
    const std::string euckr = ICV_BUILD_DIR "/modules/EUC-KR%ISO2022-KR.so";
    EXPECT_EQ(names_mentioning(euckr, "cp949"), std::set<std::string>{});
    EXPECT_NE(names_mentioning(ICV_BUILD_DIR "/modules/CP949%ISO2022-KR.so", "cp949"),
              std::set<std::string>{});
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
        "icv_canonical_name", "icv_code_unit", "icv_output_bound", "icv_whole_characters",
        "icv_character_width", "icv_load_error", "icv_detect"};
    EXPECT_EQ(exported_symbols(ICV_BUILD_DIR "/lib/libicv.so.0"), expected);
}

}  // namespace

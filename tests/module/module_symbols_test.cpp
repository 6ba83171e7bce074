// The dynamic symbol tables of what the project ships hold exactly their interfaces: nothing
// of the implementation leaks, whatever the compiler emitted.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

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

// The names of a module's symbols that mention a codec's prefix as a word of their own (not
// "utf16" inside "utf16le").
std::set<std::string> names_mentioning(const std::string& path, std::string_view prefix) {
    std::set<std::string> found;
    const auto continues = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    for (const std::string& name : icv_test::defined_symbols(path, SHT_SYMTAB))
        for (size_t at = name.find(prefix); at != std::string::npos; at = name.find(prefix, at + 1)) {
            const size_t end = at + prefix.size();
            if ((at == 0 || !continues(name[at - 1])) && (end == name.size() || !continues(name[end])))
                found.insert(name);
        }
    return found;
}

// Whether the header of codec `a` includes the header of codec `b`: `a` is built on `b`.
bool built_on(const icv_test::codec& a, const icv_test::codec& b) {
    std::ifstream in(std::string(ICV_SOURCE_DIR "/encodings/") + std::string(a.header));
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return a.header != b.header &&
           text.find("#include \"encodings/" + std::string(b.header) + "\"") != std::string::npos;
}

// The link keeps only what the pair reaches: every module carries its own two codecs, the
// UCS-2LE modules nothing of another, and no module anything of a codec built on one of its
// own (whose header includes its header), as a superset's larger tables.
TEST(module_symbols, modules_carry_only_their_own_codecs) {
#ifdef ICV_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer build keeps every codec's globals registered, and so linked";
#endif
    for (const icv_test::pair& p : icv_test::pairs) {
        const std::string module = module_path(p.from, p.to);
        for (const std::string_view own : {p.from_prefix, p.to_prefix})
            EXPECT_NE(names_mentioning(module, own), std::set<std::string>{}) << module << " " << own;
        for (const icv_test::codec& other : icv_test::codecs) {
            if (other.canonical == p.from || other.canonical == p.to) continue;
            const bool first_pair = p.from == "UCS-2LE" || p.to == "UCS-2LE";
            if (first_pair || built_on(other, icv_test::codec_named(p.from)) ||
                built_on(other, icv_test::codec_named(p.to))) {
                EXPECT_EQ(names_mentioning(module, other.prefix), std::set<std::string>{})
                    << module << " carries " << other.prefix;
            }
        }
    }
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

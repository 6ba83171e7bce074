// The module's dynamic symbol table holds exactly its entry points, the engine and the two
// encoding descriptors: nothing of the implementation leaks, whatever the compiler emitted.
#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The names of the symbols a shared object defines and exports.
std::set<std::string> exported_symbols(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
    if (file.size() < sizeof(Elf64_Ehdr)) throw std::runtime_error("not an ELF file: " + path);
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.data() + header->e_shoff);
    std::set<std::string> names;
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        const char* strings = file.data() + sections[sections[i].sh_link].sh_offset;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file.data() + sections[i].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t s = 1; s < count; ++s) {
            const unsigned binding = ELF64_ST_BIND(symbols[s].st_info);
            const bool visible = ELF64_ST_VISIBILITY(symbols[s].st_other) == STV_DEFAULT ||
                                 ELF64_ST_VISIBILITY(symbols[s].st_other) == STV_PROTECTED;
            if (symbols[s].st_shndx != SHN_UNDEF && visible &&
                (binding == STB_GLOBAL || binding == STB_WEAK))
                names.insert(strings + symbols[s].st_name);
        }
    }
    return names;
}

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

}  // namespace

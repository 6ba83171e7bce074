// SPDX-License-Identifier: LGPL-2.1-or-later
// The symbols a shared object defines, read from its ELF file: what a program that loads it
// can find (the exported ones), or everything its link kept, whatever the compiler emitted.
#ifndef ICV_TESTS_SUPPORT_ELF_SYMBOLS_H
#define ICV_TESTS_SUPPORT_ELF_SYMBOLS_H

#include <elf.h>

#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace icv_test {

// Calls `visit(symbol, name)` for every symbol of the tables of type `table` (SHT_DYNSYM or
// SHT_SYMTAB) in the ELF file at `path`, the null symbol left out.
template <class Visit>
void for_each_symbol(const std::string& path, unsigned table, Visit visit) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
    if (file.size() < sizeof(Elf64_Ehdr)) throw std::runtime_error("not an ELF file: " + path);
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != table) continue;
        const char* strings = file.data() + sections[sections[i].sh_link].sh_offset;
        const auto* symbols =
            reinterpret_cast<const Elf64_Sym*>(file.data() + sections[i].sh_offset);
        const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t s = 1; s < count; ++s) visit(symbols[s], strings + symbols[s].st_name);
    }
}

// The names of the defined symbols of one symbol table: SHT_DYNSYM, what a loader sees (only
// the exported ones are kept), or SHT_SYMTAB, everything the link kept, local symbols included.
// The names of the source files (STT_FILE) are left out: an object file's name stays in the
// table when the link dropped all of its code and data.
inline std::set<std::string> defined_symbols(const std::string& path, unsigned table) {
    std::set<std::string> names;
    for_each_symbol(path, table, [&](const Elf64_Sym& symbol, const char* name) {
        const unsigned binding = ELF64_ST_BIND(symbol.st_info);
        const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
        const bool visible = visibility == STV_DEFAULT || visibility == STV_PROTECTED;
        const bool exported = visible && (binding == STB_GLOBAL || binding == STB_WEAK);
        if (ELF64_ST_TYPE(symbol.st_info) == STT_FILE) return;
        if (symbol.st_shndx != SHN_UNDEF && (exported || table == SHT_SYMTAB)) names.insert(name);
    });
    return names;
}

inline std::set<std::string> exported_symbols(const std::string& path) {
    return defined_symbols(path, SHT_DYNSYM);
}

// The objects (data, not functions) of at least `least_bytes` that a shared object defines,
// local ones included, by name.
inline std::set<std::string> objects_of_at_least(const std::string& path, size_t least_bytes) {
    std::set<std::string> names;
    for_each_symbol(path, SHT_SYMTAB, [&](const Elf64_Sym& symbol, const char* name) {
        if (ELF64_ST_TYPE(symbol.st_info) == STT_OBJECT && symbol.st_shndx != SHN_UNDEF &&
            symbol.st_size >= least_bytes)
            names.insert(name);
    });
    return names;
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_ELF_SYMBOLS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// How much of what ISO-2022-KR lacks the transliteration library saves, measured through the
// real engine: every assigned BMP character (surrogates and private use aside) is converted
// from UCS-2LE by the module, once plainly and once with CONV_NON_ID_TRANSLITERATE. A character
// the plain conversion counts as non-identical is one the codec lacks; it is transliterated
// when the second output differs from the first, the engine's "?".
//
// Usage: coverage_report MODULE UnicodeData.txt Blocks.txt
// (the build target translit_coverage runs it on the module built against this build's
// library).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "generic_iconv/generic_iconv.h"
#include "module_interface/icv_module.h"
#include "module_interface/loaded_module.h"

namespace {

struct block {
    uint32_t first;
    uint32_t last;
    std::string name;
    long lacking = 0;
    long transliterated = 0;
};

bool fail(const std::string& message) {
    std::fprintf(stderr, "coverage_report: %s\n", message.c_str());
    return false;
}

// Code points listed in UnicodeData.txt, First/Last ranges expanded.
bool read_assigned(const char* path, std::vector<bool>& assigned) {
    std::ifstream in(path);
    if (!in) return fail(std::string("cannot read ") + path);
    assigned.assign(0x10000, false);
    std::string line;
    uint32_t range_first = 0;
    while (std::getline(in, line)) {
        const size_t semi = line.find(';');
        if (semi == std::string::npos) return fail(std::string("bad line in ") + path);
        const uint32_t cp = std::stoul(line.substr(0, semi), nullptr, 16);
        const std::string name = line.substr(semi + 1, line.find(';', semi + 1) - semi - 1);
        if (cp > 0xFFFF) break;
        if (name.ends_with(", First>")) {
            range_first = cp;
            continue;
        }
        const uint32_t first = name.ends_with(", Last>") ? range_first : cp;
        for (uint32_t c = first; c <= cp; ++c) assigned[c] = true;
    }
    return true;
}

bool read_blocks(const char* path, std::vector<block>& blocks) {
    std::ifstream in(path);
    if (!in) return fail(std::string("cannot read ") + path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t dots = line.find("..");
        const size_t semi = line.find(';');
        if (dots == std::string::npos || semi == std::string::npos)
            return fail(std::string("bad line in ") + path);
        block b;
        b.first = std::stoul(line.substr(0, dots), nullptr, 16);
        b.last = std::stoul(line.substr(dots + 2, semi - dots - 2), nullptr, 16);
        b.name = line.substr(line.find_first_not_of(' ', semi + 1));
        if (b.first <= 0xFFFF) blocks.push_back(b);
    }
    return !blocks.empty() || fail(std::string("no blocks in ") + path);
}

// Converts one character and ends the stream; the bytes written, and the call's result.
std::string convert(const icv_module_entries& m, void* cd, uint32_t cp, size_t* result) {
    const char in[2] = {static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8)};
    const char* p = in;
    size_t left = sizeof in;
    char out[256];
    char* o = out;
    size_t room = sizeof out;
    *result = m.iconv(cd, &p, &left, &o, &room);
    m.iconv(cd, nullptr, nullptr, &o, &room);
    return std::string(out, static_cast<size_t>(o - out));
}

std::string hex(uint32_t cp) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(cp));
    return buf;
}

bool is_private_use_or_surrogate(uint32_t cp) {
    return (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0xE000 && cp <= 0xF8FF);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MODULE UnicodeData.txt Blocks.txt\n", argv[0]);
        return 2;
    }
    std::vector<bool> assigned;
    std::vector<block> blocks;
    if (!read_assigned(argv[2], assigned) || !read_blocks(argv[3], blocks)) return 1;

    const icv_loaded_module module(argv[1]);
    if (!module.loaded()) {
        fail(module.error());
        return 1;
    }
    const icv_module_entries& m = module.entries();
    if (m.open_attr == nullptr) {
        fail("the module lacks an entry point");
        return 1;
    }
    void* plain = m.open_attr(0, nullptr);
    void* translit = m.open_attr(static_cast<int>(CONV_NON_ID_TRANSLITERATE), nullptr);
    if (plain == reinterpret_cast<void*>(-1) || translit == reinterpret_cast<void*>(-1)) {
        fail("cannot open a descriptor");
        return 1;
    }
    // Without the library every count would be 0; say so instead.
    if (static_cast<iconv_state*>(translit)->translit_func == nullptr) {
        fail(std::string(argv[1]) + " found no transliteration library");
        return 1;
    }

    bool ok = true;
    for (block& b : blocks) {
        for (uint32_t cp = b.first; cp <= b.last && cp <= 0xFFFF; ++cp) {
            if (!assigned[cp] || is_private_use_or_surrogate(cp)) continue;
            size_t non_identical = 0;
            const std::string replaced = convert(m, plain, cp, &non_identical);
            if (non_identical == static_cast<size_t>(-1) ||
                (non_identical != 0 && replaced != "?")) {
                ok = fail("U+" + hex(cp) + " did not convert as a plain descriptor should");
                continue;
            }
            if (non_identical == 0) continue;
            ++b.lacking;
            size_t ignored = 0;
            if (convert(m, translit, cp, &ignored) != replaced) ++b.transliterated;
        }
    }
    m.close(plain);
    m.close(translit);

    long lacking = 0;
    long transliterated = 0;
    std::printf("%-48s %8s %15s %8s\n", "block", "lacking", "transliterated", "percent");
    for (const block& b : blocks) {
        if (b.lacking == 0) continue;
        lacking += b.lacking;
        transliterated += b.transliterated;
        std::printf("%-48s %8ld %15ld %7.1f%%\n", b.name.c_str(), b.lacking, b.transliterated,
                    100.0 * static_cast<double>(b.transliterated) / static_cast<double>(b.lacking));
    }
    std::printf("%-48s %8ld %15ld %7.1f%%\n", "total", lacking, transliterated,
                lacking ? 100.0 * static_cast<double>(transliterated) / static_cast<double>(lacking)
                        : 0.0);
    return ok ? 0 : 1;
}

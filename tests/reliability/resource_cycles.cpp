// SPDX-License-Identifier: LGPL-2.1-or-later
// Everything a conversion takes it gives back: memory, file descriptors and loaded objects.
// Opens, conversions and closes through the framework and through the modules, failed opens
// (an unknown pair, refused names, a module directory full of files that are no modules), the
// one-shot conversion, the listing, and modules that load a transliteration library, each many
// times over. The framework keeps the modules it loaded until icv_release_modules, and a module
// keeps its transliteration library until it is unloaded itself: after the release, and after
// the module's own unload, nothing of it may still be loaded (dlopen with RTLD_NOLOAD), and the
// process holds the descriptors it started with. Run under valgrind, or under
// LeakSanitizer in the preset asan: a block left behind is a failure too.
//
//   resource_cycles SCRATCH_DIRECTORY
#include <dirent.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "icv.h"
#include "module_interface/icv_module.h"
#include "module_interface/loaded_module.h"
#include "tests/support/build_paths.h"
#include "tests/support/bytes.h"

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "resource_cycles: %s\n", what.c_str());
        ++failures;
    }
}

bool is_loaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

int open_descriptor_count() {
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return -1;
    while (const dirent* entry = readdir(fds))
        if (entry->d_name[0] != '.') ++count;
    closedir(fds);
    return count - 1;  // the directory stream itself
}

const std::string forward_module = icv_test::module_path("UCS-2LE", "ISO2022-KR");
const std::string reverse_module = icv_test::module_path("ISO2022-KR", "UCS-2LE");

// The forward module as built against a transliteration library of the tests.
std::string variant(std::string_view name) {
    return icv_test::variant_path(name, "UCS-2LE", "ISO2022-KR");
}

using icv_test::ucs2le;

// Illegal input, characters ISO-2022-KR lacks, Korean text and hexadecimal text.
const std::string mixed = ucs2le(u"A\uAC00\u00E9\uB620 IL--41 NI--e9 \u4E00\n") + "\x00\xD8";

// One framework descriptor: open, convert in small pieces, end, close. Stops at illegal
// input, as a caller without a policy for it does.
void framework_cycle(const char* to, const char* from, const std::string& text, int flags) {
    icv_t cd = icv_open(to, from);
    check(cd != reinterpret_cast<icv_t>(-1), std::string("icv_open ") + to + " " + from);
    if (cd == reinterpret_cast<icv_t>(-1)) return;
    if (flags >= 0) check(icv_ctl(cd, ICV_SET_BEHAVIOR, &flags) == 0, "icv_ctl");
    std::string in = text;
    char out[512];
    size_t pos = 0;
    size_t presented = 0;
    for (int calls = 0; pos < in.size() && calls < 1000; ++calls) {
        presented = std::min(in.size(), std::max(presented, pos + 3));
        char* ip = in.data() + pos;
        size_t left = presented - pos;
        char* op = out;
        size_t room = sizeof out;
        const size_t r = icv(cd, &ip, &left, &op, &room);
        pos = static_cast<size_t>(ip - in.data());
        if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
        if (errno == EILSEQ || presented == in.size()) break;
        ++presented;  // EINVAL: the character goes on in the next piece
    }
    char* op = out;
    size_t room = sizeof out;
    check(icv(cd, nullptr, nullptr, &op, &room) == 0, "end of stream");
    check(icv_close(cd) == 0, "icv_close");
}

struct module {
    icv_loaded_module loaded;
    const icv_module_entries& entries = loaded.entries();

    explicit module(const std::string& path) : loaded(path) {
        check(loaded.loaded(), "loading " + path + ": " + loaded.error());
        check(entries.open_attr != nullptr && entries.iconvstr != nullptr,
              "entry points of " + path);
    }
    bool usable() const {
        return loaded.loaded() && entries.open_attr != nullptr && entries.iconvstr != nullptr;
    }
};

// A module whose descriptors use `library`: loaded by the first open, kept until the module
// itself is unloaded.
void module_cycles(const std::string& module_path, const std::string& library) {
    {
        module m(module_path);
        if (!m.usable()) return;
        for (int flags : {0x0000, 0x4000, 0x4800, 0x1200, 0x2600}) {
            void* cd = m.entries.open_attr(flags, nullptr);
            check(cd != reinterpret_cast<void*>(-1), "module open");
            if (!library.empty())
                check(is_loaded(library), library + " not loaded while a descriptor is open");
            const char* in = mixed.data();
            size_t left = mixed.size();
            char out[256];
            char* op = out;
            size_t room = sizeof out;
            m.entries.iconv(cd, &in, &left, &op, &room);
            m.entries.iconv(cd, nullptr, nullptr, &op, &room);
            m.entries.close(cd);
            if (!library.empty())
                check(is_loaded(library), library + " not kept after the close");
            size_t src = mixed.size();
            size_t dst = sizeof out;
            m.entries.iconvstr(mixed.data(), &src, out, &dst, flags & 3);
            dst = 3;  // too small: fails with E2BIG and must still release everything
            src = mixed.size();
            m.entries.iconvstr(mixed.data(), &src, out, &dst, 0);
        }
    }
    check(!is_loaded(module_path), module_path + " still loaded after dlclose");
    if (!library.empty())
        check(!is_loaded(library), library + " still loaded after the module's unload");
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool copy_file(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return static_cast<bool>(out);
}

void count_pair(const char*, const char*, void* context) { ++*static_cast<int*>(context); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_DIRECTORY\n", argv[0]);
        return 2;
    }
    // A module directory of files that are no modules, searched before the build tree.
    const std::string junk = std::string(argv[1]) + "/junk-modules";
    mkdir(argv[1], 0700);
    mkdir(junk.c_str(), 0700);
    write_file(junk + "/GARBAGE%UCS-2LE.so", "\x7F" "ELF, or so it says");
    write_file(junk + "/EMPTY%UCS-2LE.so", "");
    check(copy_file(icv_test::test_library_path("library_without_transliterate"),
                    junk + "/NO-ENTRY%UCS-2LE.so"),
          "copy");
    mkdir((junk + "/DIRECTORY%UCS-2LE.so").c_str(), 0700);
    check(copy_file(forward_module, junk + "/COPY%UCS-2LE.so"), "copy");
    setenv("ICV_MODULE_PATH", junk.c_str(), 1);

    const int descriptors_at_start = open_descriptor_count();
    for (int round = 0; round < 20; ++round) {
        framework_cycle("ISO-2022-KR", "UCS-2LE", mixed, -1);
        framework_cycle("ISO-2022-KR//IGNORE", "UCS-2LE", mixed, -1);
        framework_cycle("csISO2022KR//TRANSLIT//IGNORE", "ucs-2le", mixed, -1);
        framework_cycle("ISO2022-KR", "UCS-2LE", mixed, 0x1200);
        framework_cycle("UCS-2LE", "ISO-2022-KR", "A\x1B$)C\x0E\x30\x21\x0F\x0E\x30\x0A" "B\x80", 0x0200);
        framework_cycle("UCS-2LE", "COPY", mixed, 0x2600);

        // Failed opens leave nothing behind.
        for (const char* from : {"GARBAGE", "EMPTY", "NO-ENTRY", "DIRECTORY", "KLINGON", "../x",
                                 ""}) {
            errno = 0;
            check(icv_open("UCS-2LE", from) == reinterpret_cast<icv_t>(-1) && errno == EINVAL,
                  std::string("icv_open from ") + from + " did not fail with EINVAL");
        }
        check(icv_open("ISO-2022-KR//NOPE", "UCS-2LE") == reinterpret_cast<icv_t>(-1),
              "unknown suffix accepted");

        char out[64];
        size_t src = mixed.size();
        size_t dst = sizeof out;
        icv_str("ISO-2022-KR", "UCS-2LE", mixed.data(), &src, out, &dst, ICV_STR_REPLACE_INVALID);
        src = mixed.size();
        dst = sizeof out;
        check(icv_str("UCS-2LE", "GARBAGE", mixed.data(), &src, out, &dst, 0) ==
                  static_cast<size_t>(-1),
              "one-shot through a garbage module");
        int pairs = 0;
        check(icv_list(count_pair, &pairs) >= 2 && pairs >= 2, "icv_list");
        // Every other round the kept modules are released, so the next round loads them anew.
        if (round % 2 == 1) icv_release_modules();
    }
    icv_release_modules();
    for (const std::string& path : {forward_module, reverse_module, junk + "/NO-ENTRY%UCS-2LE.so",
                                    junk + "/COPY%UCS-2LE.so"})
        check(!is_loaded(path), path + " still loaded after the release");
    check(open_descriptor_count() == descriptors_at_start,
          "file descriptors: " + std::to_string(descriptors_at_start) + " at the start, " +
              std::to_string(open_descriptor_count()) + " at the end");

    // Modules that load a transliteration library for each descriptor.
    for (int round = 0; round < 5; ++round) {
        module_cycles(variant("with_translit"), icv_test::translit_library_path());
        module_cycles(variant("with_library_without_entry"),
                      icv_test::test_library_path("library_without_transliterate"));
        module_cycles(variant("with_scripted_library"),
                      icv_test::test_library_path("scripted_transliteration"));
        module_cycles(variant("without_library"), "");
    }
    check(open_descriptor_count() == descriptors_at_start, "file descriptors after the modules");

    for (const char* name : {"/GARBAGE%UCS-2LE.so", "/EMPTY%UCS-2LE.so", "/NO-ENTRY%UCS-2LE.so",
                             "/COPY%UCS-2LE.so"})
        unlink((junk + name).c_str());
    rmdir((junk + "/DIRECTORY%UCS-2LE.so").c_str());
    rmdir(junk.c_str());
    rmdir(argv[1]);
    if (failures == 0) std::printf("resource_cycles: everything released\n");
    return failures == 0 ? 0 : 1;
}

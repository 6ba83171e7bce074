// SPDX-License-Identifier: LGPL-2.1-or-later
// The framework's handling of codeset names: icv_open and icv_str with arbitrary tocode and
// fromcode strings, over a module directory that also holds files that are no modules.
//
// The fuzzer's bytes: tocode, NUL, fromcode, NUL, then a text to convert when the pair opens.
//
// Checked on every run: every dlopen made while the framework works names a file directly
// inside a module directory (or the transliteration library a module loads), so no name can
// reach a file elsewhere; icv_open accepts exactly the names a model of the rules accepts and
// loads the file the model expects; the suffixes set the behaviour they name; and after the
// last close and the release of the modules the framework keeps, the module is no longer
// loaded. The release also makes every run search the directories afresh.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "encodings/registry.h"
#include "fuzz_support.h"
#include "icv.h"

namespace {

using namespace icv_fuzz;

using dlopen_fn = void* (*)(const char*, int);

dlopen_fn real_dlopen() {
    static const dlopen_fn real = reinterpret_cast<dlopen_fn>(dlsym(RTLD_NEXT, "dlopen"));
    return real;
}

struct environment {
    std::string scratch;                   // our module directory
    std::vector<std::string> directories;  // every directory the framework searches, in order
    std::vector<std::string> modules;      // files in them that are real modules
    std::vector<std::string> libraries;    // what modules themselves may load
};

bool is_regular_file(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// A link rather than a copy: the dynamic loader takes it for the file it points to, so a
// fuzzer that holds that file loaded keeps its coverage counters mapped.
void link_file(const std::string& target, const std::string& link) {
    if (symlink(target.c_str(), link.c_str()) != 0) {
        std::perror(link.c_str());
        std::exit(2);
    }
}

const environment& env() {
    static const environment e = [] {
        environment made;
        char pattern[] = "/tmp/icv-codeset-name-fuzz.XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            std::exit(2);
        }
        made.scratch = pattern;
        const std::string& d = made.scratch;
        const std::string copied = icv_test::variant_path(icv_test::with_translit, "UCS-2LE",
                                                          "ISO2022-KR");
        const std::string translit_library = icv_test::translit_library_path();
        const std::string without_entries =
            icv_test::test_library_path("library_without_transliterate");
        keep_loaded(copied.c_str());
        keep_loaded(translit_library.c_str());
        keep_loaded(without_entries.c_str());
        // The build's modules, of every pair.
        std::vector<std::string> build_modules = {
#define ICV_PAIR(from, to, from_prefix, to_prefix) icv_test::module_path(from, to),
#include "pairs.def"
#undef ICV_PAIR
        };
        for (const std::string& m : build_modules) keep_loaded(m.c_str());
        link_file(copied, d + "/TEST-FROM%TEST-TO.so");
        std::ofstream(d + "/JUNK%GARBAGE.so", std::ios::binary) << "\x7F" "ELF not really";
        link_file(without_entries, d + "/NO-ENTRY%POINTS.so");
        mkdir((d + "/A-DIRECTORY%UCS-2LE.so").c_str(), 0700);
        // An empty entry and a missing directory in the path must not widen the search. The
        // framework then looks in the build tree and beside itself (icv/modules).
        const std::string path = d + "::" + d + "/missing";
        setenv("ICV_MODULE_PATH", path.c_str(), 1);
        made.directories = {d, d + "/missing", icv_test::build_path("modules"),
                            ICV_FUZZ_INSTALL_MODULE_DIR};
        made.modules = {d + "/TEST-FROM%TEST-TO.so"};
        made.modules.insert(made.modules.end(), build_modules.begin(), build_modules.end());
        made.libraries = {translit_library, ICV_FUZZ_TRANSLIT_LIBRARY_OF_BUILD};
        // Removed at exit through a copy of the path: the environment is gone by then.
        static char scratch_at_exit[sizeof pattern];
        std::memcpy(scratch_at_exit, pattern, sizeof pattern);
        std::atexit([] {
            const std::string d = scratch_at_exit;
            for (const char* f : {"/TEST-FROM%TEST-TO.so", "/JUNK%GARBAGE.so",
                                  "/NO-ENTRY%POINTS.so"})
                unlink((d + f).c_str());
            rmdir((d + "/A-DIRECTORY%UCS-2LE.so").c_str());
            rmdir(d.c_str());
        });
        return made;
    }();
    return e;
}

bool watching = false;            // true while the framework runs on the fuzzer's names
std::vector<std::string> loaded;  // what it asked dlopen for meanwhile

bool name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == '.' || c == ':';
}

bool valid_name(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!name_character(c)) return false;
    return true;
}

void check_loaded_path(const char* file) {
    FUZZ_CHECK(file != nullptr, "dlopen(NULL) while opening a conversion");
    const std::string path(file);
    for (const std::string& library : env().libraries)
        if (path == library) return;
    for (const std::string& directory : env().directories) {
        if (path.compare(0, directory.size() + 1, directory + "/") != 0) continue;
        const std::string_view name = std::string_view(path).substr(directory.size() + 1);
        const size_t percent = name.find('%');
        FUZZ_CHECK(name.size() > 3 && name.substr(name.size() - 3) == ".so" &&
                       percent != std::string_view::npos &&
                       valid_name(name.substr(0, percent)) &&
                       valid_name(name.substr(percent + 1, name.size() - 3 - percent - 1)),
                   "loads %s, which is no module name", file);
        return;
    }
    violation("loads %s, outside the module directories", file);
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string canonical(std::string_view name) {
    const std::string l = lower(name);
    if (l == "iso-2022-kr" || l == "iso2022-kr" || l == "csiso2022kr" || l == "iso2022kr" ||
        l == "iso2022_kr" || l == "iso_2022_kr" || l == "ibm-25546")
        return "ISO2022-KR";
    if (l == "ucs-2le" || l == "ucs2le" || l == "ucs_2le" || l == "unicodelittle") return "UCS-2LE";
    // The other encodings' names are taken from the registry as they stand: for them, what is
    // checked here is the search for the module, not the list of their names.
    if (const icv_registry::encoding_entry* e = icv_registry::find_encoding(name))
        return std::string(e->canonical);
    return std::string(name);
}

struct expectation {
    bool names_valid = false;
    bool discard = false;
    bool transliterate = false;
    bool has_suffix = false;
    std::string module_path;  // the file the search finds; empty when there is none
    bool opens = false;
};

expectation model(std::string_view tocode, std::string_view fromcode) {
    expectation x;
    const size_t first = tocode.find("//");
    std::string_view suffixes = first == std::string_view::npos ? std::string_view{}
                                                                : tocode.substr(first);
    const std::string_view to_name = tocode.substr(0, first);
    bool suffixes_valid = true;
    x.has_suffix = !suffixes.empty();
    while (!suffixes.empty() && suffixes_valid) {
        const std::string l = lower(suffixes);
        if (l.compare(0, 8, "//ignore") == 0 && (l.size() == 8 || l.compare(8, 2, "//") == 0)) {
            x.discard = true;
            suffixes.remove_prefix(8);
        } else if (l.compare(0, 10, "//translit") == 0 &&
                   (l.size() == 10 || l.compare(10, 2, "//") == 0)) {
            x.transliterate = true;
            suffixes.remove_prefix(10);
        } else {
            suffixes_valid = false;
        }
    }
    x.names_valid = suffixes_valid && valid_name(to_name) && valid_name(fromcode);
    if (!x.names_valid) return x;
    const std::string file = canonical(fromcode) + "%" + canonical(to_name) + ".so";
    for (const std::string& directory : env().directories) {
        if (is_regular_file(directory + "/" + file)) {
            x.module_path = directory + "/" + file;
            break;
        }
    }
    for (const std::string& m : env().modules) x.opens |= m == x.module_path;
    return x;
}

bool is_loaded(const std::string& path) {
#ifdef ICV_FUZZ_WITH_LIBFUZZER
    (void)path;
    return false;  // everything instrumented is held loaded (keep_loaded)
#endif
    void* handle = real_dlopen()(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

// A module found somewhere this model does not know (an installed one) may or may not open.
bool known(const expectation& x) {
    if (x.module_path.empty() || x.opens) return true;
    return x.module_path.compare(0, env().scratch.size(), env().scratch) == 0;
}

}  // namespace

// Every dlopen of the process passes here; while the framework works on the fuzzer's names,
// the path is checked before anything is loaded.
extern "C" void* dlopen(const char* file, int mode) {
    if (watching) {
        check_loaded_path(file);
        loaded.emplace_back(file != nullptr ? file : "");
    }
    return real_dlopen()(file, mode);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    env();
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t end_to = std::min(all.find('\0'), all.size());
    const std::string tocode(all.substr(0, end_to));
    const std::string_view after_to = all.substr(std::min(end_to + 1, all.size()));
    const size_t end_from = std::min(after_to.find('\0'), after_to.size());
    const std::string fromcode(after_to.substr(0, end_from));
    const std::string_view text = after_to.substr(std::min(end_from + 1, after_to.size()));

    const expectation x = model(tocode, fromcode);
    const std::string context = "tocode \"" + tocode + "\" fromcode \"" + fromcode + "\"";

    loaded.clear();
    watching = true;
    errno = 0;
    icv_t cd = icv_open(tocode.c_str(), fromcode.c_str());
    const int open_errno = errno;
    watching = false;
    const bool opened = cd != reinterpret_cast<icv_t>(-1);
    if (known(x))
        FUZZ_CHECK(opened == x.opens, "%s: %s, expected %s (module %s)", context.c_str(),
                   opened ? "opened" : "refused", x.opens ? "to open" : "refusal",
                   x.module_path.empty() ? "none" : x.module_path.c_str());
    if (!x.names_valid)
        FUZZ_CHECK(loaded.empty(), "%s: refused names, yet %zu files loaded", context.c_str(),
                   loaded.size());
    if (!opened) {
        FUZZ_CHECK(open_errno == EINVAL, "%s: refused with errno %d", context.c_str(), open_errno);
    } else {
        int flags = -1;
        FUZZ_CHECK(icv_ctl(cd, ICV_GET_BEHAVIOR, &flags) == 0, "%s: no behaviour", context.c_str());
        FUZZ_CHECK(((flags & (ICV_ILLEGAL_DISCARD | ICV_NON_ID_DISCARD)) != 0) == x.discard &&
                       ((flags & ICV_NON_ID_TRANSLITERATE) != 0) == x.transliterate,
                   "%s: behaviour %04X", context.c_str(), flags);
        std::string in(text);
        std::vector<char> out(256 * in.size() + 64);
        char* ip = in.data();
        size_t in_left = in.size();
        char* op = out.data();
        size_t out_left = out.size();
        const size_t r = icv(cd, &ip, &in_left, &op, &out_left);
        FUZZ_CHECK(r != failed || errno == EILSEQ || errno == EINVAL, "%s: errno %d",
                   context.c_str(), errno);
        FUZZ_CHECK(icv(cd, nullptr, nullptr, &op, &out_left) == 0, "%s: end of stream failed",
                   context.c_str());
        FUZZ_CHECK(icv_close(cd) == 0, "%s: close failed", context.c_str());
        icv_release_modules();
        for (const std::string& file : loaded)
            FUZZ_CHECK(!is_loaded(file), "%s: %s still loaded after the last close",
                       context.c_str(), file.c_str());
    }

    // The one-shot conversion takes the same names without suffixes.
    std::vector<char> dst(256 * text.size() + 64);
    size_t src_left = text.size();
    size_t dst_left = dst.size();
    loaded.clear();
    watching = true;
    errno = 0;
    const size_t r = icv_str(tocode.c_str(), fromcode.c_str(), text.data(), &src_left, dst.data(),
                             &dst_left, 0);
    const int str_errno = errno;
    watching = false;
    icv_release_modules();
    if (known(x) && (!x.opens || x.has_suffix))
        FUZZ_CHECK(r == failed && str_errno == EINVAL && src_left == text.size() &&
                       dst_left == dst.size(),
                   "%s: one-shot conversion of a pair that does not open: %zd errno %d",
                   context.c_str(), static_cast<ssize_t>(r), str_errno);
    if (x.opens && !x.has_suffix)
        FUZZ_CHECK(r != failed || str_errno == EILSEQ || str_errno == EINVAL,
                   "%s: one-shot conversion failed with errno %d", context.c_str(), str_errno);
    if (!x.names_valid || x.has_suffix)
        FUZZ_CHECK(loaded.empty(), "%s: one-shot with refused names loaded %zu files",
                   context.c_str(), loaded.size());
    for (const std::string& file : loaded)
        FUZZ_CHECK(!is_loaded(file), "%s: %s still loaded after a one-shot conversion",
                   context.c_str(), file.c_str());
    return 0;
}

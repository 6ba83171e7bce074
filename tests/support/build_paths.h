// SPDX-License-Identifier: LGPL-2.1-or-later
// Where the tests and the fuzzers find what the build made for them, below ICV_BUILD_DIR: the
// build's own modules, the variants of them (cmake/IcvModule.cmake, icv_add_module_variant),
// the transliteration library and the libraries made for the tests.
#ifndef ICV_TESTS_SUPPORT_BUILD_PATHS_H
#define ICV_TESTS_SUPPORT_BUILD_PATHS_H

#include <string>
#include <string_view>

namespace icv_test {

inline std::string build_path(std::string_view below) {
    return std::string(ICV_BUILD_DIR "/") + std::string(below);
}

inline std::string module_file(std::string_view from, std::string_view to) {
    return std::string(from) + "%" + std::string(to) + ".so";
}

// The module of the build: build/modules/FROM%TO.so.
inline std::string module_path(std::string_view from, std::string_view to) {
    return build_path("modules/" + module_file(from, to));
}

// The directory of a variant, which ICV_MODULE_PATH may name, and a module in it.
inline std::string variant_directory(std::string_view variant) {
    return build_path("variants/" + std::string(variant));
}

inline std::string variant_path(std::string_view variant, std::string_view from,
                                std::string_view to) {
    return variant_directory(variant) + "/" + module_file(from, to);
}

// The variant every pair has: built against this build's transliteration library, with
// kernel selection.
inline constexpr std::string_view with_translit = "with_translit";

// This build's transliteration library.
inline std::string translit_library_path() { return build_path("lib/glimvar.so.1"); }

// A library made for the tests (tests/fixtures): build/tests/lib/<name>.so.
inline std::string test_library_path(std::string_view name) {
    return build_path("tests/lib/" + std::string(name) + ".so");
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_BUILD_PATHS_H

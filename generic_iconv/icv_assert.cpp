// SPDX-License-Identifier: LGPL-2.1-or-later
#include "generic_iconv/icv_assert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace icv {
namespace {

// "/src/generic_iconv/generic_iconv.cpp" -> "generic_iconv/generic_iconv"
void source_path(const char* file, const char** start, int* length) {
    const char* end = file + std::strlen(file);
    const char* base = end;
    int slashes = 0;
    // Stops just behind the second slash from the end; with fewer slashes, base runs back to file.
    while (base > file && slashes < 2) {
        if (base[-1] == '/' && ++slashes == 2) break;
        --base;
    }
    const char* dot = std::strrchr(base, '.');
    *start = base;
    *length = static_cast<int>((dot != nullptr ? dot : end) - base);
}

}  // namespace

void assertion_failed(const char* expression, const char* file, int line,
                      const char* function) noexcept {
    const char* path = nullptr;
    int path_length = 0;
    source_path(file, &path, &path_length);
    // path points into file uncopied, so only the precision cuts off the extension.
    std::fprintf(stderr, "%.*s:%d: %s: Assertion `%s' failed.\n", path_length, path, line,
                 function, expression);
    // abort need not flush streams, so a buffered report could be lost.
    std::fflush(stderr);
    std::abort();
}

}  // namespace icv

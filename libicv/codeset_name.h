// SPDX-License-Identifier: LGPL-2.1-or-later
// Codeset names as they come from outside (a mail header, a file's declared charset): checked,
// mapped to the canonical name that module file names use, and split from their "//" suffixes.
//
// Only letters, digits and "-_.:" pass, so no name can spell a path: a module file name built
// from two accepted names always stays inside its directory.
#ifndef ICV_LIBICV_CODESET_NAME_H
#define ICV_LIBICV_CODESET_NAME_H

#include "exported_api.h"

namespace libicv {

// A canonical codeset name; text is NUL-terminated.
struct codeset_name {
    char text[ICV_MAX_CODESET_NAME + 1];
};

// A target name with the behaviour its suffixes ask for.
struct target_codeset {
    codeset_name name;
    bool discard;        // "//IGNORE"
    bool transliterate;  // "//TRANSLIT"
};

// Checks `given` and stores its canonical name. Refuses, with errno EINVAL, a null or empty
// name, one longer than ICV_MAX_CODESET_NAME, or one with any other character (a "//" suffix
// included).
bool parse_codeset_name(const char* given, codeset_name* out);

// As parse_codeset_name, but accepts the suffixes "//IGNORE" and "//TRANSLIT" (any case, any
// order) after the name; anything else after "//" is refused.
bool parse_target_codeset(const char* given, target_codeset* out);

}  // namespace libicv

#endif  // ICV_LIBICV_CODESET_NAME_H

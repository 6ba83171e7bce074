// SPDX-License-Identifier: LGPL-2.1-or-later
// icv_canonical_name, icv_code_unit, icv_output_bound and icv_list_names: the registry of
// encodings (encodings/registry.h) as the public API shows it.
#include <cerrno>
#include <cstring>

#include "codeset_name.h"
#include "encodings/registry.h"
#include "exported_api.h"

namespace {

// Null for a well-formed name the registry does not know; the callers choose their own fallback.
const icv_registry::encoding_entry* registered(const libicv::codeset_name& name) {
    return icv_registry::find_encoding(name.text);
}

}  // namespace

int icv_canonical_name(const char* name, char* canonical, size_t size) {
    libicv::codeset_name parsed;
    if (!libicv::parse_codeset_name(name, &parsed)) return -1;
    const size_t length = std::strlen(parsed.text);
    // length leaves out the NUL, so an equal size is already too small: "UCS-2LE" has 7 characters
    // and needs 8 bytes. A null buffer also ends in ERANGE.
    if (canonical == nullptr || length >= size) {
        errno = ERANGE;
        return -1;
    }
    std::memcpy(canonical, parsed.text, length + 1);
    return 0;
}

size_t icv_code_unit(const char* name) {
    libicv::codeset_name parsed;
    // The parser has set errno; 0 can stand for failure because an unknown name gives 1.
    if (!libicv::parse_codeset_name(name, &parsed)) return 0;
    const icv_registry::encoding_entry* entry = registered(parsed);
    return entry != nullptr ? entry->code_unit : 1;
}

size_t icv_output_bound(const char* tocode, const char* fromcode) {
    libicv::target_codeset target;
    libicv::codeset_name source;
    // Suffixes must be valid, but only target.name enters the bound: the two flags do not change
    // it.
    if (!libicv::parse_target_codeset(tocode, &target) ||
        !libicv::parse_codeset_name(fromcode, &source))
        return 0;
    const icv_registry::encoding_entry* from = registered(source);
    const icv_registry::encoding_entry* to = registered(target.name);
    // One unknown side is enough to fall back to the largest bound.
    if (from == nullptr || to == nullptr)
        return icv_registry::largest_output_bytes_per_input_byte();
    return icv_registry::output_bytes_per_input_byte(*from, *to);
}

int icv_list_names(void (*fn)(const char* canonical, const char* const* aliases, void* context),
                   void* context) {
    if (fn == nullptr) {
        errno = EINVAL;
        return -1;
    }
    int count = 0;
    for (const icv_registry::encoding_entry& entry : icv_registry::encodings) {
        // The registry's names are string literals: the canonical one ends at a NUL too.
        const char* aliases[icv_registry::max_aliases + 1] = {};
        // Filled slots are packed to the front, since a null in between would end the list early
        // for the callback. The extra, zeroed element keeps a null at the end even with
        // max_aliases names.
        size_t used = 0;
        for (const char* alias : entry.aliases)
            if (alias != nullptr) aliases[used++] = alias;
        // The array lives on this loop's stack, so fn may use it only during the call.
        fn(entry.canonical.data(), aliases, context);
        ++count;
    }
    return count;
}

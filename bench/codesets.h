// SPDX-License-Identifier: LGPL-2.1-or-later
// The codesets of the registry (encodings/codecs.def) and the pairs the build made modules for
// (<build>/registry/pairs.def), as the bench names them, with the C library's name for each.
// The every-pair cases are made from these lists, so that a codec added to the registry is
// timed with every other without a line here.
#ifndef ICV_BENCH_CODESETS_H
#define ICV_BENCH_CODESETS_H

#include <string>
#include <vector>

#include "bench/converters.h"

namespace bench {

// Every pair of the build by canonical names, in the order of pairs.def.
const std::vector<encoding_pair>& registry_pairs();

// The canonical name of a name the registry knows; any other name as it is.
std::string canonical_codeset(const std::string& name);

// Whether the two names are of one codeset.
bool same_codeset(const std::string& a, const std::string& b);

// The name the C library's iconv is given for the codeset: the registry's name for it, or the
// name itself when the registry does not know it; empty when the registry says the C library
// has no converter of the same bytes (its UCS-2 is the machine's byte order without a mark).
std::string libc_name(const std::string& codeset);

// ICU's name for the codeset, likewise; empty when ICU has none.
std::string icu_name(const std::string& codeset);

// The C library's converter that reads back and writes the bench's texts in the codeset: its
// own, and for UCS-2 (a mark, then UTF-16 without surrogate pairs) its UTF-16, which writes and
// reads the same bytes for text without surrogates, as the bench's texts are.
std::string reference_name(const std::string& codeset);

}  // namespace bench

#endif  // ICV_BENCH_CODESETS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// ICU behind the bench's session interface (bench/sessions.h). ICU's Unicode side is UTF-16 in
// memory, which for the bench's text (no surrogates, a little-endian machine) is UCS-2LE: a pair
// from or to UCS-2LE is one ICU converter fed or filled with that buffer as it is; a pair of two
// other encodings is ICU's two converters with a pivot buffer between them (ucnv_convertEx).
#ifndef ICV_BENCH_ICU_SESSIONS_H
#define ICV_BENCH_ICU_SESSIONS_H

#include <memory>
#include <string>

#include "bench/converters.h"
#include "bench/sessions.h"

namespace bench {

// A kept session writes "?" for a character the target lacks, as the other converters do,
// rather than ICU's own substitute (0x1A); the one-shot call, a converter opened for one
// string, keeps ICU's own. Null with `error` set when ICU knows no such converter.
std::unique_ptr<endpoint> make_icu_endpoint(const encoding_pair& pair, std::string* error);

}  // namespace bench

#endif  // ICV_BENCH_ICU_SESSIONS_H

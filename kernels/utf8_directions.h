// SPDX-License-Identifier: LGPL-2.1-or-later
// Two more directions of a kernel, for the UTF-8 pairs (modules/utf8_iso2022kr_runs.h,
// modules/iso2022kr_utf8_runs.h): UTF-8 to ISO-2022-KR and ISO-2022-KR to UTF-8 in one pass
// over the input, without handing UCS-2 from one function to another. A kernel has them where
// they beat what the modules do with its other parts (its UTF-8 reader and encode, its decode
// and a table of UTF-8); the others have none.
//
// Each keeps the contract of the kernel's own directions (kernels/kernel.h): it converts the
// longest beginning of its input that takes no decision of the per-character loop, exactly as
// that loop would, reads no input past `len` and writes no output past `room`, nor bytes beyond
// what it reports written.
#ifndef ICV_KERNELS_UTF8_DIRECTIONS_H
#define ICV_KERNELS_UTF8_DIRECTIONS_H

#include <cstddef>

#include "kernels/kernel.h"

namespace icv::kernels {

// UTF-8 to ISO-2022-KR: whole well-formed sequences of one to three bytes (U+FEFF included, which
// ends the run as its unit does) whose characters the UCS-2LE pair's encode takes, as it writes
// them.
struct utf8_encode_job {
    const unsigned char* in;
    size_t len;
    unsigned char* out;
    size_t room;
    unsigned shifted_out;  // the writer's shift state: 1 after a double-byte character
    unsigned designated;   // 0: a double-byte character ends the run (the loop writes it)
    bool question_marks;   // a character the codec lacks becomes "?"; else it ends the run
};

struct utf8_encode_result {
    size_t consumed;              // bytes of input, whole sequences
    size_t written;               // bytes of output
    unsigned shifted_out;         // the shift state after them
    unsigned shifted_out_before;  // the shift state before the last character
    size_t replaced_bytes;        // of the input consumed, the bytes written as "?"
};

using utf8_encoder = utf8_encode_result (*)(const utf8_encode_job&);

// ISO-2022-KR to UTF-8: the job and result of the kernel's decode (kernels/kernel.h), the output
// the UTF-8 of the characters, as the UTF-8 writer writes them.
using utf8_decoder = decode_result (*)(const decode_job&);

struct utf8_directions {
    utf8_encoder encode;  // null: the kernel has none
    utf8_decoder decode;
};

// The UTF-8 directions of `k` (kernels/utf8_readers.cpp).
utf8_directions utf8_directions_of(const kernel& k);

utf8_encode_result avx512_utf8_encode(const utf8_encode_job& job);
decode_result avx512_utf8_decode(const decode_job& job);

}  // namespace icv::kernels

#endif  // ICV_KERNELS_UTF8_DIRECTIONS_H

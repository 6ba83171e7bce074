// SPDX-License-Identifier: LGPL-2.1-or-later
// The first half of UTF-8 to ISO-2022-KR in bulk: UTF-8 read into UCS-2 code units, which the
// kernel's encode then writes as ISO-2022-KR (modules/utf8_iso2022kr_runs.h). A kernel has a
// UTF-8 reader where reading a block first and encoding it after beats the module's own loop,
// which reads and writes one character at a time in one pass: the AVX2 kernel, whose reader
// takes 32 bytes at once, and the NEON kernel, sixteen at once. It is put in use with its
// kernel (select() chooses both). The AVX-512 kernel converts UTF-8 to ISO-2022-KR in one pass
// of its own (kernels/utf8_directions.h); its reader, 64 bytes at once, is the one that pass
// reads with, and serves the pairs from UTF-8 to the double-byte codecs
// (modules/utf8_double_byte_runs.h). The other kernels have none, and the modules' loops do
// the UTF-8 there.
//
// A reader takes whole well-formed sequences of one to three bytes, each as the code unit of
// its code point, and stops before anything else: a four-byte sequence, an ill-formed one
// (overlong forms and surrogates included) or one that the end of `len` cuts off. NUL, U+FEFF
// and the noncharacters are read as their units: the encoder stops at them as at every unit
// its run does not take. No reader reads past `len`.
#ifndef ICV_KERNELS_UTF8_READER_H
#define ICV_KERNELS_UTF8_READER_H

#include <cstddef>

#include "kernels/kernel.h"

namespace icv::kernels {

struct utf8_job {
    const unsigned char* in;
    size_t len;
    unsigned char* units;  // UCS-2LE, room for `len` units; past those it reports, scratch
};

struct utf8_result {
    size_t consumed;  // bytes, whole sequences
    size_t units;
};

using utf8_reader = utf8_result (*)(const utf8_job&);

utf8_result read_utf8_avx2(const utf8_job& job);
utf8_result read_utf8_neon(const utf8_job& job);
utf8_result read_utf8_avx512(const utf8_job& job);

// The UTF-8 reader of `k`, or null when it has none.
utf8_reader utf8_reader_of(const kernel& k);

// How many bytes the first `units` sequences at `in` take: what a reader read as those units.
inline size_t utf8_bytes_of_units(const unsigned char* in, size_t units) {
    const unsigned char* p = in;
    for (size_t i = 0; i < units; ++i) p += *p < 0x80 ? 1 : *p < 0xE0 ? 2 : 3;
    return static_cast<size_t>(p - in);
}

}  // namespace icv::kernels

#endif  // ICV_KERNELS_UTF8_READER_H

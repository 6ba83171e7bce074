// The first half of UTF-8 to ISO-2022-KR in bulk: UTF-8 read into UCS-2 code units, which the
// kernel's encode then writes as ISO-2022-KR (modules/utf8_iso2022kr_runs.h). One reader per
// kernel, built for the same instruction set and put in use with it (select() chooses both).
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
    unsigned char* units;  // UCS-2LE, room for `len` units
};

struct utf8_result {
    size_t consumed;  // bytes, whole sequences
    size_t units;
};

using utf8_reader = utf8_result (*)(const utf8_job&);

utf8_result read_utf8_scalar(const utf8_job& job);
utf8_result read_utf8_sse2(const utf8_job& job);
utf8_result read_utf8_avx2(const utf8_job& job);
utf8_result read_utf8_avx512(const utf8_job& job);

// The reader of the same instruction set as `k`.
utf8_reader utf8_reader_of(const kernel& k);

}  // namespace icv::kernels

#endif  // ICV_KERNELS_UTF8_READER_H

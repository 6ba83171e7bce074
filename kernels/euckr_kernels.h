// SPDX-License-Identifier: LGPL-2.1-or-later
// The run kernels' directions between EUC-KR (and CP949) and ISO-2022-KR, for the run converters
// of those pairs (modules/euckr_iso2022kr_runs.h, modules/iso2022kr_kernel_runs.h). They keep
// the contract of kernels/kernel.h. Each kernel has its pair of them, found through the kernel
// (euckr_directions_of), so that only the modules of these pairs link them, as the UTF-8
// readers: the scalar kernel's (kernels/euckr_steps.h), and the AVX-512 kernel's own
// (kernels/avx512_euckr.cpp); the others take the scalar ones.
#ifndef ICV_KERNELS_EUCKR_KERNELS_H
#define ICV_KERNELS_EUCKR_KERNELS_H

#include <cstddef>

#include "kernels/kernel.h"

namespace icv::kernels {

// EUC-KR or CP949 to ISO-2022-KR: ASCII but NUL, and KS X 1001 characters once the designator
// is out, with the shift bytes they need; from CP949, under the default policy, "?" for each of
// its extension codes that ISO-2022-KR lacks. The result counts input bytes as its units.
struct euckr_encode_job {
    const unsigned char* in;
    size_t len;
    unsigned char* out;
    size_t room;
    unsigned shifted_out;  // the writer's shift state: 1 after a double-byte character
    unsigned designated;   // 0: a double-byte character ends the run (the loop writes it)
    bool question_marks;   // a character the codec lacks becomes "?"; else it ends the run
    bool cp949;            // the input is CP949: its extension codes are characters
};

struct euckr_directions {
    encode_result (*from_euckr)(const euckr_encode_job&);
    // ISO-2022-KR to EUC-KR, whose bytes CP949 writes too: the pairs whose EUC-KR code is their
    // bytes with the high bits set, every one but five syllables of the user-defined row (which
    // CP949 writes as extension codes). The job's order of code units has no part.
    decode_result (*to_euckr)(const decode_job&);
};

encode_result from_euckr_avx512(const euckr_encode_job& job);
decode_result to_euckr_avx512(const decode_job& job);

// The directions of `k`.
euckr_directions euckr_directions_of(const kernel& k);

}  // namespace icv::kernels

#endif  // ICV_KERNELS_EUCKR_KERNELS_H

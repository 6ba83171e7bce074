// SPDX-License-Identifier: LGPL-2.1-or-later
// The common case of ISO-2022-KR to EUC-KR, converted a run at a time by the kernel in use
// (modules/iso2022kr_kernel_runs.h); CP949 writes the same bytes (modules/iso2022kr_cp949_runs.h).
#ifndef ICV_MODULES_ISO2022KR_EUCKR_RUNS_H
#define ICV_MODULES_ISO2022KR_EUCKR_RUNS_H

#include "generic_iconv/generic_iconv.h"
#include "kernels/euckr_kernels.h"
#include "kernels/kernel.h"
#include "modules/iso2022kr_kernel_runs.h"

// EUC-KR and CP949 have no state.
struct euckr_writer {
    static bool ready(const iconv_state*) { return true; }
    static icv::kernels::decode_result convert(const icv::kernels::kernel& k,
                                               const icv::kernels::decode_job& job) {
        return icv::kernels::euckr_directions_of(k).to_euckr(job);
    }
    static void after_characters(iconv_state*) {}
};

struct iso2022kr_euckr_runs : iso2022kr_kernel_runs<euckr_writer> {};

#endif  // ICV_MODULES_ISO2022KR_EUCKR_RUNS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The common case of ISO-2022-KR to CP949, converted a run at a time by the kernel in use: the
// bytes EUC-KR writes (modules/iso2022kr_euckr_runs.h), which CP949 writes for every character
// the kernels take.
#ifndef ICV_MODULES_ISO2022KR_CP949_RUNS_H
#define ICV_MODULES_ISO2022KR_CP949_RUNS_H

#include "modules/iso2022kr_euckr_runs.h"

struct iso2022kr_cp949_runs : iso2022kr_kernel_runs<euckr_writer> {};

#endif  // ICV_MODULES_ISO2022KR_CP949_RUNS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The common case of ISO-2022-KR to UCS-2BE, converted a run at a time by the kernel in use
// (modules/iso2022kr_kernel_runs.h).
#ifndef ICV_MODULES_ISO2022KR_UCS2BE_RUNS_H
#define ICV_MODULES_ISO2022KR_UCS2BE_RUNS_H

#include "modules/iso2022kr_kernel_runs.h"

struct iso2022kr_ucs2be_runs
    : iso2022kr_kernel_runs<ucs2_writer<icv::kernels::unit_order::big>> {};

#endif  // ICV_MODULES_ISO2022KR_UCS2BE_RUNS_H

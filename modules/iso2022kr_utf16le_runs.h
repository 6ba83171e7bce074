// SPDX-License-Identifier: LGPL-2.1-or-later
// The common case of ISO-2022-KR to UTF-16LE, converted a run at a time by the kernel in use
// (modules/iso2022kr_kernel_runs.h).
#ifndef ICV_MODULES_ISO2022KR_UTF16LE_RUNS_H
#define ICV_MODULES_ISO2022KR_UTF16LE_RUNS_H

#include "modules/iso2022kr_kernel_runs.h"

struct iso2022kr_utf16le_runs
    : iso2022kr_kernel_runs<utf16_writer<icv::kernels::unit_order::little>> {};

#endif  // ICV_MODULES_ISO2022KR_UTF16LE_RUNS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The common case of UTF-16LE to ISO-2022-KR, converted a run at a time by the kernel in use
// (modules/code_units_iso2022kr_runs.h).
#ifndef ICV_MODULES_UTF16LE_ISO2022KR_RUNS_H
#define ICV_MODULES_UTF16LE_ISO2022KR_RUNS_H

#include "modules/code_units_iso2022kr_runs.h"

struct utf16le_iso2022kr_runs
    : code_units_iso2022kr_runs<utf16_reader<icv::kernels::unit_order::little>> {};

#endif  // ICV_MODULES_UTF16LE_ISO2022KR_RUNS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The common case of CP949 to ISO-2022-KR, converted a run at a time by the kernel in use
// (modules/euckr_iso2022kr_runs.h).
#ifndef ICV_MODULES_CP949_ISO2022KR_RUNS_H
#define ICV_MODULES_CP949_ISO2022KR_RUNS_H

#include "modules/euckr_iso2022kr_runs.h"

struct cp949_iso2022kr_runs : double_byte_iso2022kr_runs<true> {};

#endif  // ICV_MODULES_CP949_ISO2022KR_RUNS_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// UTF-8 to EUC-KR a run at a time, written from EUC-KR's direct table
// (modules/utf8_double_byte_runs.h).
#ifndef ICV_MODULES_UTF8_EUCKR_RUNS_H
#define ICV_MODULES_UTF8_EUCKR_RUNS_H

#include "encodings/EUC-KR.h"
#include "modules/utf8_double_byte_runs.h"

struct utf8_euckr_runs : utf8_double_byte_runs<euckr_tables> {};

#endif  // ICV_MODULES_UTF8_EUCKR_RUNS_H

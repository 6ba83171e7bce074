// SPDX-License-Identifier: LGPL-2.1-or-later
// UTF-8 to CP949 a run at a time, written from CP949's direct table
// (modules/utf8_double_byte_runs.h).
#ifndef ICV_MODULES_UTF8_CP949_RUNS_H
#define ICV_MODULES_UTF8_CP949_RUNS_H

#include "encodings/CP949.h"
#include "modules/utf8_double_byte_runs.h"

struct utf8_cp949_runs : utf8_double_byte_runs<cp949_tables_of_blocks> {};

#endif  // ICV_MODULES_UTF8_CP949_RUNS_H

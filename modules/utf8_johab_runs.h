// SPDX-License-Identifier: LGPL-2.1-or-later
// UTF-8 to JOHAB a run at a time, written from JOHAB's direct table
// (modules/utf8_double_byte_runs.h).
#ifndef ICV_MODULES_UTF8_JOHAB_RUNS_H
#define ICV_MODULES_UTF8_JOHAB_RUNS_H

#include "encodings/JOHAB.h"
#include "modules/utf8_double_byte_runs.h"

struct utf8_johab_runs : utf8_double_byte_runs<johab_tables> {};

#endif  // ICV_MODULES_UTF8_JOHAB_RUNS_H

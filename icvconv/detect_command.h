// SPDX-License-Identifier: LGPL-2.1-or-later
// icvconv --detect: one line per input on standard output, "FILE: CODESET" or
// "FILE: CODESET (confidence N%)", from its first 64 KiB (all of it with --whole).
#ifndef ICV_ICVCONV_DETECT_COMMAND_H
#define ICV_ICVCONV_DETECT_COMMAND_H

#include "command_line.h"

namespace icvconv {

// An input that cannot be read is reported and the others still get their line; the exit
// status is then 1, as it is when some input is no text ("FILE: unknown").
int run_detection(const options& opts);

}  // namespace icvconv

#endif  // ICV_ICVCONV_DETECT_COMMAND_H

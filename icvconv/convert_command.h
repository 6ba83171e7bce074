// SPDX-License-Identifier: LGPL-2.1-or-later
// icvconv -f FROM -t TO [-o OUTFILE] [FILE...]: the conversion run, from opening the conversion
// to the exit status.
#ifndef ICV_ICVCONV_CONVERT_COMMAND_H
#define ICV_ICVCONV_CONVERT_COMMAND_H

#include "command_line.h"

namespace icvconv {

// Returns the exit status; every problem has been reported on standard error.
int run_conversion(const options& opts);

}  // namespace icvconv

#endif  // ICV_ICVCONV_CONVERT_COMMAND_H

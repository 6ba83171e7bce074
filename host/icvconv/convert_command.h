// icvconv -f FROM -t TO [-o OUTFILE] [FILE...]: the conversion run, from opening the conversion
// to the exit status.
#ifndef ICV_HOST_ICVCONV_CONVERT_COMMAND_H
#define ICV_HOST_ICVCONV_CONVERT_COMMAND_H

#include "command_line.h"

namespace icvconv {

// Returns the exit status; every problem has been reported on standard error.
int run_conversion(const options& opts);

}  // namespace icvconv

#endif  // ICV_HOST_ICVCONV_CONVERT_COMMAND_H

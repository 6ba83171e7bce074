// SPDX-License-Identifier: LGPL-2.1-or-later
// icvconv -f auto: detects the codeset of the inputs, then converts from it as -f would.
#ifndef ICV_ICVCONV_AUTO_SOURCE_H
#define ICV_ICVCONV_AUTO_SOURCE_H

#include <string_view>

#include "command_line.h"

namespace icvconv {

// The source "auto", in any case.
bool is_auto_source(std::string_view from_code);

// Each input is detected from its first 64 KiB (all of it with --whole) and then converted from
// its start; the source is the codeset that reads every input as detected (detected_source.h),
// which --verbose names. Standard input that cannot be rewound is read again through a pipe
// (input_replay.h); a named input that cannot be read twice is refused.
int run_auto_conversion(options opts);

}  // namespace icvconv

#endif  // ICV_ICVCONV_AUTO_SOURCE_H

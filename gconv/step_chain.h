// SPDX-License-Identifier: LGPL-2.1-or-later
// A step's place in glibc's chain: a step that is not the last converts into its own buffer
// and calls the next step with what it wrote; the end of the stream is passed along.
#ifndef ICV_GCONV_STEP_CHAIN_H
#define ICV_GCONV_STEP_CHAIN_H

#include <gconv.h>

#include <cstddef>

#include "gconv/conversion.h"

namespace icv_gconv {

// A step that is not the last: convert into the step's buffer and let the next step take it.
// When the next step stops short, *in stands exactly after the characters it took.
int convert_through_next(call& c, __gconv_step* step, __gconv_step_data* data,
                         const unsigned char** in, const unsigned char* inend,
                         size_t* irreversible, int consume_incomplete);

// The end of the stream: the shift back (do_flush 1) or only the reset (do_flush 2), then the
// same for the steps after this one.
int flush(__gconv_step* step, __gconv_step_data* data, size_t* irreversible, int do_flush,
          int consume_incomplete);

}  // namespace icv_gconv

#endif  // ICV_GCONV_STEP_CHAIN_H

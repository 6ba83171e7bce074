// SPDX-License-Identifier: LGPL-2.1-or-later
// The conversion function of the step after ours in glibc's chain. glibc keeps the function
// pointers of steps loaded from files mangled, so a step that is not the last must find the
// next step's function on its own before it can call it.
#ifndef ICV_GCONV_NEXT_STEP_H
#define ICV_GCONV_NEXT_STEP_H

#include <gconv.h>

namespace icv_gconv {

// The conversion function of the step after `step`; null when there is none to be trusted.
__gconv_fct next_function(const __gconv_step* step);

}  // namespace icv_gconv

#endif  // ICV_GCONV_NEXT_STEP_H

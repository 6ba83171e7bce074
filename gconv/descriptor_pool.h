// SPDX-License-Identifier: LGPL-2.1-or-later
// The engine descriptors lent to calls. glibc runs gconv_init and gconv_end at every
// iconv_open and iconv_close of a program that opens a descriptor per string, so the
// descriptors cannot belong to a step: one pool serves the whole process.
#ifndef ICV_GCONV_DESCRIPTOR_POOL_H
#define ICV_GCONV_DESCRIPTOR_POOL_H

#include "generic_iconv/generic_iconv.h"

namespace icv_gconv {

struct pooled_descriptor {
    iconv_state* st;
    pooled_descriptor* next;
};

// An idle descriptor, or a new one; null when none can be opened. The descriptor holds the
// state of whichever stream it served last: install the caller's before converting.
pooled_descriptor* borrow();

// Returns a descriptor to the pool, for any stream's next call.
void give_back(pooled_descriptor* d);

}  // namespace icv_gconv

#endif  // ICV_GCONV_DESCRIPTOR_POOL_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The public API with default visibility: the library is compiled with hidden visibility, and
// only the declarations of icv.h, seen through this header, are exported.
#ifndef ICV_LIBICV_EXPORTED_API_H
#define ICV_LIBICV_EXPORTED_API_H

#pragma GCC visibility push(default)
#include "icv.h"
#pragma GCC visibility pop

#endif  // ICV_LIBICV_EXPORTED_API_H

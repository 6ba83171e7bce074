// SPDX-License-Identifier: LGPL-2.1-or-later
// The two sides of a bridge step: glibc's INTERNAL characters (UCS-4 in host byte order) on
// one, our module's UCS-2LE code units on the other, and which way the step converts. The
// bridge is built once with each module source; the module's descriptors say which it is.
#ifndef ICV_GCONV_STEP_SIDES_H
#define ICV_GCONV_STEP_SIDES_H

#include <cstddef>

#include "encodings/ISO2022-KR.h"
#include "generic_iconv/iconv_common_impl.h"

namespace icv_gconv {

constexpr size_t internal_width = 4;  // bytes of one INTERNAL character
constexpr size_t unit_width = 2;      // bytes of one UCS-2 code unit

// True in the step INTERNAL -> ICV-ISO-2022-KR//, false in the step back.
inline bool writes_iso2022kr() { return icv::this_module.to == &iso2022kr_desc; }

}  // namespace icv_gconv

#endif  // ICV_GCONV_STEP_SIDES_H

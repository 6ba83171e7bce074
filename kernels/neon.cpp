// SPDX-License-Identifier: LGPL-2.1-or-later
// The NEON kernel (Advanced SIMD of 64-bit ARM): blocks of eight code units from UCS-2LE to
// ISO-2022-KR (kernels/neon_encode.cpp) and 64-byte blocks back (kernels/neon_decode.cpp),
// plain ASCII in whole vectors either way, over what kernels/neon_target.h gives
// both; and a UTF-8 reader (kernels/neon_utf8.cpp). Where the build has no NEON code it is the
// scalar kernel under another name.
#include "kernels/cpu_features.h"
#include "kernels/kernel.h"
#include "kernels/neon_target.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

// AT_HWCAP bit 1 (HWCAP_ASIMD).
bool runs_on(const cpu_features& cpu) { return cpu.hwcap_bit(1); }

}  // namespace

#if defined(ICV_NEON_KERNEL)
const kernel neon_kernel = {"neon", runs_on, neon_encode, neon_decode};
#else
const kernel neon_kernel = {"neon", runs_on, encode_scalar, decode_scalar};
#endif

}  // namespace icv::kernels

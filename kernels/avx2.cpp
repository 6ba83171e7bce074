// The AVX2 kernel: blocks of 16 code units (kernels/avx2_encode.cpp, UCS-2LE to ISO-2022-KR) and
// of 64 bytes (kernels/avx2_decode.cpp, back), classified by compares and movemasks, laid out
// by byte shuffles looked up by their masks, with the characters looked up by ordinary loads
// (no gathers). Without SIMD (ICV_NO_SIMD) it is the scalar kernel under another name, which no
// CPU runs.
#include "kernels/avx2_target.h"
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
const kernel avx2_kernel = {"avx2", avx2_encode, avx2_decode};
#else
const kernel avx2_kernel = {"avx2", encode_scalar, decode_scalar};
#endif

}  // namespace icv::kernels

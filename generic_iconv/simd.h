// Whether the fast paths use SIMD instructions: where the target has SSE2, unless the build
// turns them off (cmake -DICV_SIMD=OFF defines ICV_NO_SIMD), so that the scalar branches that
// ship to targets without SSE2 are built and tested too.
#ifndef ICV_GENERIC_ICONV_SIMD_H
#define ICV_GENERIC_ICONV_SIMD_H

#if defined(__SSE2__) && !defined(ICV_NO_SIMD)
#define ICV_USE_SSE2 1
#include <emmintrin.h>
#else
#define ICV_USE_SSE2 0
#endif

#endif  // ICV_GENERIC_ICONV_SIMD_H

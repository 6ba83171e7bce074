// SPDX-License-Identifier: LGPL-2.1-or-later
// What a module asks of the codec library, libicv-codecs.so.0: the one shared object that holds
// what every module shares, the codecs with their tables, the run kernels and their dispatch,
// and the conversion of every pair. A module (modules/pair_module.cpp.in) is its entry points,
// its transliteration library and copies of its two descriptors; the rest it reaches through
// these functions, the library's whole interface (modules/codec_library.map). The library is
// private to the modules: it is installed beside their directory and found through their
// RUNPATH, and no program links it but the tests.
#ifndef ICV_MODULES_CODEC_LIBRARY_H
#define ICV_MODULES_CODEC_LIBRARY_H

#include <cstddef>

#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/iconv_common_impl.h"

extern "C" {

// A pair of codecs as the library converts it: the library's descriptors of the two codecs,
// and the conversion of the pair, instantiated for it at compile time when it has a fast path
// of its own (modules/<from>_<to>_runs.h), the block path over any two codecs otherwise.
struct icv_codec_pair {
    const encoding_desc* from;
    const encoding_desc* to;
    icv::conversion_function convert;
};

// The pair of two codecs of the registry, by canonical name; null when either is none.
const icv_codec_pair* icv_codecs_pair(const char* from, const char* to);

// The per-character engine over the descriptors the state holds, whatever they are: the
// modules' _generic_iconv.
size_t icv_codecs_convert_any(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                              char** outbuf, size_t* outbytesleft);

// The run kernels (kernels/kernel.h), for the copies of the modules with kernel selection,
// whose _icv_select_kernel and _icv_kernels answer with these: the kernel in use is the
// library's, so one chosen through any module is in use for every module of the process.
int icv_codecs_select_kernel(const char* name, const char** in_use);
const char* const* icv_codecs_kernels(void);

}  // extern "C"

#endif  // ICV_MODULES_CODEC_LIBRARY_H

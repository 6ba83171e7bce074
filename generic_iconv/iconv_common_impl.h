// SPDX-License-Identifier: LGPL-2.1-or-later
// The entry points through which an iconv framework drives a module (their types and names are
// those of module_interface/icv_module.h, checked in iconv_common_impl.cpp). Each module
// source defines _icv_open, which names its codec pair; everything else is module-independent.
#ifndef ICV_GENERIC_ICONV_ICONV_COMMON_IMPL_H
#define ICV_GENERIC_ICONV_ICONV_COMMON_IMPL_H

#include <cstddef>

#include "generic_iconv/generic_iconv.h"
#include "module_interface/icv_module.h"

extern "C" {

// Creates a descriptor; (void*)-1 with errno ENOMEM on failure. Defined by the module source.
void* _icv_open(void);
// _icv_open, then the whole flags word is set to `attr`. The second argument is never read.
void* _icv_open_attr(int attr, void* reserved);
// Converts, or with a null input ends the stream: the engine's call, unchanged.
size_t _icv_iconv(void* cd, const char** inbuf, size_t* inbytesleft, char** outbuf,
                  size_t* outbytesleft);
// Releases a descriptor; a null one only sets errno to EBADF.
void _icv_close(void* cd);

// Reads or changes the descriptor's flags, or begins a new input (requests below); 0, or -1
// with errno ENOTSUP for an unknown request. A null cd gives EBADF and a null arg EINVAL, with
// nothing touched.
int _icv_iconvctl(void* cd, int request, int* arg);

// Converts one whole string with a descriptor of its own: open with the attribute bits of
// `attr` (STR_IGNORE_NULL, STR_REPLACE_INVALID), convert, flush, close. `src` and `dst` are not
// changed; *srclen and *dstlen tell how far it got.
size_t _icv_iconvstr(const char* src, size_t* srclen, char* dst, size_t* dstlen, int attr);

}  // extern "C"

// Control requests of _icv_iconvctl, as the module interface defines them.
inline constexpr int CTL_GET_BEHAVIOR = ICV_MODULE_CTL_GET_BEHAVIOR;
inline constexpr int CTL_GET_DISCARD = ICV_MODULE_CTL_GET_DISCARD;
inline constexpr int CTL_GET_TRANSLITERATE = ICV_MODULE_CTL_GET_TRANSLITERATE;
inline constexpr int CTL_SET_BEHAVIOR = ICV_MODULE_CTL_SET_BEHAVIOR;
inline constexpr int CTL_SET_DISCARD = ICV_MODULE_CTL_SET_DISCARD;
inline constexpr int CTL_SET_TRANSLITERATE = ICV_MODULE_CTL_SET_TRANSLITERATE;
inline constexpr int CTL_GET_RESERVED = ICV_MODULE_CTL_GET_RESERVED;
inline constexpr int CTL_NEW_INPUT = ICV_MODULE_CTL_NEW_INPUT;

inline constexpr uint32_t CTL_DISCARD_MASK = CONV_ILLEGAL_DISCARD | CONV_NON_ID_DISCARD;
inline constexpr uint32_t STR_ATTRIBUTE_MASK = STR_IGNORE_NULL | STR_REPLACE_INVALID;

namespace icv {

using conversion_function = size_t (*)(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                                       char** outbuf, size_t* outbytesleft);

// What each module source defines besides _icv_open: its codec pair, and the conversion loop
// instantiated for that pair at compile time, which _icv_iconv calls for the module's own
// descriptors (the exported _generic_iconv serves any pair through the descriptors' slots).
struct module_definition {
    const encoding_desc* from;
    const encoding_desc* to;
    conversion_function convert;
};

extern const module_definition this_module;

// The work of every module's _icv_open: a zero-filled state over the pair, opened by the engine.
void* open_descriptor(const encoding_desc* from, const encoding_desc* to);

}  // namespace icv

#endif  // ICV_GENERIC_ICONV_ICONV_COMMON_IMPL_H

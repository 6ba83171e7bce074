// SPDX-License-Identifier: LGPL-2.1-or-later
// The descriptor of every codec of the registry (encodings/codecs.def), <prefix>_desc, each
// defined in its codec's source (encodings/<codec>.cpp) in the codec library.
#ifndef ICV_ENCODINGS_CODEC_DESCRIPTORS_H
#define ICV_ENCODINGS_CODEC_DESCRIPTORS_H

#include "generic_iconv/generic_iconv.h"

extern "C" {
#define ICV_CODEC(canonical, prefix, ...) extern const encoding_desc prefix##_desc;
#define ICV_TABLE(...)
#include "encodings/codecs.def"
#undef ICV_TABLE
#undef ICV_CODEC
}

#endif  // ICV_ENCODINGS_CODEC_DESCRIPTORS_H

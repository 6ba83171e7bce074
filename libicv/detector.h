// SPDX-License-Identifier: LGPL-2.1-or-later
// Detection of a text's codeset: every candidate codeset's model fed the same bytes in one pass,
// then the verdict on what they made of them. The state is plain data, all zero before the
// first byte, so that the C API keeps it in its caller's struct between blocks.
#ifndef ICV_LIBICV_DETECTOR_H
#define ICV_LIBICV_DETECTOR_H

#include <cstddef>
#include <cstdint>

#include "libicv/detect_korean_models.h"
#include "libicv/detect_unicode_models.h"

namespace codeset_detection {

struct verdict {
    const char* codeset;  // the canonical name; null when no codeset reads the bytes as text
    int confidence;       // percent
    int mark;             // bytes of a byte-order mark at the start
};

struct detector {
    std::uint64_t bytes;
    ascii_model ascii;
    iso2022kr_model iso2022kr;
    utf8_model utf8;
    euckr_model euckr;
    cp949_model cp949;
    johab_model johab;
    utf16_model<false> utf16le;
    utf16_model<true> utf16be;

    void read(const unsigned char* data, std::size_t length);
    // What the bytes read so far are, as if they were all.
    verdict decide() const;
};

}  // namespace codeset_detection

#endif  // ICV_LIBICV_DETECTOR_H

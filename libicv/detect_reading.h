// SPDX-License-Identifier: LGPL-2.1-or-later
// What one codeset made of the bytes so far: the tally every model of detection keeps.
#ifndef ICV_LIBICV_DETECT_READING_H
#define ICV_LIBICV_DETECT_READING_H

#include <cstdint>

#include "libicv/detect_character_kinds.h"

namespace codeset_detection {

// All zero is a reading of nothing, so that a detection state of zero bytes is the start.
struct reading {
    std::uint64_t characters;
    std::uint64_t illegal;   // sequences that are no character of the codeset
    std::uint64_t not_text;  // characters that text does not hold
    std::uint64_t bits;      // what the characters, the illegal sequences and cut-off bytes cost

    void add(character_kind kind) {
        ++characters;
        bits += cost_in_bits(kind);
        if (kind == character_kind::not_text) ++not_text;
    }
    void add_illegal() {
        ++illegal;
        bits += illegal_sequence_bits;
    }
    void add_unknown_bytes(unsigned count) { bits += std::uint64_t{count} * unknown_byte_bits; }

    std::uint64_t errors() const { return illegal + not_text; }
};

}  // namespace codeset_detection

#endif  // ICV_LIBICV_DETECT_READING_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// Where exactly a conversion refused its input.
//
// When icv() fails with EILSEQ, or with EINVAL at the end of the input, *inbuf stands at the
// start of what the source reader took as one unit. A unit may begin with bytes that stand for
// no character (an ISO-2022-KR designator or shift byte before the character), and it may hold
// several bytes of which a later one is the wrong one (C3 28 in UTF-8): the byte to name is
// not always the first. Offering the same descriptor growing prefixes of the unit finds it:
// EINVAL asks for more, EILSEQ refuses the last piece offered, and a call that takes bytes
// without writing anything (a designator, a shift) moves the start of the sequence past them.
//
// The conversion ends at that unit anyway, or goes on from the sequence found, so nothing that
// is written changes: the calls get room for one byte, which is thrown away, and bytes that
// stand for no character need none. A reader takes one character per unit, so a prefix of the
// refused unit never converts to a character; should one, its call writes or asks for room,
// and the search stops where it stands.
#ifndef ICV_ICVCONV_REFUSED_INPUT_H
#define ICV_ICVCONV_REFUSED_INPUT_H

#include <cstddef>

#include "icv.h"

namespace icvconv {

struct refused_input {
    // Offsets from the start of the refused unit. `byte`: the first byte of the piece the
    // conversion refused (the unit's first byte when it was not found); for a sequence cut off
    // by the end of the input, where that sequence begins.
    std::size_t byte = 0;
    // Where the sequence that holds it begins, past any designators and shifts.
    std::size_t sequence = 0;
    // The descriptor went past `sequence`: a call wrote the scratch byte (it converted a
    // character whose output is lost), or the whole input was taken (the refusal was not
    // repeated). Only the end of the stream may follow.
    bool went_past = false;
};

// `unit` points at the unit a call on `cd` just failed on, with `length` bytes of input from
// there (the input that call was given); `piece` is the size of which every source character
// is a whole multiple (2 for UCS-2, else 1). Unless it `went_past`, leaves `cd` at
// `sequence`, past the bytes that stand for no character, as a conversion of them would.
refused_input locate_refused_input(icv_t cd, char* unit, std::size_t length, std::size_t piece);

}  // namespace icvconv

#endif  // ICV_ICVCONV_REFUSED_INPUT_H

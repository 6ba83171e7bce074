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
// The conversion ends at that unit anyway, so nothing that is written changes: what the calls
// produce goes to a scratch byte that is thrown away. A reader takes one character per unit, so
// a prefix of the refused unit never converts to a character; should one, its call writes or
// asks for room, and the search stops where it stands.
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
};

// `unit` points at the unit a call on `cd` just failed on, with `length` bytes of input from
// there (the input that call was given); `piece` is the size of which every source character
// is a whole multiple (2 for UCS-2, else 1). Leaves `cd` inside the stream, past the bytes
// that stand for no character: only the end of the stream may follow.
refused_input locate_refused_input(icv_t cd, char* unit, std::size_t length, std::size_t piece);

}  // namespace icvconv

#endif  // ICV_ICVCONV_REFUSED_INPUT_H

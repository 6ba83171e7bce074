// SPDX-License-Identifier: LGPL-2.1-or-later
// Finding the characters of a text that a conversion counts as lost, for the error handlers
// that Python's encoders call with the exact position of each.
//
// The framework has no policy that stops at a character the target lacks: it counts such
// characters in a call's result and goes on. So a second descriptor of the same pair, the
// counter, converts the text ahead of the one that writes, into scratch room: in pieces sized
// so that no call can run out of room (which would lose its count), and, in a piece that
// counted something, one character per call, until the call that counts it. The source is a
// Unicode codeset without states (text_buffer), and whether a character is lost does not
// depend on the state of the target, so the counter's own state never matters.
#ifndef ICV_PYTHON_LOSS_SEARCH_H
#define ICV_PYTHON_LOSS_SEARCH_H

#include <cstddef>
#include <optional>

#include "descriptor.h"
#include "output_buffer.h"
#include "text_buffer.h"

namespace icv_python {

struct text_loss {
    std::size_t begin = 0;  // bytes of the text_buffer: the character that is lost
    std::size_t end = 0;
    bool illegal = false;  // refused as illegal (a lone surrogate), not missing from the target
};

// The first loss at or after byte `from` of `text` (a character boundary), converting on
// `counter`, whose most output bytes per input byte is `bound`, into `scratch` (which keeps
// its room for the next search). Nothing when there is none.
std::optional<text_loss> find_loss(descriptor& counter, text_buffer& text, std::size_t from,
                                   std::size_t bound, byte_buffer& scratch);

}  // namespace icv_python

#endif  // ICV_PYTHON_LOSS_SEARCH_H

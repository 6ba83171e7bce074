// SPDX-License-Identifier: LGPL-2.1-or-later
#include "loss_search.h"

#include <algorithm>
#include <cerrno>

namespace icv_python {
namespace {

constexpr std::size_t scratch_room = 256 * 1024;

}  // namespace

std::optional<text_loss> find_loss(descriptor& counter, text_buffer& text, std::size_t from,
                                   std::size_t bound, byte_buffer& scratch) {
    scratch.set_size(0);
    scratch.reserve_more(scratch_room);
    const std::size_t piece_limit =
        std::max<std::size_t>((scratch_room - ICV_OUTPUT_RESERVE) / std::max<std::size_t>(bound, 1),
                              4);
    std::size_t position = from;
    bool careful = false;  // one character per call, in a piece that counted a loss
    std::size_t careful_until = 0;
    std::size_t piece_end = 0;  // set: the next piece ends there, before a refused character
    while (position < text.size()) {
        std::size_t end = careful ? text.character_end(position)
                                  : text.boundary_before(std::min(text.size(),
                                                                  position + piece_limit));
        if (piece_end > position) end = std::min(end, piece_end);
        if (end <= position) end = text.character_end(position);
        scratch.set_size(0);
        const conversion_step step =
            counter.convert(text.data() + position, end - position, scratch, 0);
        // Refused, or waiting for more after a high surrogate: either way a surrogate that a
        // str holds on its own, which no codeset has. A call that stops returns no count, so
        // what it converted before is counted again first.
        if (step.error == EILSEQ || step.error == EINVAL) {
            const std::size_t at = position + step.consumed;
            if (at == position) return text_loss{at, text.character_end(at), true};
            piece_end = at;
            continue;
        }
        if (step.non_identical == 0) {
            position = end;
            if (careful && position >= careful_until) careful = false;
            continue;
        }
        if (careful) return text_loss{position, end, false};
        careful = true;  // go over this piece again, one character at a time
        careful_until = end;
    }
    return std::nullopt;
}

}  // namespace icv_python

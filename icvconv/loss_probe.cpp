// SPDX-License-Identifier: LGPL-2.1-or-later
#include "loss_probe.h"

#include <algorithm>
#include <cerrno>

namespace icvconv {

loss_probe::loss_probe(icv_t probe, std::string source, std::size_t character_unit,
                       std::size_t output_bound)
    : ahead_(probe, nullptr, std::move(source), character_unit, output_bound),
      character_unit_(ahead_.character_unit()),
      one_character_(character_unit_) {
    ahead_.watch(&first_loss_);
}

bool loss_probe::first_loss::call_returned(const input_block&, const conversion_call& call,
                                           conversion_outcome*) {
    const bool lost = call.failed() ? call.error != E2BIG && call.error != EINVAL
                                    : call.result > 0;
    if (lost && at == nowhere) at = call.start;
    return true;
}

void loss_probe::block_begins(const input_block& block) {
    std::size_t consumed = 0;
    ahead_.convert_watched_block(block, &consumed);
    careful_from_ = first_loss_.at;
    one_character_ = character_unit_;
}

std::size_t loss_probe::call_size(std::size_t position, std::size_t remaining,
                                  std::size_t offered) {
    if (position >= careful_from_) return std::min(remaining, one_character_);
    if (careful_from_ != nowhere) return std::min(offered, careful_from_ - position);
    return offered;
}

bool loss_probe::call_returned(const input_block& block, const conversion_call& call,
                               conversion_outcome* stop) {
    const bool careful = call.start >= careful_from_;
    if (!call.failed()) {
        if (careful && call.result > 0) {
            *stop = failure(conversion_outcome::status::unmappable, 0, call.start);
            stop->character.assign(block.bytes + call.start, call.taken);
            return false;
        }
        one_character_ = character_unit_;
    } else if (careful && call.error == EINVAL && call.start + call.offered < block.available) {
        one_character_ += character_unit_;  // a longer character: one more unit
    }
    return true;
}

}  // namespace icvconv

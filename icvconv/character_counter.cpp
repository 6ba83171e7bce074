// SPDX-License-Identifier: LGPL-2.1-or-later
#include "character_counter.h"

#include "character_steps.h"

namespace icvconv {

void character_counter::input_begins() {
    int unused = 0;
    icv_ctl(counter_, ICV_NEW_INPUT, &unused);
    primed_ = false;
}

void character_counter::counted(char* input, std::size_t length, std::uint64_t,
                                std::string_view stream_start) {
    if (!primed_) {
        primed_ = true;
        char scratch[character_output_room];
        read_stream_start(counter_, stream_start, scratch);
    }
    convert_character_by_character(
        counter_, input, length, unit_,
        [this](std::size_t, std::size_t, std::size_t result, std::string_view) {
            if (result != failed_call && result > 0) ++characters_;
        });
}

}  // namespace icvconv

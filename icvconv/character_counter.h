// SPDX-License-Identifier: LGPL-2.1-or-later
// The count of characters in the warning, for a source whose characters differ in size: the
// module counts input bytes converted non-identically, so each stretch that held some is
// converted again on a descriptor of its own, of the same conversion and flags, one character
// per call. That costs nothing where nothing is lost.
#ifndef ICV_ICVCONV_CHARACTER_COUNTER_H
#define ICV_ICVCONV_CHARACTER_COUNTER_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion_watcher.h"
#include "icv.h"

namespace icvconv {

class character_counter : public conversion_watcher {
public:
    // `unit`: the size of which every source character is a whole multiple.
    character_counter(icv_t counter, std::size_t unit) : counter_(counter), unit_(unit) {}

    void input_begins() override;
    void counted(char* input, std::size_t length, std::uint64_t bytes,
                 std::string_view stream_start) override;

    // The characters converted non-identically so far.
    std::uint64_t characters() const { return characters_; }

private:
    icv_t counter_;
    std::size_t unit_;
    bool primed_ = false;  // the descriptor has read the input's start
    std::uint64_t characters_ = 0;
};

}  // namespace icvconv

#endif  // ICV_ICVCONV_CHARACTER_COUNTER_H

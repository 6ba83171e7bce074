// SPDX-License-Identifier: LGPL-2.1-or-later
#include "refused_input.h"

#include <algorithm>
#include <cerrno>

namespace icvconv {

refused_input locate_refused_input(icv_t cd, char* unit, std::size_t length,
                                   std::size_t piece) {
    constexpr std::size_t failed = static_cast<std::size_t>(-1);
    piece = std::max<std::size_t>(piece, 1);
    refused_input found;
    std::size_t offered_end = std::min(piece, length);  // the prefix offered is [0, offered_end)
    while (found.sequence < offered_end) {
        char* in = unit + found.sequence;
        std::size_t in_left = offered_end - found.sequence;
        char scratch;
        char* out = &scratch;
        std::size_t out_left = sizeof scratch;
        const std::size_t result = icv(cd, &in, &in_left, &out, &out_left);
        const int error = errno;
        if (out_left != sizeof scratch) {
            found.went_past = true;
            break;
        }
        found.sequence = static_cast<std::size_t>(in - unit);
        if (result == failed && error == EILSEQ) {
            // What was offered before this piece was taken or asked for more.
            found.byte = std::max(found.sequence, offered_end - std::min(piece, offered_end));
            return found;
        }
        if (result == failed && error != EINVAL) break;  // E2BIG: a whole character
        if (offered_end == length) {
            if (result != failed) {  // all taken: the refusal was not repeated
                found = refused_input{};
                found.went_past = true;
                return found;
            }
            break;  // cut off by the end of the input
        }
        offered_end = std::min(offered_end + piece, length);
    }
    found.byte = found.sequence;
    return found;
}

}  // namespace icvconv

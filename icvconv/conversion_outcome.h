// SPDX-License-Identifier: LGPL-2.1-or-later
// How the conversion of an input ended: what the messages and the exit status are made from.
#ifndef ICV_ICVCONV_CONVERSION_OUTCOME_H
#define ICV_ICVCONV_CONVERSION_OUTCOME_H

#include <cstdint>
#include <string>

namespace icvconv {

struct conversion_outcome {
    enum class status {
        ok,
        illegal_input,     // the byte at `offset` is refused, in the sequence at `sequence`
        incomplete_input,  // the input ends inside a sequence that starts at `offset`
        read_failed,       // errno value in `error_number`
        write_failed,      // errno value in `error_number`
        conversion_failed,  // the conversion itself failed: errno value in `error_number`
        unmappable          // a character the target lacks, at `offset`, under --unmappable=stop
    };
    status what = status::ok;
    std::uint64_t offset = 0;  // 0-based, in the input that was being converted
    std::uint64_t sequence = 0;  // illegal_input: where the sequence holding it begins
    int error_number = 0;
    std::string character;  // unmappable: the character's input bytes
};

// An outcome other than ok, at `offset` (its sequence beginning there too).
inline conversion_outcome failure(conversion_outcome::status what, int error_number,
                                  std::uint64_t offset = 0) {
    conversion_outcome outcome;
    outcome.what = what;
    outcome.error_number = error_number;
    outcome.offset = offset;
    outcome.sequence = offset;
    return outcome;
}

}  // namespace icvconv

#endif  // ICV_ICVCONV_CONVERSION_OUTCOME_H

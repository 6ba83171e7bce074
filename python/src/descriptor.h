// SPDX-License-Identifier: LGPL-2.1-or-later
// One open conversion of the framework (an icv_t) as the Python package uses it: whole calls
// that grow their output as needed, the end of a stream, and the two single-step questions the
// package asks of a descriptor (what a short input would do; which byte a refusal was about).
// Nothing here knows a codeset: which pair to open, and what its bytes mean, is the caller's.
#ifndef ICV_PYTHON_DESCRIPTOR_H
#define ICV_PYTHON_DESCRIPTOR_H

#include <cstddef>
#include <string>

#include "output_buffer.h"
#include "icv.h"

namespace icv_python {

// What one conversion call did.
struct conversion_step {
    std::size_t consumed = 0;  // input bytes taken
    // Input bytes converted non-identically, as icv() counts them; `unknown` when a call that
    // ran out of room or stopped lost its count (icv() returns none when it fails).
    std::size_t non_identical = 0;
    int error = 0;  // 0 (all input taken), EILSEQ or EINVAL (the input stopped there)
    static constexpr std::size_t unknown = static_cast<std::size_t>(-1);
};

// How a descriptor takes a short input when its output has room for one byte only. For a
// target that writes two bytes or more for every character (UCS-2LE, UTF-16LE) nothing is
// converted, and the answer tells what the input is in the descriptor's present state; bytes
// that stand for no character (a shift, a mark) are taken, as any conversion would take them.
enum class probe_answer {
    character = 0,   // a character begins there (E2BIG)
    incomplete = 1,  // the input ends inside a character (EINVAL)
    illegal = 2,     // the input is refused (EILSEQ)
    taken = 3,       // some of it was taken: it stands for no character, or fitted in one byte
};

// Where a refusal lies within the unit a call stopped at (see locate_refused).
struct refused_input {
    std::size_t sequence = 0;  // where the refused sequence begins, past shifts and designators
    std::size_t byte = 0;      // the first byte of the piece that was refused
    bool went_past = false;    // the descriptor converted past it: the search could not tell
};

class descriptor {
public:
    // Opens `fromcode` to `tocode` (canonical names or aliases); throws std::system_error with
    // the errno of icv_open when the framework cannot.
    descriptor(const std::string& tocode, const std::string& fromcode);
    ~descriptor();
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;

    int flags() const;
    void set_flags(int flags);

    // Converts input[0, length) and appends the output to `out`, which grows as the output
    // needs; stops at the end of the input or where the conversion refuses (EILSEQ) or waits
    // for more (EINVAL). `out` gets room for `expected_ratio` output bytes per input byte
    // first, so that a call rarely runs out of room and loses its count.
    conversion_step convert(const char* input, std::size_t length, output_buffer& out,
                            double expected_ratio);
    // Ends the stream: appends what returns the output to its initial shift state and resets
    // the conversion.
    void finish(output_buffer& out);
    // The input that follows is a stream of its own (ICV_NEW_INPUT); the output goes on.
    void new_input();

    probe_answer probe(const char* input, std::size_t length, std::size_t* taken);

    // The descriptor stopped (EILSEQ, or EINVAL at the end of the input) at `unit`, with
    // `length` bytes of input from there; `piece` is the size of which every character of the
    // source is a whole multiple. The search icvconv makes for its messages
    // (icvconv/refused_input.h): growing prefixes of the unit, into room for one byte. Leaves
    // the descriptor at `sequence` unless it went past.
    refused_input locate_refused(const char* unit, std::size_t length, std::size_t piece);

private:
    icv_t cd_;
};

}  // namespace icv_python

#endif  // ICV_PYTHON_DESCRIPTOR_H

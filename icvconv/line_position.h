// SPDX-License-Identifier: LGPL-2.1-or-later
// Line and column of a byte offset in one input, for the report; both start at 1.
//
// Lines end at the source's line feed: the value 0x0A in a code unit (or in two or four bytes
// where the framework knows no code unit), in the stream's byte order, at the places of such
// units, so that a 0A byte inside a UTF-16 unit ends no line. Which bytes those are the module
// tells: they are what a descriptor of the conversion, having read the stream's start, takes
// whole and writes as a line feed. The input passes by block by block and is not kept, so
// every block is counted as it goes, sixteen bytes at a time.
//
// Columns count characters as the module reads them: a descriptor of its own, the walker,
// converts the line again one character per call from the line's start, and each call that
// writes something is a character; bytes that stand for no character (a byte-order mark, a
// designator, a shift) are none, and illegal input is one for each piece the module refuses.
// The walker reads only what the report needs: each block's last line up to the block's end,
// and a line up to the offsets asked for. It begins each line as the module reads a line after
// a line feed: it reads the stream's start, then a line feed, then the line.
//
// All of this runs only when a report is asked for.
#ifndef ICV_ICVCONV_LINE_POSITION_H
#define ICV_ICVCONV_LINE_POSITION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "icv.h"

namespace icvconv {

struct text_position {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
};

class line_position {
public:
    // `walker` is a descriptor of the conversion for this class alone (it sets its flags),
    // `unit` the source's code unit (icv_code_unit), `target` the target codeset.
    line_position(icv_t walker, std::size_t unit, std::string_view target);

    // A new input.
    void restart();
    // The converter's block: `available` bytes of the input from `block_offset` on.
    // `stream_start` is the stream's first whole characters; `begins_stream` whether the
    // block is the stream's first.
    void start_block(char* block, std::size_t available, std::uint64_t block_offset,
                     std::string_view stream_start, bool begins_stream);
    // Where `offset` of the block stands. Offsets only grow.
    text_position at(std::uint64_t offset);
    // The block's input up to `offset` is done with: counts it, since it goes.
    void end_block(std::uint64_t offset);

private:
    void advance(std::uint64_t offset);
    void find_line_feed();
    void walk_to(std::uint64_t offset);
    void prepare_walker();
    void start_walker_stream();
    // One character of the walker at `input`: what it took, and whether it wrote something.
    std::size_t walk_one_character(char* input, std::size_t length, bool* character);

    icv_t walker_;
    std::size_t unit_;
    std::string target_;
    std::string line_feed_;     // empty until the stream's first block
    std::string stream_start_;  // the stream's first whole characters
    bool input_begins_stream_ = false;
    bool input_started_ = false;  // a block of the input has been seen
    static constexpr std::uint64_t no_line = static_cast<std::uint64_t>(-1);

    char* block_ = nullptr;
    std::uint64_t block_offset_ = 0;
    std::uint64_t block_end_ = 0;
    std::uint64_t counted_ = 0;     // everything before this offset is counted
    std::uint64_t lines_ = 0;       // line feeds before counted_
    std::uint64_t line_start_ = 0;  // offset after the last of them
    std::uint64_t walker_line_ = no_line;  // the start of the line the walker is on
    std::uint64_t walked_ = 0;      // how far it got on it
    std::uint64_t characters_ = 0;  // the characters from walker_line_ to walked_
    std::uint64_t last_step_ = 0;   // where the walker's last call began ...
    bool last_step_counted_ = false;  // ... and whether it was a character
    bool walker_ready_ = false;     // the walker's state is the one at walked_
};

}  // namespace icvconv

#endif  // ICV_ICVCONV_LINE_POSITION_H

// Line and column of a byte offset in one input, for the report. Lines end at a line feed:
// the code unit 0A 00 in UCS-2LE input, the byte 0A in any other. Columns count characters
// in UCS-2LE input and bytes otherwise; both start at 1.
//
// The input passes by block by block and is not kept, so every block is counted as it goes
// (done only when a report is asked for).
#ifndef ICV_ICVCONV_LINE_POSITION_H
#define ICV_ICVCONV_LINE_POSITION_H

#include <cstddef>
#include <cstdint>

namespace icvconv {

struct text_position {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
};

class line_position {
public:
    explicit line_position(std::size_t unit) : unit_(unit) {}

    // A new input.
    void restart();
    // Counts the line feeds of [counted, offset): `block` holds the input from `block_offset`
    // on, up to at least `offset`. Offsets only grow.
    void advance(const char* block, std::uint64_t block_offset, std::uint64_t offset);
    // Where `offset` stands; call advance(…, offset) first.
    text_position at(std::uint64_t offset) const;

private:
    std::size_t unit_;
    std::uint64_t counted_ = 0;     // everything before this offset is counted
    std::uint64_t lines_ = 0;       // line feeds before counted_
    std::uint64_t line_start_ = 0;  // offset after the last of them
};

}  // namespace icvconv

#endif  // ICV_ICVCONV_LINE_POSITION_H

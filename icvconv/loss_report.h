// SPDX-License-Identifier: LGPL-2.1-or-later
// The report of --report and --verbose: one line for every character that did not come out as
// itself, with its input, byte offset, line and column, the character and what became of it:
//
//   in.txt:3:14: byte 58: U+B584 "떄" replaced by "?"
//   in.txt:4:1: byte 70: illegal bytes 00 D8 written as "IL--00IL--D8"
//
// It follows the module's own decisions. The stream converter tells it where the module
// counted characters the target lacks (a call's result); the report converts that stretch
// again, one character per call, with a second descriptor of the same flags, and reads what
// each character became from that descriptor's output. Illegal input the converter hands over
// with the output the module wrote for it (stream_converter.h). Nothing of this runs where
// nothing is lost, but the line count, which must see every block.
#ifndef ICV_ICVCONV_LOSS_REPORT_H
#define ICV_ICVCONV_LOSS_REPORT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "icv.h"
#include "line_position.h"
#include "output_decoder.h"
#include "output_file.h"

namespace icvconv {

class loss_report {
public:
    struct settings {
        icv_t second;           // a descriptor of the same conversion and flags, for lost()
        icv_t walker;           // one more, for the columns (line_position.h)
        int flags;              // the behaviour word the user asked for
        std::string_view target;
        std::size_t unit;       // the source's code unit (icv_code_unit)
        bool ucs2le_source;
        output_file* file;      // where the lines go; null: standard error, or only --verbose
        bool to_standard_error; // --report=-
        bool verbose;           // the first ten also as notes on standard error
    };
    explicit loss_report(const settings& s);

    // A new input, by its name for the lines.
    void start_input(std::string name);
    // The converter's current block: `available` bytes of the input from `block_offset` on.
    // `stream_start` is the stream's first whole characters, `begins_stream` whether the
    // block is its first.
    void start_block(char* block, std::size_t available, std::uint64_t block_offset,
                     std::string_view stream_start, bool begins_stream);
    // The block's first `consumed` bytes are done with.
    void end_block(std::size_t consumed);

    // The module counted `count` input bytes of characters the target lacks in
    // [position, position + length) of the block, or may have (`count` unknown: a call that
    // failed returns none). Reports each; returns the bytes they hold, the module's count.
    // `stream_start` is what the second descriptor reads first (read_stream_start): the
    // stream's first characters, or nothing when the stretch begins the stream.
    static constexpr std::uint64_t unknown = static_cast<std::uint64_t>(-1);
    std::uint64_t lost(std::size_t position, std::size_t length, std::uint64_t count,
                       std::string_view stream_start);
    // Illegal input at `position`, of `bytes`, became `output` under the user's policy.
    void illegal(std::size_t position, std::string_view bytes, std::string_view output);
    enum class stop_reason { illegal, incomplete, unmappable };
    // The conversion stopped at `position`, on `bytes`. Illegal bytes belong to the sequence
    // that begins at `sequence` (designators and shifts before it left out).
    static constexpr std::size_t same_position = static_cast<std::size_t>(-1);
    void stopped(std::size_t position, std::string_view bytes, stop_reason why,
                 std::size_t sequence = same_position);

    // Ends the report; false with errno when a line could not be written to its file, which
    // the caller commits.
    bool finish();

private:
    std::string character(std::string_view bytes) const;
    std::string fate(std::string_view output, bool illegal_input, bool decoded_in_stream);
    void add(std::size_t position, const std::string& what);
    void add(std::size_t position, text_position where, const std::string& what);

    settings settings_;
    output_decoder decoder_;
    line_position lines_;
    std::string input_name_;
    char* block_ = nullptr;
    std::uint64_t block_offset_ = 0;
    std::vector<std::string> shown_;  // for --verbose
    std::uint64_t lines_written_ = 0;
    bool write_failed_ = false;
    int write_error_ = 0;
};

}  // namespace icvconv

#endif  // ICV_ICVCONV_LOSS_REPORT_H

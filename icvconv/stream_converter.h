// SPDX-License-Identifier: LGPL-2.1-or-later
// The streaming conversion: input read in fixed blocks, converted into a fixed output buffer
// that is written out as it fills, so memory stays constant whatever the size of the input.
// One converter serves all inputs of a run. Each input is a stream of its own, read from its
// start as a fresh stream is (a mark at its start is a mark, no shift state carries over:
// ICV_NEW_INPUT), while the output goes on as one stream, which finish() ends once.
//
// The converter is a plain loop: read a block, size a call, call, write out. What else a run
// asks for (stopping at the first loss, counting characters, the report) watches the loop
// through conversion_watcher.h.
#ifndef ICV_ICVCONV_STREAM_CONVERTER_H
#define ICV_ICVCONV_STREAM_CONVERTER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_outcome.h"
#include "conversion_watcher.h"
#include "icv.h"
#include "output_file.h"
#include "progress_line.h"

namespace icvconv {

class stream_converter {
public:
    // `output` receives what is converted; null throws it away. `source` is the source
    // codeset: its calls end between characters where the framework knows where they end
    // (icv_whole_characters). `character_unit` is the size in bytes of which every source
    // character is a whole multiple (2 for UCS-2), or 1 when nothing is known; `output_bound`
    // the most output bytes one input byte can become (both from the framework:
    // icv_code_unit, icv_output_bound).
    stream_converter(icv_t cd, output_file* output, std::string source,
                     std::size_t character_unit, std::size_t output_bound);

    // Watchers hear of the blocks and calls in the order they were added.
    void watch(conversion_watcher* watcher) { watchers_.push_back(watcher); }

    // Converts everything readable from `fd`, the next input, and writes it out. Stops at the
    // first problem. `progress` hears how far the conversion of this input got after each block.
    conversion_outcome convert(int fd, progress_line& progress);

    // What follows is a new input, a stream of its own on the same output; the watchers hear
    // of it. convert() does this for each input after the first.
    void begin_new_input();

    // Ends the stream: writes what returns the output to its initial shift state and writes
    // out everything still buffered. Call it after a failed convert too, so that what was
    // written so far is complete.
    conversion_outcome finish();

    // Input bytes that were converted non-identically so far.
    std::uint64_t non_identical_bytes() const { return non_identical_bytes_; }

    // Converts one block as convert() does, its watchers hearing of it; sets *consumed to the
    // bytes of it that were converted. The probe (loss_probe.h) runs ahead with it.
    conversion_outcome convert_watched_block(const input_block& block, std::size_t* consumed);

    // For a watcher that converts on this converter's descriptor into its output:
    icv_t descriptor() const { return cd_; }
    std::size_t character_unit() const { return character_unit_; }
    // Writes out the output buffer when less than half of it is free; false, with the
    // outcome, when that fails.
    bool make_room(conversion_outcome* outcome);
    // The output buffer's free room.
    std::size_t output_room() const;
    // One call on input[start, start + length), into the output buffer with at most `room` of
    // its free room, where what it wrote stays.
    conversion_call call(char* input, std::size_t start, std::size_t length,
                         std::size_t room = static_cast<std::size_t>(-1));
    // Adds a call's count of `bytes` converted non-identically in input[0, length), which the
    // watchers hear of.
    void count(char* input, std::size_t length, std::uint64_t bytes,
               std::string_view stream_start);

private:
    conversion_outcome convert_block(const input_block& block, std::size_t* position);
    std::size_t call_size(const input_block& block, std::size_t position,
                          std::size_t widened_call);
    std::size_t input_for_next_call(const char* input, std::size_t remaining, bool at_end);
    std::optional<conversion_outcome> get_past_illegal_input(const input_block& block,
                                                             const conversion_call& call,
                                                             std::size_t* position);
    conversion_outcome stop_at_refused_input(conversion_outcome::status what,
                                             const input_block& block, std::size_t position,
                                             std::size_t end);
    conversion_outcome stop_at(const input_block& block, const conversion_outcome& where,
                               std::string_view bytes);
    void account_for_the_failed_call(const input_block& block, const conversion_call& call);
    void keep_stream_start(const char* input, std::size_t available);
    std::string_view start_before_stretch() const;
    bool drain(conversion_outcome* outcome);
    // A call that fails on illegal input returns no count for the characters it converted
    // before it: unless a watcher counted them, they are counted once the stream has ended.
    void count_the_failed_call_after_the_end();

    icv_t cd_;
    output_file* output_;  // null: the output is thrown away
    std::vector<conversion_watcher*> watchers_;
    std::string source_;
    bool converted_an_input_ = false;
    // Of the current input's stream:
    unsigned source_stream_ = 0;  // icv_whole_characters' record of the stream's start
    std::string stream_start_;    // the stream's first whole characters
    bool stream_begun_ = false;   // some of the input has been converted
    std::size_t character_unit_;
    std::size_t output_bound_ = 1;
    std::unique_ptr<char[]> input_;  // made by the first convert()
    std::unique_ptr<char[]> output_buffer_;
    std::size_t output_used_ = 0;
    std::size_t uncounted_from_ = 0;    // in input_: what a call converted before illegal
    std::size_t uncounted_length_ = 0;  // input it failed on
    std::uint64_t non_identical_bytes_ = 0;
};

}  // namespace icvconv

#endif  // ICV_ICVCONV_STREAM_CONVERTER_H

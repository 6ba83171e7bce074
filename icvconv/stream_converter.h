// The streaming conversion: input read in fixed blocks, converted into a fixed output buffer
// that is written out as it fills, so memory stays constant whatever the size of the input.
// One converter serves all inputs of a run: the conversion state goes on from one input to
// the next, and finish() ends the stream once.
//
// Stopping at the first character the target lacks (--unmappable=stop): the module has no
// such policy; it counts such characters in a call's result and goes on. So a second
// descriptor with the same flags, the probe, converts every block first into a scratch
// buffer, and the descriptor that writes follows it: in large calls up to the probe's first
// call that counted a loss or failed, then one character per call, until the call that
// counts the character. Both descriptors drop such characters (writing nothing for it leaves
// the output state as it was before it), so what is written is exactly the conversion of the
// text before the character, and finish() ends it properly. The probe costs a second
// conversion of the text; nothing is converted twice without --unmappable=stop.
#ifndef ICV_ICVCONV_STREAM_CONVERTER_H
#define ICV_ICVCONV_STREAM_CONVERTER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "icv.h"
#include "loss_report.h"
#include "output_file.h"
#include "progress_line.h"

namespace icvconv {

struct conversion_outcome {
    enum class status {
        ok,
        illegal_input,     // the byte at `offset` is refused, in the sequence at `sequence`
        incomplete_input,  // the input ends inside a sequence that starts at `offset`
        read_failed,       // errno value in `error_number`
        write_failed,      // errno value in `error_number`
        conversion_failed,  // the conversion itself failed: errno value in `error_number`
        unmappable          // a character the target lacks, at `offset`, under stop_at_loss()
    };
    status what = status::ok;
    std::uint64_t offset = 0;  // 0-based, in the input that was being converted
    std::uint64_t sequence = 0;  // illegal_input: where the sequence holding it begins
    int error_number = 0;
    std::string character;  // unmappable: the character's input bytes
};

class stream_converter {
public:
    // `source` is the source codeset: its calls end between characters where the framework
    // knows where they end (icv_whole_characters). `character_unit` is the size in bytes of
    // which every source character is a whole multiple (2 for UCS-2), or 1 when nothing is
    // known; `output_bound` the most output bytes one input byte can become (both from the
    // framework: icv_code_unit, icv_output_bound).
    stream_converter(icv_t cd, output_file& output, std::string source,
                     std::size_t character_unit, std::size_t output_bound);

    // From now on the conversion stops before the first character the target lacks, with the
    // outcome `unmappable`. `probe` is a descriptor of the same conversion; both must drop
    // such characters (ICV_NON_ID_DISCARD) and have the same flags otherwise.
    void stop_at_loss(icv_t probe);

    // From now on the characters converted non-identically are counted as well, for a source
    // whose characters differ in size: each call that counted some is converted again on
    // `counter`, a descriptor of the same conversion and flags, one character per call.
    void count_characters(icv_t counter);

    // From now on every character that does not come out as itself goes to `report`. `flags`
    // is the behaviour word the user asked for: while reporting, the descriptor stops at
    // illegal input, which is then converted under `flags` on its own, so that the report
    // sees it and what it became. False with errno when the flags cannot be set.
    bool report_losses(loss_report* report, int flags);

    // Converts everything readable from `fd` and writes it out. Stops at the first problem.
    // `progress` hears how far the conversion of this input got after each block.
    conversion_outcome convert(int fd, progress_line& progress);

    // Ends the stream: writes what returns the output to its initial shift state and writes
    // out everything still buffered. Call it after a failed convert too, so that what was
    // written so far is complete.
    conversion_outcome finish();

    // Input bytes that were converted non-identically so far.
    std::uint64_t non_identical_bytes() const { return non_identical_bytes_; }
    // ... and the characters they hold, under count_characters().
    std::uint64_t non_identical_characters() const { return non_identical_characters_; }

private:
    static constexpr std::size_t nowhere = static_cast<std::size_t>(-1);

    struct block_result {
        conversion_outcome outcome;
        std::size_t consumed = 0;  // bytes of the block that the conversion took
        // Where the first call began that counted a loss or failed; nowhere when none did.
        std::size_t first_loss = nowhere;
    };

    // The probe's converter: writes nothing.
    stream_converter(icv_t cd, std::string source, std::size_t character_unit,
                     std::size_t output_bound);

    // Converts input[0, available). From `careful_from` on, one character per call, stopping
    // before the first one that is counted as lost.
    block_result convert_block(char* input, std::size_t available, bool at_end,
                               std::size_t careful_from = nowhere);
    std::size_t input_for_next_call(const char* input, std::size_t remaining, bool at_end);
    void add_non_identical(char* input, std::size_t length, std::uint64_t bytes);
    void keep_stream_start(const char* input, std::size_t available);
    void prime_counter();
    std::string_view start_before_stretch() const;
    conversion_outcome stop_at_refused_input(conversion_outcome::status what, char* input,
                                             std::size_t position, std::size_t end);
    bool convert_illegal_character(char* input, std::size_t* position, std::size_t available);
    bool drain(conversion_outcome* outcome);
    // A call that fails on illegal input returns no count for the characters it converted
    // before it: they are counted once the stream has ended.
    void count_what_the_failed_call_converted();

    icv_t cd_;
    output_file* output_;  // null: the probe, whose output is thrown away
    std::unique_ptr<stream_converter> probe_;
    loss_report* report_ = nullptr;
    int user_flags_ = 0;       // while reporting: the flags asked for ...
    int reporting_flags_ = 0;  // ... and the descriptor's, with illegal input stopping
    bool illegal_on_its_own_ = false;  // illegal input is converted under user_flags_
    std::string source_;
    unsigned source_stream_ = 0;  // icv_whole_characters' record of the stream's start
    icv_t counter_ = nullptr;
    bool counter_primed_ = false;
    std::string stream_start_;    // the stream's first whole characters
    bool stream_begun_ = false;   // some input of the stream has been converted
    std::size_t character_unit_;
    std::size_t output_bound_ = 1;
    std::unique_ptr<char[]> input_;
    std::unique_ptr<char[]> output_buffer_;
    std::size_t output_used_ = 0;
    std::size_t uncounted_from_ = 0;    // in input_: what a call converted before illegal
    std::size_t uncounted_length_ = 0;  // input it failed on
    std::uint64_t non_identical_bytes_ = 0;
    std::uint64_t non_identical_characters_ = 0;
};

}  // namespace icvconv

#endif  // ICV_ICVCONV_STREAM_CONVERTER_H

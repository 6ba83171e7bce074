// The streaming conversion: input read in fixed blocks, converted into a fixed output buffer
// that is written out as it fills, so memory stays constant whatever the size of the input.
// One converter serves all inputs of a run: the conversion state goes on from one input to
// the next, and finish() ends the stream once.
#ifndef ICV_HOST_ICVCONV_STREAM_CONVERTER_H
#define ICV_HOST_ICVCONV_STREAM_CONVERTER_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "icv.h"
#include "output_file.h"
#include "progress_line.h"

namespace icvconv {

struct conversion_outcome {
    enum class status {
        ok,
        illegal_input,     // at `offset`
        incomplete_input,  // the input ends inside a character that starts at `offset`
        read_failed,       // errno value in `error_number`
        write_failed,      // errno value in `error_number`
        conversion_failed  // the conversion itself failed: errno value in `error_number`
    };
    status what = status::ok;
    std::uint64_t offset = 0;  // 0-based, in the input that was being converted
    int error_number = 0;
};

class stream_converter {
public:
    // `character_unit` is the size in bytes of which every source character is a whole
    // multiple (2 for UCS-2), or 1 when nothing is known; `output_bound` the most output bytes
    // one input byte can become (both from the framework: icv_code_unit, icv_output_bound).
    stream_converter(icv_t cd, output_file& output, std::size_t character_unit,
                     std::size_t output_bound);

    // Converts everything readable from `fd` and writes it out. Stops at the first problem.
    // `progress` hears how far the conversion of this input got after each block.
    conversion_outcome convert(int fd, progress_line& progress);

    // Ends the stream: writes what returns the output to its initial shift state and writes
    // out everything still buffered. Call it after a failed convert too, so that what was
    // written so far is complete.
    conversion_outcome finish();

    // Input bytes that were converted non-identically so far.
    std::uint64_t non_identical_bytes() const { return non_identical_bytes_; }

private:
    struct block_result {
        conversion_outcome outcome;
        std::size_t consumed = 0;  // bytes of the block that the conversion took
    };

    block_result convert_block(std::size_t available, bool at_end);
    std::size_t input_for_next_call(std::size_t remaining, bool at_end) const;
    bool drain(conversion_outcome* outcome);

    icv_t cd_;
    output_file& output_;
    std::size_t character_unit_;
    std::size_t output_bound_;
    std::unique_ptr<char[]> input_;
    std::unique_ptr<char[]> output_buffer_;
    std::size_t output_used_ = 0;
    std::uint64_t non_identical_bytes_ = 0;
};

}  // namespace icvconv

#endif  // ICV_HOST_ICVCONV_STREAM_CONVERTER_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// What feeds the report (loss_report.h) from the stream converter's calls: the blocks for its
// line count, the calls that counted characters the target lacks, and where the conversion
// stopped. Illegal input the module converts under a policy without counting it, so while
// reporting, the descriptor stops at illegal input, and this watcher converts it on its own
// under the flags the user asked for, so that the report sees it and what it became.
#ifndef ICV_ICVCONV_REPORT_WATCHER_H
#define ICV_ICVCONV_REPORT_WATCHER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "conversion_watcher.h"
#include "icv.h"
#include "loss_report.h"

namespace icvconv {

class report_watcher : public conversion_watcher {
public:
    // `cd` is the converter's descriptor, `flags` the behaviour word the user asked for.
    report_watcher(loss_report& report, icv_t cd, int flags);
    // Sets the descriptor's flags for reporting; false with errno when that fails.
    bool start();

    void block_begins(const input_block& block) override;
    bool call_returned(const input_block& block, const conversion_call& call,
                       conversion_outcome* stop) override;
    std::optional<std::uint64_t> recount(const input_block& block,
                                         const conversion_call& call) override;
    std::optional<conversion_outcome> illegal_input(const input_block& block,
                                                    std::size_t* position,
                                                    stream_converter& converter) override;
    void stopped(const input_block& block, const conversion_outcome& where,
                 std::string_view bytes) override;
    void block_ends(const input_block& block, std::size_t consumed) override;

private:
    bool convert_illegal_character(const input_block& block, std::size_t* position,
                                   stream_converter& converter);

    loss_report& report_;
    icv_t cd_;
    int user_flags_;       // the flags asked for ...
    int reporting_flags_;  // ... and the descriptor's, with illegal input stopping
    bool illegal_on_its_own_;  // illegal input is converted under user_flags_
};

}  // namespace icvconv

#endif  // ICV_ICVCONV_REPORT_WATCHER_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// Stopping at the first character the target lacks (--unmappable=stop). The module has no
// such policy; it counts such characters in a call's result and goes on. So a second
// descriptor with the same flags, the probe, converts every block first into output that is
// thrown away, and the descriptor that writes follows it: in large calls up to the probe's
// first call that counted a loss or failed, then one character per call, until the call that
// counts the character. Both descriptors drop such characters (writing nothing for it leaves
// the output state as it was before it), so what is written is exactly the conversion of the
// text before the character, and the end of the stream ends it properly. The probe costs a
// second conversion of the text; nothing is converted twice without --unmappable=stop.
#ifndef ICV_ICVCONV_LOSS_PROBE_H
#define ICV_ICVCONV_LOSS_PROBE_H

#include <cstddef>
#include <string>

#include "conversion_watcher.h"
#include "icv.h"
#include "stream_converter.h"

namespace icvconv {

class loss_probe : public conversion_watcher {
public:
    // `probe` is a descriptor of the writer's conversion; both must drop characters the target
    // lacks (ICV_NON_ID_DISCARD) and have the same flags otherwise. The rest is as the
    // writer's stream_converter has it.
    loss_probe(icv_t probe, std::string source, std::size_t character_unit,
               std::size_t output_bound);

    void input_begins() override { ahead_.begin_new_input(); }
    void block_begins(const input_block& block) override;
    std::size_t call_size(std::size_t position, std::size_t remaining,
                          std::size_t offered) override;
    // Ends the conversion before the first character counted as lost, with the outcome
    // `unmappable`.
    bool call_returned(const input_block& block, const conversion_call& call,
                       conversion_outcome* stop) override;

private:
    static constexpr std::size_t nowhere = static_cast<std::size_t>(-1);

    // Where in the block the probe's first call began that counted a loss or failed.
    class first_loss : public conversion_watcher {
    public:
        void block_begins(const input_block&) override { at = nowhere; }
        bool call_returned(const input_block&, const conversion_call& call,
                           conversion_outcome*) override;
        std::size_t at = nowhere;
    };

    first_loss first_loss_;
    stream_converter ahead_;  // the probe's own conversion
    std::size_t character_unit_;
    std::size_t careful_from_ = nowhere;  // from here on, one character per call
    std::size_t one_character_;           // a careful call's input
};

}  // namespace icvconv

#endif  // ICV_ICVCONV_LOSS_PROBE_H

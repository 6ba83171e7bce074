// Everything of a descriptor's state that a caller or a later call can see, as bytes to compare:
// two descriptors that did the same must hold the same.
#ifndef ICV_TESTS_SUPPORT_VISIBLE_STATE_H
#define ICV_TESTS_SUPPORT_VISIBLE_STATE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "encodings/ISO2022-KR.h"
#include "encodings/ucs_common.h"
#include "generic_iconv/generic_iconv.h"

namespace icv_test {

// The engine's fields that outlive a call, and the codecs' private data: the ISO-2022-KR
// codec's current state and its snapshot, the UCS-2 codec's three fields. `ucs2_source` tells
// which side each codec is on.
inline std::string visible_state(const iconv_state* st, bool ucs2_source) {
    std::string s;
    auto add = [&s](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
    add(&st->_errno, sizeof st->_errno);
    add(&st->flags, sizeof st->flags);
    add(&st->non_id_count, sizeof st->non_id_count);
    add(&st->restore_count, sizeof st->restore_count);
    add(st->restore_window, sizeof(uint32_t) * st->restore_count);
    add(&st->raw_len, sizeof st->raw_len);
    add(st->raw_bytes, st->raw_len);
    const auto* iso = static_cast<const iso2022kr_udata*>(ucs2_source ? st->to_enc_udata
                                                                      : st->from_enc_udata);
    add(&iso->curr_states, sizeof iso->curr_states);
    add(&iso->saved_states, sizeof iso->saved_states);
    const auto* ucs = static_cast<const unicode_udata*>(ucs2_source ? st->from_enc_udata
                                                                    : st->to_enc_udata);
    const unsigned ucs_fields[] = {ucs->setup, ucs->byte_order, ucs->mark};
    add(ucs_fields, sizeof ucs_fields);
    return s;
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_VISIBLE_STATE_H

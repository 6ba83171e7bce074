// SPDX-License-Identifier: LGPL-2.1-or-later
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
#include "tests/support/codecs.h"

namespace icv_test {

// The fields of one UCS-2 or UTF word: the bits of the rest of it are never set.
inline void add_unicode_word(std::string& s, const unicode_udata& word) {
    const unsigned fields[] = {word.setup, word.byte_order, word.mark};
    s.append(reinterpret_cast<const char*>(fields), sizeof fields);
}

// A codec's private data of the given kind, with its snapshot where it has one.
inline void add_private_data(std::string& s, const void* data, partner_state kind) {
    if (kind == partner_state::unicode_word) {
        add_unicode_word(s, *static_cast<const unicode_udata*>(data));
    } else if (kind == partner_state::unicode_stream) {
        const auto* stream = static_cast<const unicode_stream_udata*>(data);
        add_unicode_word(s, stream->current);
        add_unicode_word(s, stream->saved);
    } else if (kind == partner_state::shift_states) {
        const auto* iso = static_cast<const iso2022kr_udata*>(data);
        s.append(reinterpret_cast<const char*>(&iso->curr_states), sizeof iso->curr_states);
        s.append(reinterpret_cast<const char*>(&iso->saved_states), sizeof iso->saved_states);
    }
}

// The engine's fields that outlive a call, and the private data of both codecs.
inline std::string visible_state(const iconv_state* st, partner_state from, partner_state to) {
    std::string s;
    auto add = [&s](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
    add(&st->_errno, sizeof st->_errno);
    add(&st->flags, sizeof st->flags);
    add(&st->non_id_count, sizeof st->non_id_count);
    add(&st->restore_count, sizeof st->restore_count);
    add(st->restore_window, sizeof(uint32_t) * st->restore_count);
    add(&st->raw_len, sizeof st->raw_len);
    add(st->raw_bytes, st->raw_len);
    add_private_data(s, st->from_enc_udata, from);
    add_private_data(s, st->to_enc_udata, to);
    return s;
}

// The same for a pair with ISO-2022-KR, whose other codec is the partner.
inline std::string visible_state(const iconv_state* st, bool partner_is_source,
                                 partner_state partner) {
    return partner_is_source ? visible_state(st, partner, partner_state::shift_states)
                             : visible_state(st, partner_state::shift_states, partner);
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_VISIBLE_STATE_H

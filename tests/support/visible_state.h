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

// The engine's fields that outlive a call, and the ISO-2022-KR codec's current state and its
// snapshot; `iso2022kr_target` tells which side that codec is on.
inline std::string visible_engine_state(const iconv_state* st, bool iso2022kr_target) {
    std::string s;
    auto add = [&s](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
    add(&st->_errno, sizeof st->_errno);
    add(&st->flags, sizeof st->flags);
    add(&st->non_id_count, sizeof st->non_id_count);
    add(&st->restore_count, sizeof st->restore_count);
    add(st->restore_window, sizeof(uint32_t) * st->restore_count);
    add(&st->raw_len, sizeof st->raw_len);
    add(st->raw_bytes, st->raw_len);
    const auto* iso = static_cast<const iso2022kr_udata*>(iso2022kr_target ? st->to_enc_udata
                                                                           : st->from_enc_udata);
    add(&iso->curr_states, sizeof iso->curr_states);
    add(&iso->saved_states, sizeof iso->saved_states);
    return s;
}

// The fields of one UCS-2 or UTF word: the bits of the rest of it are never set.
inline void add_unicode_word(std::string& s, const unicode_udata& word) {
    const unsigned fields[] = {word.setup, word.byte_order, word.mark};
    s.append(reinterpret_cast<const char*>(fields), sizeof fields);
}

// ... and the UCS-2 codec's three fields; `ucs2_source` tells which side each codec is on.
inline std::string visible_state(const iconv_state* st, bool ucs2_source) {
    std::string s = visible_engine_state(st, ucs2_source);
    add_unicode_word(s, *static_cast<const unicode_udata*>(ucs2_source ? st->from_enc_udata
                                                                       : st->to_enc_udata));
    return s;
}

// What private data the other codec of a pair with ISO-2022-KR has.
enum class partner_state { none, unicode_word, unicode_stream };

inline std::string visible_state(const iconv_state* st, bool partner_is_source,
                                 partner_state partner) {
    std::string s = visible_engine_state(st, partner_is_source);
    const void* data = partner_is_source ? st->from_enc_udata : st->to_enc_udata;
    if (partner == partner_state::unicode_word) {
        add_unicode_word(s, *static_cast<const unicode_udata*>(data));
    } else if (partner == partner_state::unicode_stream) {
        const auto* stream = static_cast<const unicode_stream_udata*>(data);
        add_unicode_word(s, stream->current);
        add_unicode_word(s, stream->saved);
    }
    return s;
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_VISIBLE_STATE_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// ISO-2022-KR (RFC 1557) over KS X 1001:1998 (encodings/ksx1001.h).
//
// The writer emits ASCII as single bytes while shifted in, and KS X 1001 characters as their
// two 7-bit bytes between shift-out (0x0E) and shift-in (0x0F). The designator ESC $ ) C goes
// once per stream, immediately before the first double-byte character (not at the start of the
// text or of a line): text without Korean gets neither designator nor shifts. Every code point
// below 0x80, line ends included, is written shifted in, so the writer always shifts in before
// a line end. Shift-in at the end of the stream is written by the flush. Code points outside the
// repertoire are reported by ucs4_to_iso2022kr_inc, never by the writer.
//
// The reader accepts the designator anywhere and any number of times (at the start of the
// text, of every line, just before shift-out or while shifted out, where the bytes after it
// stay double-byte), and shift-out whether or not a designator was seen. A designator only
// designates: it changes neither the shift state nor the parse mode, and a complete one at the
// end of the input is consumed as bytes that stand for no character. While shifted out, only
// byte pairs 0x21..0x7E, SO, SI and ESC are allowed; a line end inside double-byte text is
// illegal. An ESC sequence or double-byte character cut off by the end of the input is reported
// as incomplete, so the caller presents it again. Designators and shifts before refused or
// cut-off bytes are consumed on their own, as bytes that stand for no character, so that the
// error stands at the refused bytes wherever the calls cut the input.
#ifndef ICV_ENCODINGS_ISO2022_KR_H
#define ICV_ENCODINGS_ISO2022_KR_H

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encodings/encoding_common.h"
#include "encodings/ksx1001.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/icv_assert.h"
#include "generic_iconv/icv_export.h"

extern "C" {
ICV_EXPORT extern const encoding_desc iso2022kr_desc;
}

// Its block functions (generic_iconv/block_codec.h), in encodings/ISO2022-KR.cpp.
extern const codec_blocks iso2022kr_blocks;

inline constexpr unsigned char ISO2022KR_SO = 0x0E;
inline constexpr unsigned char ISO2022KR_SI = 0x0F;
inline constexpr unsigned char ISO2022KR_ESC = 0x1B;
inline constexpr unsigned char ISO2022KR_DESIGNATOR[4] = {0x1B, 0x24, 0x29, 0x43};  // ESC $ ) C

// The reader's parse states.
enum iso2022kr_gstate : unsigned {
    G0 = 0,  // shifted in, at a character boundary
    G1 = 1,  // ESC seen, the rest of the designator expected
    G2 = 2,  // shifted out, at a character boundary
    G3 = 3,  // shifted out, first byte of a double-byte character seen
};

struct iso2022kr_states {
    unsigned _gstate : 4;          // reader: parse state
    unsigned _recover_gstate : 4;  // reader: boundary state an error returns to
    unsigned _shift_state : 4;     // 0: shifted in, 1: shifted out
    unsigned _designated : 8;      // writer: the designator has been written
};

static_assert(sizeof(iso2022kr_states) == 4, "the shift states are one 32-bit word");

struct iso2022kr_udata {
    iso2022kr_states curr_states;
    iso2022kr_states saved_states;  // snapshot taken before a character, put back on failure
};

inline int init_iso2022kr_udata(void** udata_ptr) {
    const bool first_use = *udata_ptr == nullptr;
    if (!allocate_udata_once(udata_ptr, sizeof(iso2022kr_udata))) return -1;
    auto* ust = static_cast<iso2022kr_udata*>(*udata_ptr);
    ust->curr_states = iso2022kr_states{};
    // A reset keeps the snapshot; a new block starts with a defined one, so that two
    // descriptors that did the same hold the same state.
    if (first_use) ust->saved_states = iso2022kr_states{};
    return 1;
}

inline void save_iso2022kr_udata(void* udata) {
    auto* ust = static_cast<iso2022kr_udata*>(udata);
    ust->saved_states = ust->curr_states;
}

inline void restore_iso2022kr_udata(void* udata) {
    auto* ust = static_cast<iso2022kr_udata*>(udata);
    ust->curr_states = ust->saved_states;
}

// --- the state as the rest of the tree may see it ----------------------------------------
// The run converters (modules/*_runs.h) and the gconv bridge ask these; nothing outside this
// header knows the fields or their bit layout.

// The reader's shift mode where it stands between characters with its parse state and its
// shift state agreeing, as after every character but a designator read while shifted out:
// 0 shifted in, 1 shifted out; -1 anywhere else.
inline int iso2022kr_reader_boundary_mode(const void* udata) {
    const iso2022kr_states s = static_cast<const iso2022kr_udata*>(udata)->curr_states;
    if (s._gstate == G0 && s._shift_state == 0) return 0;
    if (s._gstate == G2 && s._shift_state == 1) return 1;
    return -1;
}

// The reader's state word (see iso2022kr_pack_state) after a character read in the given
// mode, from the state word `from`.
inline uint32_t iso2022kr_reader_after_character(uint32_t from, bool shifted_out) {
    const uint32_t boundary = shifted_out ? G2 : G0;
    return (from & ~uint32_t{0xFFF}) | boundary | (boundary << 4) | ((shifted_out ? 1u : 0u) << 8);
}

// The writer: whether the designator has been written, and the shift state (1 shifted out).
inline bool iso2022kr_writer_designated(const void* udata) {
    return static_cast<const iso2022kr_udata*>(udata)->curr_states._designated != 0;
}
inline unsigned iso2022kr_writer_shift(const void* udata) {
    return static_cast<const iso2022kr_udata*>(udata)->curr_states._shift_state;
}
// After characters written by someone else: the shift state they left the output in, and the
// one before the last of them, which the snapshot takes (as after the codec's own write).
inline void iso2022kr_writer_after_characters(void* udata, unsigned shift_before_last,
                                              unsigned shift) {
    auto* ust = static_cast<iso2022kr_udata*>(udata);
    ust->saved_states = ust->curr_states;
    ust->saved_states._shift_state = shift_before_last != 0 ? 1 : 0;
    ust->curr_states._shift_state = shift != 0 ? 1 : 0;
}

// The whole current state as one word, for keeping it outside the private data between
// calls or while a run converter reads ahead: only the bits of ISO2022KR_STATE_BITS are used.
inline constexpr uint32_t ISO2022KR_STATE_BITS = 0xFFFFF;
inline uint32_t iso2022kr_pack_states(const iso2022kr_states& s) {
    return s._gstate | (s._recover_gstate << 4) | (s._shift_state << 8) | (s._designated << 12);
}
inline iso2022kr_states iso2022kr_unpack_states(uint32_t word) {
    iso2022kr_states s{};
    s._gstate = word & 0xF;
    s._recover_gstate = (word >> 4) & 0xF;
    s._shift_state = (word >> 8) & 0xF;
    s._designated = (word >> 12) & 0xFF;
    return s;
}
inline uint32_t iso2022kr_pack_state(const void* udata) {
    return iso2022kr_pack_states(static_cast<const iso2022kr_udata*>(udata)->curr_states);
}
// Sets the current state and the snapshot (the state before the last character) from words.
inline void iso2022kr_set_state(void* udata, uint32_t current, uint32_t snapshot) {
    auto* ust = static_cast<iso2022kr_udata*>(udata);
    ust->curr_states = iso2022kr_unpack_states(current);
    ust->saved_states = iso2022kr_unpack_states(snapshot);
}
inline void iso2022kr_unpack_state(void* udata, uint32_t word) {
    iso2022kr_set_state(udata, word, word);
}

// Writes one internal code with whatever designator and shift it needs. The whole sequence
// (at most 7 bytes) is assembled first, so a character is written whole or not at all.
inline int output_iso2022kr_char(iconv_state* st, uint32_t inc, char* outbuf,
                                 size_t outbytesleft) {
    auto* ust = static_cast<iso2022kr_udata*>(st->to_enc_udata);
    const unsigned lead = (inc >> 8) & 0xFF;
    const unsigned low = inc & 0xFF;
    const iso2022kr_states curr = ust->curr_states;

    unsigned char sequence[7];
    size_t len = 0;
    unsigned shift_state = 0;
    unsigned designated = curr._designated;
    if (lead == 0) {
        if (curr._shift_state != 0) sequence[len++] = ISO2022KR_SI;
        sequence[len++] = static_cast<unsigned char>(low);
    } else {
        if (curr._designated == 0) {
            std::memcpy(sequence, ISO2022KR_DESIGNATOR, sizeof(ISO2022KR_DESIGNATOR));
            len = sizeof(ISO2022KR_DESIGNATOR);
            designated = 1;
        }
        if (curr._shift_state != 1) sequence[len++] = ISO2022KR_SO;
        sequence[len++] = static_cast<unsigned char>(lead);
        sequence[len++] = static_cast<unsigned char>(low);
        shift_state = 1;
    }
    if (len > outbytesleft) {
        st->_errno = E2BIG;
        return 0;
    }
    ust->curr_states._shift_state = shift_state;
    ust->curr_states._designated = designated;
    std::memcpy(outbuf, sequence, len);
    return static_cast<int>(len);
}

// Returns the output to the shifted-in state at the end of a stream.
inline int reset_iso2022kr_shift_state(iconv_state* st, char* outbuf, size_t outbytesleft) {
    auto* ust = static_cast<iso2022kr_udata*>(st->to_enc_udata);
    ICV_ASSERT(ust);
    if (st->_errno != 0 || ust->curr_states._shift_state == 0) return 0;
    if (outbytesleft == 0) {
        st->_errno = E2BIG;
        return 0;
    }
    outbuf[0] = static_cast<char>(ISO2022KR_SI);
    ust->curr_states._shift_state = 0;
    return 1;
}

// --- the reader ---------------------------------------------------------------------------

// An error returns the reader to the boundary state recorded here.
inline void _save_recover_states(iso2022kr_udata* ust) {
    ICV_ASSERT(ust->curr_states._gstate == G0 || ust->curr_states._gstate == G2);
    ust->curr_states._recover_gstate = ust->curr_states._gstate;
}

// Leaves in the engine state the bytes that hexadecimal text should show for this character:
// its own bytes, after the designator and the shift byte that give them their meaning. A
// record left by the read before (designators and shifts read alone, or an earlier attempt at
// the same input) passes that context on: a designator at its start, and the shift byte after
// it. Its character bytes are dropped, and never taken for context: they may hold an SI or SO
// of their own (ESC SI), which a retry would otherwise show twice.
inline void record_iso2022kr_raw_bytes(iconv_state* st, const iso2022kr_udata* ust,
                                       bool designator_seen, bool shift_seen,
                                       const unsigned char* begin, const unsigned char* end) {
    const bool earlier_designator =
        st->raw_len >= sizeof(ISO2022KR_DESIGNATOR) &&
        std::memcmp(st->raw_bytes, ISO2022KR_DESIGNATOR, sizeof(ISO2022KR_DESIGNATOR)) == 0;
    const size_t shift_at = earlier_designator ? sizeof(ISO2022KR_DESIGNATOR) : 0;
    const bool earlier_shift = st->raw_len > shift_at && (st->raw_bytes[shift_at] == ISO2022KR_SO ||
                                                          st->raw_bytes[shift_at] == ISO2022KR_SI);
    const bool designator_wanted = designator_seen || earlier_designator;
    const bool shift_wanted = shift_seen || earlier_shift;
    size_t len = 0;
    if (designator_wanted) {
        std::memcpy(st->raw_bytes, ISO2022KR_DESIGNATOR, sizeof(ISO2022KR_DESIGNATOR));
        len = sizeof(ISO2022KR_DESIGNATOR);
    }
    if (shift_wanted)
        st->raw_bytes[len++] = ust->curr_states._shift_state == 1 ? ISO2022KR_SO : ISO2022KR_SI;
    if (begin != nullptr) {
        std::memcpy(st->raw_bytes + len, begin, static_cast<size_t>(end - begin));
        len += static_cast<size_t>(end - begin);
    }
    st->raw_len = len;
}

// Reads one character, with the designators and shift bytes before it. Returns the bytes
// consumed; on illegal input they include the offending bytes, so a policy can step over them.
// Designators and shifts before bytes that are refused or cut off, or before a pair with no
// character, are consumed alone, as bytes that stand for no character.
inline int read_iso2022kr_char(iconv_state* st, const char* inbuf, size_t inbytesleft,
                               uint32_t* inc_out) {
    ICV_ASSERT(st != NULL && inbuf != NULL && inbytesleft != 0 && st->_errno == 0);
    auto* ust = static_cast<iso2022kr_udata*>(st->from_enc_udata);
    iso2022kr_states& cs = ust->curr_states;
    const auto* in = reinterpret_cast<const unsigned char*>(inbuf);
    static constexpr unsigned char designator_tail[3] = {0x24, 0x29, 0x43};  // $ ) C

    unsigned char collected[4];
    size_t collected_len = 0;
    const unsigned char* begin = nullptr;  // where the character or the offending bytes begin
    size_t esc_at = 0;
    unsigned esc_from = G0;  // the boundary state the ESC was read in
    bool designator_seen = false;
    bool shift_seen = false;
    size_t i = 0;  // bytes consumed

    auto illegal = [&](const unsigned char* offending) {
        st->_errno = EILSEQ;
        cs._gstate = cs._recover_gstate;
        begin = offending;
    };
    // The designators and shifts before `unit_at` as a read of their own, which yields no
    // character: the unit there is the next read's. (A character ends a read, so nothing else
    // stands before a unit.) They are recorded whatever the policy, as the context of the next
    // read, whose policy the caller may choose after this one.
    auto prefix_alone = [&](size_t unit_at) {
        st->_errno = 0;
        *inc_out = INC_NO_CHARACTER;
        record_iso2022kr_raw_bytes(st, ust, designator_seen, shift_seen, nullptr, nullptr);
        return static_cast<int>(unit_at);
    };
    auto incomplete = [&](size_t unit_at) {
        cs._gstate = cs._recover_gstate;
        if (unit_at != 0) return prefix_alone(unit_at);
        st->_errno = EINVAL;
        return 0;
    };

    for (;;) {
        const unsigned char b = in[i];
        if ((cs._gstate == G0 || cs._gstate == G2) && collected_len != 0) break;  // next character
        switch (cs._gstate) {
            case G0:
                if (b == ISO2022KR_ESC) {
                    cs._gstate = G1;
                    esc_at = i;
                    esc_from = G0;
                } else if (b == ISO2022KR_SO) {
                    cs._gstate = G2;
                    cs._shift_state = 1;
                    _save_recover_states(ust);
                    shift_seen = true;
                } else if (b == ISO2022KR_SI) {
                    cs._shift_state = 0;
                    _save_recover_states(ust);
                    shift_seen = true;
                } else if (b >= 0x80) {
                    illegal(in + i);
                } else {
                    collected[collected_len++] = b;
                    begin = in + i;
                    _save_recover_states(ust);
                }
                break;
            case G1: {
                const size_t left = inbytesleft - i;
                const size_t compared = std::min(left, sizeof designator_tail);
                const bool matches = std::memcmp(in + i, designator_tail, compared) == 0;
                if (left < sizeof designator_tail && matches) return incomplete(esc_at);
                if (!matches) {
                    illegal(in + esc_at);
                    break;
                }
                i += sizeof designator_tail - 1;  // the last of the three is consumed below
                cs._gstate = esc_from;  // shifted out, the bytes after it are still pairs
                _save_recover_states(ust);
                designator_seen = true;
                break;
            }
            case G2:
                if (b == ISO2022KR_SI) {
                    cs._shift_state = 0;
                    cs._gstate = G0;
                    _save_recover_states(ust);
                    shift_seen = true;
                } else if (b == ISO2022KR_SO) {
                    cs._shift_state = 1;
                    _save_recover_states(ust);
                    shift_seen = true;
                } else if (b == ISO2022KR_ESC) {
                    cs._gstate = G1;
                    esc_at = i;
                    esc_from = G2;
                } else if (b < 0x21 || b > 0x7E) {
                    illegal(in + i);
                } else {
                    collected[collected_len++] = b;
                    begin = in + i;
                    cs._gstate = G3;
                }
                break;
            case G3:
                if (b >= 0x21 && b <= 0x7E) {
                    collected[collected_len++] = b;
                    cs._gstate = G2;
                    _save_recover_states(ust);
                } else {
                    illegal(begin);  // the first byte and this one
                }
                break;
            default:
                illegal(in + i);
                break;
        }
        ++i;
        if (st->_errno != 0) break;
        if (i < inbytesleft) continue;
        if (cs._gstate == G1) return incomplete(esc_at);
        if (cs._gstate == G3) return incomplete(static_cast<size_t>(begin - in));
        break;
    }

    if (st->_errno != 0 && begin != in) return prefix_alone(static_cast<size_t>(begin - in));
    if (st->_errno == 0 && collected_len == 0) return prefix_alone(i);  // at the end of the input
    if (st->_errno == 0) {
        ICV_ASSERT(collected_len <= 4);
        *inc_out = mb_to_inc(collected, collected_len);
        // A pair with no character is refused by the engine: the designators and shifts before
        // it are read alone, as before the bytes the reader refuses itself.
        uint32_t code_point = 0;
        size_t code_point_len = 0;
        if (collected_len == 2 && begin != in &&
            iso2022kr_inc_to_ucs4(&code_point, &code_point_len, *inc_out) <= 0)
            return prefix_alone(static_cast<size_t>(begin - in));
    }
    if (st->flags & (CONV_ILLEGAL_REPLACE_HEX | CONV_NON_ID_REPLACE_HEX))
        record_iso2022kr_raw_bytes(st, ust, designator_seen, shift_seen, begin, in + i);
    return static_cast<int>(i);
}

// Of the bytes a read took, those of its character: the designators and shifts before it are
// the reader's own, read with the character when it is there whole and alone when it is not.
inline int iso2022kr_character_bytes(const char* inbuf, int len) {
    int at = 0;
    while (at < len) {
        const auto b = static_cast<unsigned char>(inbuf[at]);
        if (b == ISO2022KR_SO || b == ISO2022KR_SI) {
            ++at;
        } else if (b == ISO2022KR_ESC && len - at >= static_cast<int>(sizeof ISO2022KR_DESIGNATOR) &&
                   std::memcmp(inbuf + at, ISO2022KR_DESIGNATOR, sizeof ISO2022KR_DESIGNATOR) == 0) {
            at += sizeof ISO2022KR_DESIGNATOR;
        } else {
            break;
        }
    }
    return len - at;
}

// The descriptor's contents, visible at compile time so that a module's own conversion loop
// calls the operations directly; iso2022kr_desc, the exported descriptor, holds the same.
inline constexpr encoding_desc iso2022kr_descriptor = make_encoding_desc({
    .init_udata = init_iso2022kr_udata,
    .save_udata = save_iso2022kr_udata,
    .restore_udata = restore_iso2022kr_udata,
    .read_char = read_iso2022kr_char,
    .output_char = output_iso2022kr_char,
    .reset_shift_state = reset_iso2022kr_shift_state,
    .inc_to_ucs4 = iso2022kr_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_iso2022kr_inc,
    .character_bytes = iso2022kr_character_bytes,
    .blocks = &iso2022kr_blocks,
});

#endif  // ICV_ENCODINGS_ISO2022_KR_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// Private data shared by the Unicode codecs: which byte order the stream uses and whether a
// byte-order mark is still to be written. One 32-bit word; only bits 0..11 carry state.
//
// The codecs that take a mark only at the start of a stream (UTF-8, the UTF-16 family) keep
// the word with a snapshot of it, unicode_stream_udata: there the setup field also says that
// the stream has begun, which the engine must be able to undo when it gives a character back.
#ifndef ICV_ENCODINGS_UCS_COMMON_H
#define ICV_ENCODINGS_UCS_COMMON_H

#include <cstddef>
#include <cstdint>

#include "encodings/encoding_common.h"
#include "generic_iconv/generic_iconv.h"

struct unicode_udata {
    unsigned setup : 4;       // 0: byte order not yet assigned; 1: assigned
    unsigned byte_order : 4;  // 1: little-endian; 0: big-endian (once assigned)
    unsigned mark : 4;        // 1: no byte-order mark is to be written
};

static_assert(sizeof(unicode_udata) == 4, "the Unicode codecs' private data is one 32-bit word");

inline constexpr unsigned UCS_LITTLE_ENDIAN = 1;
inline constexpr unsigned UCS_BIG_ENDIAN = 0;

inline constexpr uint32_t UCS_BYTE_ORDER_MARK = 0xFEFF;

// Creates the word on first use (allocated, not zeroed: only the three fields are ever used) and
// clears the three fields, so a reset costs no allocation.
inline int init_unicode_udata(void** udata_ptr) {
    if (!allocate_udata_once(udata_ptr, sizeof(unicode_udata))) return -1;
    auto* word = static_cast<unicode_udata*>(*udata_ptr);
    word->setup = 0;
    word->byte_order = 0;
    word->mark = 0;
    return 1;
}

// Whether the first read or write of the stream has assigned the byte order yet.
inline bool unicode_byte_order_assigned(const void* udata) {
    return static_cast<const unicode_udata*>(udata)->setup != 0;
}

// The word as a value, for keeping it outside the private data between calls: only the bits
// of UNICODE_STATE_BITS are used.
inline constexpr uint32_t UNICODE_STATE_BITS = 0xFFF;
inline uint32_t unicode_pack_state(const void* udata) {
    const auto* word = static_cast<const unicode_udata*>(udata);
    return word->setup | (word->byte_order << 4) | (word->mark << 8);
}
inline void unicode_unpack_state(void* udata, uint32_t packed) {
    auto* word = static_cast<unicode_udata*>(udata);
    word->setup = packed & 0xF;
    word->byte_order = (packed >> 4) & 0xF;
    word->mark = (packed >> 8) & 0xF;
}

// Fixes the stream's byte order; a writer that begins its stream with a mark asks for one.
inline void assign_byte_order(unicode_udata* word, unsigned byte_order, bool mark_to_write) {
    word->byte_order = byte_order;
    word->setup = 1;
    word->mark = mark_to_write ? 0 : 1;
}

// UCS-2LE is little-endian only and never writes a mark.
inline void assign_endianness(unicode_udata* word) {
    assign_byte_order(word, UCS_LITTLE_ENDIAN, false);
}

// The byte order is never taken from the input: a leading mark is not examined, and big-endian
// input is not recognised, so detection leaves the word as assigned.
inline void detect_endianness(unicode_udata* /*word*/, const char* /*inbuf*/) {}

inline void set_endianness(unicode_udata* word, const char* inbuf) {
    assign_endianness(word);
    detect_endianness(word, inbuf);
}

// A 16-bit code unit in the stream's byte order.
inline uint32_t load_unit16(const unsigned char* bytes, unsigned byte_order) {
    return byte_order == UCS_LITTLE_ENDIAN ? bytes[0] | (static_cast<uint32_t>(bytes[1]) << 8)
                                           : (static_cast<uint32_t>(bytes[0]) << 8) | bytes[1];
}

// Bits 0..15 of `unit` in the stream's byte order; higher bits are ignored.
inline void store_unit16(char* out, uint32_t unit, unsigned byte_order) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>((unit >> 8) & 0xFF);
    out[0] = byte_order == UCS_LITTLE_ENDIAN ? low : high;
    out[1] = byte_order == UCS_LITTLE_ENDIAN ? high : low;
}

// --- the word with its snapshot ------------------------------------------------------------

struct unicode_stream_udata {
    unicode_udata current;
    unicode_udata saved;  // taken before a character, put back when the engine gives it back
};

static_assert(sizeof(unicode_stream_udata) == 8, "the word and its snapshot");

inline int init_unicode_stream_udata(void** udata_ptr) {
    if (!allocate_udata_once(udata_ptr, sizeof(unicode_stream_udata))) return -1;
    auto* ust = static_cast<unicode_stream_udata*>(*udata_ptr);
    ust->current = unicode_udata{};
    ust->saved = unicode_udata{};
    return 1;
}

inline void save_unicode_stream_udata(void* udata) {
    auto* ust = static_cast<unicode_stream_udata*>(udata);
    ust->saved = ust->current;
}

inline void restore_unicode_stream_udata(void* udata) {
    auto* ust = static_cast<unicode_stream_udata*>(udata);
    ust->current = ust->saved;
}

inline unicode_udata* unicode_stream_word(void* udata) {
    return &static_cast<unicode_stream_udata*>(udata)->current;
}

// For a fast path of a reader: whether the stream has begun, so that a mark is a character
// like any other; and, once it has, the state after characters read by someone else, whose
// snapshot is the state before the last of them (the same, the stream having begun).
inline bool unicode_stream_begun(const void* udata) {
    return static_cast<const unicode_stream_udata*>(udata)->current.setup != 0;
}
inline void unicode_stream_after_characters(void* udata) {
    auto* ust = static_cast<unicode_stream_udata*>(udata);
    ust->saved = ust->current;
}

// --- code points -----------------------------------------------------------------------------

inline constexpr uint32_t UNICODE_LAST_CODE_POINT = 0x10FFFF;

constexpr bool is_surrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The codecs whose internal code is the code point itself: every code but the no-character
// code is its own UCS-4 value.
inline int unicode_inc_to_ucs4(uint32_t* ucs4_out, size_t* ucs4_len_out, uint32_t inc) {
    if (inc == INC_NO_CHARACTER) return -1;
    *ucs4_out = inc;
    *ucs4_len_out = sizeof(uint32_t);
    return sizeof(uint32_t);
}

// Every Unicode scalar value (a code point that is not a surrogate), noncharacters included,
// has a form in UTF-8 and UTF-16.
inline int ucs4_to_unicode_inc(uint32_t* inc_out, const uint32_t* ucs4, size_t /*ucs4_len*/) {
    const uint32_t cp = *ucs4;
    if (cp > UNICODE_LAST_CODE_POINT || is_surrogate(cp)) return 0;
    *inc_out = cp;
    return sizeof(uint32_t);
}

#endif  // ICV_ENCODINGS_UCS_COMMON_H

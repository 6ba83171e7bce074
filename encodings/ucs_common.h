// Private data shared by the Unicode codecs: which byte order the stream uses and whether a
// byte-order mark is still to be written. One 32-bit word; only bits 0..11 carry state.
#ifndef ICV_ENCODINGS_UCS_COMMON_H
#define ICV_ENCODINGS_UCS_COMMON_H

#include <cstdint>

#include "encodings/encoding_common.h"

struct unicode_udata {
    unsigned setup : 4;       // 0: byte order not yet assigned; 1: assigned
    unsigned byte_order : 4;  // 1: little-endian
    unsigned mark : 4;        // 1: no byte-order mark is to be written
};

static_assert(sizeof(unicode_udata) == 4, "the Unicode codecs' private data is one 32-bit word");

inline constexpr unsigned UCS_LITTLE_ENDIAN = 1;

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

// This codec family is little-endian only and never writes a mark.
inline void assign_endianness(unicode_udata* word) {
    word->byte_order = UCS_LITTLE_ENDIAN;
    word->setup = 1;
    word->mark = 1;
}

// The byte order is never taken from the input: a leading mark is not examined, and big-endian
// input is not recognised, so detection leaves the word as assigned.
inline void detect_endianness(unicode_udata* /*word*/, const char* /*inbuf*/) {}

inline void set_endianness(unicode_udata* word, const char* inbuf) {
    assign_endianness(word);
    detect_endianness(word, inbuf);
}

#endif  // ICV_ENCODINGS_UCS_COMMON_H

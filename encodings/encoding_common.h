// Helpers shared by the codecs.
#ifndef ICV_ENCODINGS_ENCODING_COMMON_H
#define ICV_ENCODINGS_ENCODING_COMMON_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The value of a hexadecimal digit given as a code point or single-byte internal code: 0..9 for
// "0".."9", 10..15 for "A".."F" and "a".."f", -1 for anything else. The whole value is compared,
// so nothing above 0xFF is a digit.
inline int ascii_hex_to_int(int c) {
    if (c >= 0x30 && c <= 0x39) return c - 0x30;
    if (c >= 0x41 && c <= 0x46) return c - 0x41 + 10;
    if (c >= 0x61 && c <= 0x66) return c - 0x61 + 10;
    return -1;
}

// A codec's private data on first use: allocates `size` bytes when *udata_ptr is still null.
// False, with errno ENOMEM, when there is no memory; an existing block is kept.
inline bool allocate_udata_once(void** udata_ptr, size_t size) {
    if (*udata_ptr != nullptr) return true;
    void* block = std::malloc(size);
    if (block == nullptr) {
        errno = ENOMEM;
        return false;
    }
    *udata_ptr = block;
    return true;
}

// Packs up to four bytes of a multi-byte character into an internal code, most significant
// first: one byte gives 0x00..0xFF, two give lead * 256 + trail.
inline uint32_t mb_to_inc(const unsigned char* bytes, size_t len) {
    uint32_t inc = 0;
    for (size_t i = 0; i < len; ++i) inc = (inc << 8) | bytes[i];
    return inc;
}

#endif  // ICV_ENCODINGS_ENCODING_COMMON_H

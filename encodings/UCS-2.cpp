// SPDX-License-Identifier: LGPL-2.1-or-later
#include "encodings/UCS-2.h"

#include <algorithm>

#include "generic_iconv/block_codec.h"

namespace {

// The byte order is the codec's, assigned by the first read or write of a stream: a block
// begins after it. The private data is that one word, which characters do not change.
bool ucs2_block_ready(const void* udata) { return unicode_byte_order_assigned(udata); }
void after_ucs2_read(void*, const uint32_t*, size_t) {}

// Units that are characters: not NUL, not the mark (which the reader drops wherever it stands),
// not a surrogate or U+FFFE or U+FFFF.
template <unsigned Order>
size_t read_ucs2_block(const void*, const unsigned char* in, size_t len, uint32_t* code_points,
                       size_t most, size_t* consumed) {
    const size_t units = std::min(len / 2, most);
    size_t n = 0;
    for (; n < units; ++n) {
        const uint32_t unit = load_unit16(in + 2 * n, Order);
        if (unit == 0 || unit == UCS2_BYTE_ORDER_MARK || is_ucs2_noncharacter_or_surrogate(unit))
            break;
        code_points[n] = unit;
    }
    *consumed = 2 * n;
    return n;
}

size_t ucs2_bytes_of(const void*, const unsigned char*, size_t, const uint32_t*, size_t count) {
    return 2 * count;
}

template <unsigned Order>
size_t write_ucs2_block(void*, const uint32_t* code_points, size_t count, unsigned char* out,
                        size_t room, size_t* written) {
    const size_t fit = std::min(count, room / 2);
    size_t n = 0;
    for (; n < fit; ++n) {
        uint32_t unit = 0;
        if (ucs4_to_ucs2_inc(&unit, &code_points[n], sizeof(uint32_t)) <= 0) break;
        store_unit16(reinterpret_cast<char*>(out + 2 * n), unit, Order);
    }
    *written = 2 * n;
    return n;
}

template <unsigned Order>
constexpr codec_blocks ucs2_blocks_in() {
    return {ucs2_block_ready, read_ucs2_block<Order>, ucs2_bytes_of,
            after_ucs2_read,  ucs2_block_ready,       write_ucs2_block<Order>};
}

}  // namespace

constinit const codec_blocks ucs2le_blocks = ucs2_blocks_in<UCS_LITTLE_ENDIAN>();
constinit const codec_blocks ucs2be_blocks = ucs2_blocks_in<UCS_BIG_ENDIAN>();

extern "C" {

const encoding_desc ucs2le_desc = ucs2le_descriptor;
const encoding_desc ucs2be_desc = ucs2be_descriptor;

}  // extern "C"

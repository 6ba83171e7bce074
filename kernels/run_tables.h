// SPDX-License-Identifier: LGPL-2.1-or-later
// The direct indexes the run kernels look characters up in, derived from the KS X 1001 tables at
// compile time and made once (kernels/run_tables.cpp): one probe per code unit (UCS-2LE to ISO-2022-KR) or per byte pair (ISO-2022-KR
// to UCS-2LE), no range checks. Both end in two spare entries, so that a 32-bit load or a vector
// gather of 32-bit elements at the last index reads inside the table.
#ifndef ICV_KERNELS_RUN_TABLES_H
#define ICV_KERNELS_RUN_TABLES_H

#include <cstddef>
#include <cstdint>

#include "encodings/UCS-2.h"
#include "encodings/ksx1001.h"

namespace icv::kernels {

// What a run writes for each code unit, after the shift it may need: an ASCII character as
// c * 256 (one byte, c, and a zero), a KS X 1001 character as its two bytes, 0 for a unit that
// leaves the run (NUL, a byte-order mark, illegal input). Double-byte codes have a non-zero
// second byte, ASCII ones a zero one. A character the codec lacks is RUN_UNMAPPABLE: under the
// default policy the run writes the "?" the loop would write, and counts it.
inline constexpr uint16_t RUN_UNMAPPABLE = 0xFFFF;  // above every code, ASCII or KS X 1001
inline constexpr uint32_t RUN_QUESTION_MARK = uint32_t{'?'} << 8;

inline constexpr size_t GATHER_PADDING = 2;

struct ucs2le_iso2022kr_run_codes {
    uint16_t code[0x10000 + GATHER_PADDING];
};

constexpr ucs2le_iso2022kr_run_codes make_ucs2le_iso2022kr_run_codes() {
    const ksx1001_encode_index encode = make_ksx1001_encode_index();
    ucs2le_iso2022kr_run_codes table{};
    for (uint32_t c = 0x01; c < 0x80; ++c) table.code[c] = static_cast<uint16_t>(c << 8);
    for (uint32_t c = 0x80; c < 0x10000; ++c) {
        const bool illegal = is_ucs2_noncharacter_or_surrogate(c) || c == UCS2_BYTE_ORDER_MARK;
        table.code[c] = encode.inc[c] != 0 ? encode.inc[c]
                        : illegal          ? 0
                                           : RUN_UNMAPPABLE;
    }
    return table;
}

extern const ucs2le_iso2022kr_run_codes ucs2le_iso2022kr_run_code;

// The code point of each two-byte pair while shifted out, indexed by the pair read as a
// little-endian word (the first byte low), so that a vector kernel looks a pair up with one
// 16-bit load of the input; 0 for a pair that is no KS X 1001 character (a byte outside
// 0x21..0x7E included).
struct iso2022kr_ucs2le_pair_table {
    uint16_t code_point[0x10000 + GATHER_PADDING];
};

constexpr iso2022kr_ucs2le_pair_table make_iso2022kr_ucs2le_pair_table() {
    const ksx1001_decode_index decode = make_ksx1001_decode_index();
    iso2022kr_ucs2le_pair_table table{};
    for (uint32_t pair = 0; pair < 0x10000; ++pair)
        if (ksx1001_decode_index::covers(pair))
            table.code_point[(pair >> 8) | ((pair & 0xFF) << 8)] =
                decode.code_point[ksx1001_decode_index::slot(pair)];
    return table;
}

extern const iso2022kr_ucs2le_pair_table iso2022kr_ucs2le_pair;

// The index of the pair at `at` in that table.
inline uint32_t pair_word(const unsigned char* at) {
    return at[0] | (static_cast<uint32_t>(at[1]) << 8);
}

}  // namespace icv::kernels

#endif  // ICV_KERNELS_RUN_TABLES_H

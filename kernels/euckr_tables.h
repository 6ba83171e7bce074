// SPDX-License-Identifier: LGPL-2.1-or-later
// The direct indexes of the run kernels between EUC-KR (and CP949) and ISO-2022-KR, derived from
// the codecs' tables at compile time and made once (kernels/euckr_tables.cpp): what a run
// writes for each two bytes of EUC-KR or CP949, and which pairs the two codes write byte for
// byte, so that a character cannot come out otherwise than through the per-character loop.
#ifndef ICV_KERNELS_EUCKR_TABLES_H
#define ICV_KERNELS_EUCKR_TABLES_H

#include <cstddef>
#include <cstdint>

#include "encodings/CP949.h"
#include "encodings/ksx1001.h"
#include "kernels/run_tables.h"

namespace icv::kernels {

// What a run writes for the two bytes at the input, first * 256 + second: for an ASCII first
// byte (NUL but) that byte times 256 (one byte written, whatever follows it); for a two-byte
// code of KS X 1001 its ISO-2022-KR code, both bytes 0x21..0x7E; for one of CP949's extension
// codes RUN_UNMAPPABLE, a character ISO-2022-KR lacks (EUC-KR reads no such code: there the
// run ends); 0 for everything else, where the run ends: NUL, bytes that begin no character, a
// code that is no character, and the five extension codes of syllables KS X 1001 has in its
// user-defined row (from CP949 the loop writes those). One lookup per character, no range
// checks; as the UCS-2LE pair's direct index, double-byte codes have a non-zero second byte.
struct euckr_iso2022kr_run_codes {
    uint16_t code[0x10000];
};

constexpr euckr_iso2022kr_run_codes make_euckr_iso2022kr_run_codes() {
    const ksx1001_decode_index decode = make_ksx1001_decode_index();
    const cp949_extension_index extension = make_cp949_extension_index();
    const ucs2le_iso2022kr_run_codes run_codes = make_ucs2le_iso2022kr_run_codes();
    euckr_iso2022kr_run_codes table{};
    // What euckr_code_point gives, then what the UCS-2LE pair's run writes for it.
    for (uint32_t lead = 0xA1; lead <= 0xFE; ++lead)
        for (uint32_t trail = 0xA1; trail <= 0xFE; ++trail) {
            const uint32_t cp = decode.code_point[ksx1001_decode_index::slot(
                ((lead << 8) | trail) & KSX1001_7BIT_MASK)];
            const uint32_t code = cp == 0 ? 0 : run_codes.code[cp];
            table.code[(lead << 8) | trail] =
                code == RUN_UNMAPPABLE || (code & 0xFF) == 0 ? 0 : static_cast<uint16_t>(code);
        }
    for (uint32_t lead = cp949_extension_index::lead_first; lead <= cp949_extension_index::lead_last;
         ++lead)
        for (uint32_t trail = cp949_extension_index::trail_first;
             trail <= cp949_extension_index::trail_last; ++trail) {
            const uint32_t cp = extension.code_point[cp949_extension_index::slot((lead << 8) | trail)];
            if (cp != 0 && run_codes.code[cp] == RUN_UNMAPPABLE)
                table.code[(lead << 8) | trail] = RUN_UNMAPPABLE;
        }
    for (uint32_t lead = 0x01; lead < 0x80; ++lead)
        for (uint32_t next = 0; next < 0x100; ++next)
            table.code[(lead << 8) | next] = static_cast<uint16_t>(lead << 8);
    return table;
}

extern const euckr_iso2022kr_run_codes euckr_iso2022kr_run_code;

// The KS X 1001 pairs that ISO-2022-KR and EUC-KR (and CP949) write byte for byte both ways: the
// pair is a character, the EUC-KR code of its code point is the pair with the high bits set, and
// CP949 writes that code too. Every character of KS X 1001 but the five syllables at the end of
// the user-defined row 0x49, which CP949 writes as extension codes. `bits` is indexed by the
// pair, first byte * 256 + second; `full_rows` by a first byte below 0x80, 0xFF for the rows
// whose every cell (0x21..0x7E) is such a pair, 0 for the others.
struct ksx1001_plain_pairs {
    uint8_t bits[0x10000 / 8];
    uint8_t full_rows[0x80];

    bool has(uint32_t pair) const { return (bits[pair >> 3] >> (pair & 7)) & 1; }
};

constexpr ksx1001_plain_pairs make_ksx1001_plain_pairs() {
    const ksx1001_decode_index decode = make_ksx1001_decode_index();
    const ksx1001_encode_index encode = make_ksx1001_encode_index();
    const cp949_extension_index extension = make_cp949_extension_index();
    ksx1001_plain_pairs t{};
    for (uint32_t row = 0x21; row <= 0x7E; ++row) {
        uint32_t cells = 0;
        for (uint32_t cell = 0x21; cell <= 0x7E; ++cell) {
            const uint32_t pair = (row << 8) | cell;
            const uint32_t cp = decode.code_point[ksx1001_decode_index::slot(pair)];
            const uint32_t syllable = cp - CP949_SYLLABLES_FIRST;
            const bool cp949_extension_code =
                syllable < CP949_SYLLABLES_COUNT && extension.code[syllable] != 0;
            if (cp == 0 || encode.inc[cp] != pair || cp949_extension_code) continue;
            t.bits[pair >> 3] = static_cast<uint8_t>(t.bits[pair >> 3] | (1u << (pair & 7)));
            ++cells;
        }
        t.full_rows[row] = cells == 0x7E - 0x21 + 1 ? 0xFF : 0;
    }
    return t;
}

extern const ksx1001_plain_pairs ksx1001_plain;

}  // namespace icv::kernels

#endif  // ICV_KERNELS_EUCKR_TABLES_H

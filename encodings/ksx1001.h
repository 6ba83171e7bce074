// SPDX-License-Identifier: LGPL-2.1-or-later
// The repertoire of the ISO-2022-KR codec: KS X 1001:1998, the Hangul syllables of Unicode 1.1
// (U+3400..U+3D2D) as aliases of the modern ones, five extra syllables at the end of row 0xC9,
// and the user-defined rows 0xC9 and 0xFE mapped to U+F700..U+F7BB.
//
// Internal codes are the 7-bit form that stands on the wire: a single byte 0x00..0x7F, or row
// byte * 256 + cell byte, each 0x21..0x7E. The tables hold the 8-bit (EUC-KR) form; the
// conversions answer from direct indexes derived from them at compile time.
#ifndef ICV_ENCODINGS_KSX1001_H
#define ICV_ENCODINGS_KSX1001_H

#include <cstddef>
#include <cstdint>

#include "encodings/code_pair.h"
#include "encodings/ksx1001_tables.h"

inline constexpr uint32_t KSX1001_7BIT_MASK = 0x7F7F;
inline constexpr uint32_t KSX1001_8BIT_BITS = 0x8080;

// User-defined area: U+F700 + k, k = 0..93 in row 0xC9, k = 94..187 in row 0xFE.
inline constexpr uint32_t KSX1001_USER_FIRST = 0xF700;
inline constexpr uint32_t KSX1001_USER_LAST = 0xF7BB;
inline constexpr uint32_t KSX1001_USER_ROW_CELLS = 94;
// Cells of row 0xC9 that decode to the five extra syllables rather than to private use.
inline constexpr uint32_t KSX1001_EXTRA_SYLLABLES_FIRST = 0xC9FA;
inline constexpr uint32_t KSX1001_EXTRA_SYLLABLES_LAST = 0xC9FE;

// Direct indexes derived from the tables at compile time, so that a conversion is one probe:
// code point -> internal code (0: not representable), and 7-bit code -> code point (0: no
// character) for the codes a reader produces, rows and cells 0x21..0x7E.
struct ksx1001_encode_index {
    uint16_t inc[0x10000];
};

struct ksx1001_decode_index {
    static constexpr uint32_t cells = 94;
    uint16_t code_point[cells * cells];
    static constexpr bool covers(uint32_t inc) {
        const uint32_t row = inc >> 8;
        const uint32_t cell = inc & 0xFF;
        return row >= 0x21 && row <= 0x7E && cell >= 0x21 && cell <= 0x7E;
    }
    static constexpr uint32_t slot(uint32_t inc) {
        return ((inc >> 8) - 0x21) * cells + ((inc & 0xFF) - 0x21);
    }
};

constexpr uint32_t ksx1001_user_inc(uint32_t cp) {
    const uint32_t k = cp - KSX1001_USER_FIRST;
    return k < KSX1001_USER_ROW_CELLS ? 0x4921 + k : 0x7E21 + (k - KSX1001_USER_ROW_CELLS);
}

constexpr ksx1001_encode_index make_ksx1001_encode_index() {
    ksx1001_encode_index index{};
    for (const code_pair& pair : uni2euc_tbl)
        index.inc[pair.key] = static_cast<uint16_t>(pair.value & KSX1001_7BIT_MASK);
    for (uint32_t cp = KSX1001_USER_FIRST; cp <= KSX1001_USER_LAST; ++cp)
        index.inc[cp] = static_cast<uint16_t>(ksx1001_user_inc(cp));
    return index;
}

constexpr ksx1001_decode_index make_ksx1001_decode_index() {
    ksx1001_decode_index index{};
    for (uint32_t cp = KSX1001_USER_FIRST; cp <= KSX1001_USER_LAST; ++cp)
        index.code_point[ksx1001_decode_index::slot(ksx1001_user_inc(cp))] =
            static_cast<uint16_t>(cp);
    // After the user-defined rule: the five extra syllables of row 0xC9 come from the table.
    for (const code_pair& pair : euc2uni_tbl)
        index.code_point[ksx1001_decode_index::slot(pair.key & KSX1001_7BIT_MASK)] =
            static_cast<uint16_t>(pair.value);
    return index;
}

// The indexes themselves, made once (encodings/ksx1001.cpp) from the functions above: a table
// that every codec and fast path reads has one copy, and one compilation makes it. Code that
// derives a table of its own at compile time calls the functions instead.
extern const ksx1001_encode_index ksx1001_encode;
extern const ksx1001_decode_index ksx1001_decode;

// The indexes a codec's lookups read: those above when it converts, ones made in place when a
// table of it is derived at compile time (its block functions').
struct ksx1001_indexes {
    const ksx1001_encode_index& encode;
    const ksx1001_decode_index& decode;
};

inline constexpr ksx1001_indexes ksx1001_tables = {ksx1001_encode, ksx1001_decode};

// The internal code of a code point (0: none): ASCII as itself, KS X 1001 and the
// user-defined rows in 7-bit form.
constexpr uint32_t iso2022kr_code_of(const ksx1001_indexes& t, uint32_t cp) {
    if (cp < 0x80) return cp;
    if (cp > 0xFFFF) return 0;
    return t.encode.inc[cp];  // the table and the user-defined rule
}

// Binary search by key; null when the key is absent.
inline const code_pair* ksx1001_search(const code_pair* table, size_t count, uint32_t key) {
    long lo = 0;
    long hi = static_cast<long>(count) - 1;
    while (lo <= hi) {
        const long mid = lo + (hi - lo) / 2;
        if (key < table[mid].key) {
            hi = mid - 1;
        } else if (key > table[mid].key) {
            lo = mid + 1;
        } else {
            return &table[mid];
        }
    }
    return nullptr;
}

inline int ucs4_to_iso2022kr_inc(uint32_t* inc_out, const uint32_t* ucs4, size_t /*ucs4_len*/) {
    const uint32_t cp = *ucs4;
    const uint32_t inc = iso2022kr_code_of(ksx1001_tables, cp);
    if (inc == 0 && cp != 0) return 0;
    *inc_out = inc;
    return sizeof(uint32_t);
}

inline int iso2022kr_inc_to_ucs4(uint32_t* ucs4_out, size_t* ucs4_len_out, uint32_t inc) {
    if (inc < 0x80) {
        *ucs4_out = inc;
        *ucs4_len_out = sizeof(uint32_t);
        return sizeof(uint32_t);
    }
    if (ksx1001_decode_index::covers(inc)) {
        const uint32_t cp = ksx1001_decode.code_point[ksx1001_decode_index::slot(inc)];
        if (cp == 0) return 0;
        *ucs4_out = cp;
        *ucs4_len_out = sizeof(uint32_t);
        return sizeof(uint32_t);
    }
    // Codes no reader produces take the rules as they stand.
    const uint32_t euc = inc | KSX1001_8BIT_BITS;
    const bool extra_syllable =
        euc >= KSX1001_EXTRA_SYLLABLES_FIRST && euc <= KSX1001_EXTRA_SYLLABLES_LAST;
    const uint32_t row = (euc >> 8) & 0xFF;
    const uint32_t cell = euc & 0xFF;
    if (!extra_syllable && (row == 0xC9 || row == 0xFE)) {
        // Row 0xFE continues the user-defined range where row 0xC9 ends: cell 0xA1 is k = 94.
        const uint32_t offset = row == 0xC9 ? cell - 0xA1 : cell - 0x43;
        if (offset > 0x1FF) return 0;
        *ucs4_out = KSX1001_USER_FIRST + offset;
        *ucs4_len_out = sizeof(uint32_t);
        return sizeof(uint32_t);
    }
    const code_pair* pair = ksx1001_search(euc2uni_tbl, EUC2UNI_TBL_LEN, euc);
    if (pair == nullptr) return 0;
    *ucs4_out = pair->value;
    *ucs4_len_out = sizeof(uint32_t);
    return sizeof(uint32_t);
}

#endif  // ICV_ENCODINGS_KSX1001_H

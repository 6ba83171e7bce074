// SPDX-License-Identifier: LGPL-2.1-or-later
// glimvar.so.1: proposes, for a character that ISO-2022-KR lacks, a replacement made only of
// characters the codec writes. The engine calls it for one character at a time (see
// icv::transliterate in generic_iconv/conversion.h).
//
// Every answer is a lookup in constant tables (translit/translit_tables.h, generated), or
// Unicode's syllable arithmetic for Hangul: no allocation, no state, nothing kept between
// calls, so any number of threads may call it at once.
//
// Decisions:
// - The input must be exactly one code point (ucs4_len == 4). A longer sequence gets no
//   proposal: its characters may belong together (a letter and its combining mark), and
//   proposing for the first alone would lose that.
// - Only the BMP is covered; the module's source is UCS-2.
// - Characters the codec has get no proposal: the engine never asks about them.
// - An answer that does not fit the announced capacity is no answer; nothing is written.
#include <cstddef>
#include <cstdint>

#include "generic_iconv/icv_export.h"
#include "translit/translit_tables.h"

namespace {

bool codec_has_syllable(uint32_t index) {
    return (translit_ksx1001_syllables[index >> 3] >> (index & 7)) & 1;
}

// The result, when `count` code points fit the `*result_len` bytes announced.
int answer(uint32_t* result, size_t* result_len, const uint16_t* codes, size_t count) {
    if (count > *result_len / sizeof(uint32_t)) return 0;
    for (size_t i = 0; i < count; ++i) result[i] = codes[i];
    *result_len = count * sizeof(uint32_t);
    return 1;
}

// KS X 1001's eight-byte form of a syllable it lacks: the filler, then the initial, the vowel
// and the final as compatibility jamo, the filler again standing for no final.
int syllable(uint32_t* result, size_t* result_len, uint32_t index) {
    const uint32_t per_initial = TRANSLIT_JUNGSEONG_COUNT * TRANSLIT_JONGSEONG_COUNT;
    const uint16_t form[4] = {
        TRANSLIT_HANGUL_FILLER,
        translit_choseong[index / per_initial],
        translit_jungseong[index % per_initial / TRANSLIT_JONGSEONG_COUNT],
        translit_jongseong[index % TRANSLIT_JONGSEONG_COUNT],
    };
    return answer(result, result_len, form, 4);
}

const translit_entry* find_entry(uint32_t cp) {
    size_t lo = 0;
    size_t hi = TRANSLIT_ENTRIES_LEN;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (translit_entries[mid].code < cp) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo < TRANSLIT_ENTRIES_LEN && translit_entries[lo].code == cp ? &translit_entries[lo]
                                                                         : nullptr;
}

}  // namespace

extern "C" ICV_EXPORT int transliterate(uint32_t* result, size_t* result_len,
                                        const uint32_t* ucs4, size_t ucs4_len) {
    if (result == nullptr || result_len == nullptr || ucs4 == nullptr) return 0;
    if (ucs4_len != sizeof(uint32_t)) return 0;
    const uint32_t cp = ucs4[0];
    if (cp > 0xFFFF) return 0;

    const uint32_t syllable_index = cp - TRANSLIT_SYLLABLE_FIRST;  // wraps below the block
    if (syllable_index < TRANSLIT_SYLLABLE_COUNT) {
        if (codec_has_syllable(syllable_index)) return 0;
        return syllable(result, result_len, syllable_index);
    }

    const translit_entry* entry = find_entry(cp);
    if (entry == nullptr) return 0;
    return answer(result, result_len, &translit_pool[entry->offset], entry->length);
}

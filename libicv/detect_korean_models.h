// SPDX-License-Identifier: LGPL-2.1-or-later
// The models of detection for the Korean legacy codesets: EUC-KR, CP949, JOHAB and ISO-2022-KR,
// state machines fed one byte at a time, as in detect_unicode_models.h. Which codes are
// characters is judged arithmetically, as the codecs read them: KS X 1001's cells from the set
// of detect_ksx1001_sets.h, CP949's extension as the codes that follow each other over the
// syllables KS X 1001 lacks, JOHAB's Hangul from its three 5-bit fields (the codec's own
// arithmetic, encodings/johab_codes.h, which needs no table).
#ifndef ICV_LIBICV_DETECT_KOREAN_MODELS_H
#define ICV_LIBICV_DETECT_KOREAN_MODELS_H

#include <cstdint>

#include "encodings/johab_codes.h"
#include "libicv/detect_character_kinds.h"
#include "libicv/detect_ksx1001_sets.h"
#include "libicv/detect_reading.h"

namespace codeset_detection {

// ---- the codes of each codeset: is_lead(b), and kind_of(lead, trail, &kind), false for a pair
// that is no character

// EUC-KR: KS X 1001 with the high bit set in both bytes.
struct euckr_codes {
    static constexpr bool is_lead(std::uint32_t b) { return b >= 0xA1 && b <= 0xFE; }
    static constexpr bool kind_of(std::uint32_t lead, std::uint32_t trail, character_kind* kind) {
        if (trail < 0xA1 || trail > 0xFE || !is_ksx1001_character(lead & 0x7F, trail & 0x7F))
            return false;
        *kind = kind_of_ksx1001(lead & 0x7F, trail & 0x7F);
        return true;
    }
};

// CP949: EUC-KR, and the 8,822 syllables KS X 1001 lacks in the order of their code points, on
// the codes EUC-KR leaves free: lead bytes 0x81..0xA0 with 178 trail bytes each, then lead bytes
// 0xA1..0xC6 with the 84 trail bytes below 0xA1.
struct cp949_codes {
    static constexpr std::uint32_t wide_leads_last = 0xA0, narrow_leads_last = 0xC6;
    static constexpr std::uint32_t wide_lead_trails = 178, narrow_lead_trails = 84;
    static constexpr std::uint32_t extension_codes = syllables_count - 2350;

    static constexpr bool is_lead(std::uint32_t b) { return b >= 0x81 && b <= 0xFE; }

    // The place of a trail byte among 0x41..0x5A, 0x61..0x7A, 0x81..0xFE; -1 for the others.
    static constexpr int trail_place(std::uint32_t trail) {
        if (trail >= 0x41 && trail <= 0x5A) return static_cast<int>(trail - 0x41);
        if (trail >= 0x61 && trail <= 0x7A) return static_cast<int>(trail - 0x61 + 26);
        if (trail >= 0x81 && trail <= 0xFE) return static_cast<int>(trail - 0x81 + 52);
        return -1;
    }

    // The extension code's place among the 8,822 (its syllable's among those KS X 1001 lacks);
    // -1 when the pair is none.
    static constexpr int extension_place(std::uint32_t lead, std::uint32_t trail) {
        const int place = trail_place(trail);
        if (place < 0 || lead < 0x81) return -1;
        std::uint32_t n = 0;
        if (lead <= wide_leads_last) {
            n = (lead - 0x81) * wide_lead_trails + static_cast<std::uint32_t>(place);
        } else if (lead <= narrow_leads_last &&
                   static_cast<std::uint32_t>(place) < narrow_lead_trails) {
            n = (wide_leads_last - 0x80) * wide_lead_trails + (lead - 0xA1) * narrow_lead_trails +
                static_cast<std::uint32_t>(place);
        } else {
            return -1;
        }
        return n < extension_codes ? static_cast<int>(n) : -1;
    }

    static constexpr bool kind_of(std::uint32_t lead, std::uint32_t trail, character_kind* kind) {
        if (lead >= 0xA1 && trail >= 0xA1) return euckr_codes::kind_of(lead, trail, kind);
        if (extension_place(lead, trail) < 0) return false;
        *kind = character_kind::rare_syllable;
        return true;
    }
};

// JOHAB: Hangul from the three 5-bit fields of 1 iiiii mmmmm fffff on lead bytes 0x84..0xD3,
// the other KS X 1001 rows two to a lead byte, as the codec reads them (encodings/johab_codes.h).
struct johab_codes {
    static constexpr bool is_lead(std::uint32_t b) { return is_johab_lead(b); }

    static constexpr bool kind_of(std::uint32_t lead, std::uint32_t trail, character_kind* kind) {
        const std::uint32_t code = lead << 8 | trail;
        if (is_johab_hangul_lead(lead)) {
            const std::uint32_t cp = johab_hangul_code_point(code);
            if (cp == 0) return false;
            *kind = cp >= syllables_first ? kind_of_syllable(cp) : character_kind::jamo;
            return true;
        }
        const std::uint32_t inc = ksx1001_code_of_johab(code);
        if (inc == 0 || !is_ksx1001_character(inc >> 8, inc & 0xFF)) return false;
        *kind = kind_of_ksx1001(inc >> 8, inc & 0xFF);
        return true;
    }
};

// ---- the models

// ASCII as single bytes and two-byte codes after a lead byte. As the codecs read: a byte that is
// no lead is illegal alone; a lead and the byte after it that make no character are illegal
// together, unless the second is ASCII, which is read again.
template <class Codes>
struct double_byte_model {
    reading so_far;
    std::uint8_t lead;  // 0: none waits for its trail byte

    void feed(std::uint8_t b) {
        if (lead != 0) {
            const std::uint8_t first = lead;
            lead = 0;
            character_kind kind = character_kind::not_text;
            if (Codes::kind_of(first, b, &kind)) {
                so_far.add(kind);
                return;
            }
            so_far.add_illegal();
            if (b >= 0x80) return;
        }
        if (b < 0x80) {
            so_far.add(kind_of_ascii(b));
        } else if (Codes::is_lead(b)) {
            lead = b;
        } else {
            so_far.add_illegal();
        }
    }

    reading at_end() const {
        reading result = so_far;
        if (lead != 0) result.add_unknown_bytes(1);
        return result;
    }
};

using euckr_model = double_byte_model<euckr_codes>;
using cp949_model = double_byte_model<cp949_codes>;
using johab_model = double_byte_model<johab_codes>;

// ISO-2022-KR, as its codec reads: the designator ESC $ ) C anywhere, any number of times; SO
// and SI shift; shifted out only pairs of 0x21..0x7E (KS X 1001), SO, SI and ESC. The designator
// and the shifts cost nothing; an escape that is not the designator is illegal, and the byte
// that ended it is read again.
struct iso2022kr_model {
    reading so_far;
    std::uint8_t escape_matched;  // bytes of "$)C" matched after ESC
    std::uint8_t lead;            // shifted out: the first byte of a pair, 0 when none
    bool in_escape;
    bool shifted_out;
    bool controlled;  // an ESC, SO or SI has been read: the reading is no longer ASCII's

    static constexpr std::uint8_t esc = 0x1B, shift_out = 0x0E, shift_in = 0x0F;

    void feed(std::uint8_t b) {
        if (in_escape) {
            static constexpr std::uint8_t designator_tail[3] = {'$', ')', 'C'};
            if (b == designator_tail[escape_matched]) {
                if (++escape_matched == sizeof designator_tail) in_escape = false;
                return;
            }
            in_escape = false;
            so_far.add_illegal();
        }
        if (lead != 0) {
            const std::uint8_t first = lead;
            lead = 0;
            if (is_ksx1001_byte(b)) {
                if (is_ksx1001_character(first, b)) {
                    so_far.add(kind_of_ksx1001(first, b));
                } else {
                    so_far.add_illegal();
                }
                return;
            }
            so_far.add_illegal();
        }
        if (b == esc || b == shift_out || b == shift_in) {
            controlled = true;
            in_escape = b == esc;
            escape_matched = 0;
            if (b != esc) shifted_out = b == shift_out;
        } else if (b >= 0x80) {
            so_far.add_illegal();
        } else if (!shifted_out) {
            so_far.add(kind_of_ascii(b));
        } else if (is_ksx1001_byte(b)) {
            lead = b;
        } else {
            so_far.add_illegal();
        }
    }

    reading at_end() const {
        reading result = so_far;
        result.add_unknown_bytes((in_escape ? 1 + escape_matched : 0) + (lead != 0 ? 1 : 0));
        return result;
    }
};

}  // namespace codeset_detection

#endif  // ICV_LIBICV_DETECT_KOREAN_MODELS_H

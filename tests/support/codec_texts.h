// SPDX-License-Identifier: LGPL-2.1-or-later
// Text written by the codecs themselves, for tests that link the codec library's objects
// (icv_add_codec_test): each codec of the registry by its canonical name, with its descriptor
// and the kind of private data it has, and code points written as the codec writes them. The
// codecs' own tests hold their writers to the published mappings; a test of the modules may
// take its inputs and its expected outputs from them.
#ifndef ICV_TESTS_SUPPORT_CODEC_TEXTS_H
#define ICV_TESTS_SUPPORT_CODEC_TEXTS_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "encodings/codec_descriptors.h"
#include "generic_iconv/generic_iconv.h"
#include "tests/support/codec_steps.h"
#include "tests/support/codecs.h"


namespace icv_test {

struct linked_codec {
    std::string_view canonical;
    const encoding_desc* descriptor;
    partner_state private_data;

    // Whether the codec has the character.
    bool has(uint32_t cp) const {
        uint32_t inc = 0;
        return descriptor->ucs4_to_inc(&inc, &cp, sizeof cp) > 0;
    }
};

inline constexpr linked_codec linked_codecs[] = {
#define ICV_CODEC(canonical, prefix, header, code_unit, max_bytes, characters, private_data, ...) \
    {canonical, &prefix##_desc, partner_state::private_data},
#define ICV_TABLE(...)
#include "encodings/codecs.def"
#undef ICV_TABLE
#undef ICV_CODEC
};

inline const linked_codec& linked_codec_named(std::string_view canonical) {
    for (const linked_codec& c : linked_codecs)
        if (c.canonical == canonical) return c;
    throw std::invalid_argument("no codec " + std::string(canonical));
}

// A text as the codec writes it as a stream of its own (a mark first where it writes one),
// the characters it lacks left out; `ended`: back in its initial shift state after it.
inline std::string written(const encoding_desc& d, std::u32string_view text, bool ended = true) {
    codec_state s(d);
    std::string out;
    for (char32_t cp : text) out += s.write(static_cast<uint32_t>(cp));
    if (ended && d.reset_shift_state != nullptr) {
        char end[8];
        const int len = d.reset_shift_state(&s.st, end, sizeof end);
        out.append(end, static_cast<size_t>(len > 0 ? len : 0));
    }
    return out;
}

// Characters a target may lack: a syllable KS X 1001 lacks, a Latin letter, one above U+FFFF,
// a syllable of KS X 1001. The first that the source has and the target lacks, if any, is the
// character of a pair's tests of what the target lacks.
inline constexpr char32_t lacking_candidates[] = {U'\uAC02', U'\u00E9', U'\U0001F600', U'\uAC00'};

inline std::optional<char32_t> lacking_in(const linked_codec& from, const linked_codec& to) {
    for (char32_t cp : lacking_candidates)
        if (from.has(cp) && !to.has(cp)) return cp;
    return std::nullopt;
}

// The bytes one more of a character takes once a stream has it: its own, without the mark,
// designator or shift that come before the first.
inline std::string own_bytes(const encoding_desc& d, char32_t cp) {
    const std::u32string one(1, cp);
    const std::string once = written(d, one, false);
    return written(d, one + one, false).substr(once.size());
}

// What a stream writes before its first character when that is `cp`: a mark, a designator and
// a shift.
inline std::string stream_start(const encoding_desc& d, char32_t cp) {
    const std::string first = written(d, std::u32string(1, cp), false);
    return first.substr(0, first.size() - own_bytes(d, cp).size());
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_CODEC_TEXTS_H

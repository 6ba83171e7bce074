// SPDX-License-Identifier: LGPL-2.1-or-later
// Deterministic UCS-2 text of the shape tests need: runs of ASCII letters and of Korean (Hangul,
// Hanja and jamo of KS X 1001), line ends, and what a test mixes in: byte-order marks, NUL,
// characters ISO-2022-KR lacks, hexadecimal text, unpaired surrogates.
#ifndef ICV_TESTS_SUPPORT_MIXED_TEXT_H
#define ICV_TESTS_SUPPORT_MIXED_TEXT_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>

namespace icv_test {

enum class text_piece {
    ascii_letter,
    korean,
    line_end,
    byte_order_mark,
    nul,
    lacking,     // a character ISO-2022-KR lacks
    hex_text,    // "IL--41" or "NI--e9"
    surrogate,   // unpaired
    space,
};

// A run of one piece is drawn while a number from 0..99 is below `below`, the first that is.
struct text_share {
    uint32_t below;
    text_piece piece;
};

struct text_recipe {
    std::initializer_list<text_share> shares;  // the last `below` should be 100
    size_t longest_run;
    std::u16string_view lacking;  // the characters ISO-2022-KR lacks to draw from
};

inline std::u16string mixed_text(size_t characters, uint32_t seed, const text_recipe& recipe) {
    static constexpr char16_t korean[] = {u'\uAC00', u'\uB098', u'\uB2E4', u'\uD55C',
                                          u'\uAE00', u'\u4E00', u'\u5927', u'\u3131'};
    std::u16string text;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    while (text.size() < characters) {
        const uint32_t kind = next(100);
        const size_t run = 1 + next(static_cast<uint32_t>(recipe.longest_run));
        text_piece piece = text_piece::space;
        for (const text_share& share : recipe.shares) {
            if (kind < share.below) {
                piece = share.piece;
                break;
            }
        }
        for (size_t i = 0; i < run && text.size() < characters; ++i) {
            switch (piece) {
                case text_piece::ascii_letter:
                    text += static_cast<char16_t>(u'a' + next(26));
                    break;
                case text_piece::korean:
                    text += korean[next(std::size(korean))];
                    break;
                case text_piece::line_end:
                    text += u'\n';
                    break;
                case text_piece::byte_order_mark:
                    text += u'\uFEFF';
                    break;
                case text_piece::nul:
                    text += u'\0';
                    break;
                case text_piece::lacking:
                    text += recipe.lacking[next(static_cast<uint32_t>(recipe.lacking.size()))];
                    break;
                case text_piece::hex_text:
                    text += next(2) ? u"IL--41" : u"NI--e9";
                    break;
                case text_piece::surrogate:
                    text += u'\xDC00';
                    break;
                case text_piece::space:
                    text += u' ';
                    break;
            }
        }
    }
    return text;
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_MIXED_TEXT_H

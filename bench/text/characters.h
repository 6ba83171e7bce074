// SPDX-License-Identifier: LGPL-2.1-or-later
// What the text generator knows of characters: UTF-8 to UTF-16 and back, Hangul syllables and
// their final consonant, Hanja, which characters KS X 1001 holds, and numbers in digits.
#ifndef ICV_BENCH_TEXT_CHARACTERS_H
#define ICV_BENCH_TEXT_CHARACTERS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bench_text {

// Everything the generator reads is within the Basic Multilingual Plane: a character beyond it
// ends the program.
std::u16string utf16(std::string_view utf8);
std::string utf8(char16_t c);

inline bool is_hangul_syllable(char16_t c) { return c >= 0xAC00 && c <= 0xD7A3; }
inline bool is_hanja(char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

// The final consonant of a syllable: 0 for none, 8 for rieul.
inline int final_consonant(char16_t c) { return is_hangul_syllable(c) ? (c - 0xAC00) % 28 : 0; }

// Which characters KS X 1001 holds, as the C library's EUC-KR converter says, so that the
// generator does not depend on the project's own tables.
class ksx1001_repertoire {
public:
    ksx1001_repertoire();
    bool holds(char16_t c) const { return held_[c]; }
    // Its Hangul syllables, in Unicode order.
    std::vector<char16_t> syllables() const;

private:
    std::vector<bool> held_ = std::vector<bool>(0x10000, false);
};

// The number in decimal digits, with a comma before each group of three when asked.
std::u16string number_text(uint32_t value, bool thousands_separator);

}  // namespace bench_text

#endif  // ICV_BENCH_TEXT_CHARACTERS_H

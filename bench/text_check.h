// SPDX-License-Identifier: LGPL-2.1-or-later
// What the bench checks before it times anything: that a converter's output reads back as the
// text expected. Output is read back with the C library's converter, the reference; bytes are
// not compared, since converters may place designators and shifts differently.
#ifndef ICV_BENCH_TEXT_CHECK_H
#define ICV_BENCH_TEXT_CHECK_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace bench {

std::u16string from_ucs2le(const char* data, std::size_t size);
std::string to_ucs2le(const std::u16string& text);

// The reference decoder: bytes of `encoding` to UTF-16 with the C library's iconv. False with
// `error` set when the input is not of the encoding as it reads it.
bool read_back(const std::string& encoding, const char* data, std::size_t size,
               std::u16string* text, std::string* error);

// The reference encoder, the other way: the C library's output for the text.
bool write_in(const std::string& encoding, const std::u16string& text, std::string* bytes,
              std::string* error);

// Empty when equal; otherwise where and how they first differ.
std::string first_difference(const std::u16string& expected, const std::u16string& actual);

// The characters the C library's converter to `encoding` can write.
class repertoire {
public:
    explicit repertoire(const std::string& encoding);
    bool holds(char16_t c) const { return held_[c]; }

private:
    std::vector<bool> held_;
};

// The text the reference decoder reads back when every character the repertoire lacks has
// become "?", or "NI--XX" for each of its two bytes (low byte first, as UCS-2LE has them).
std::u16string replaced_by_question_mark(const std::u16string& text, const repertoire& r);
std::u16string replaced_by_hex(const std::u16string& text, const repertoire& r);

// ICU's ISO-2022-KR reads a few KS X 1001 cells as other code points than the C library does
// (0x2124 as U+30FB KATAKANA MIDDLE DOT rather than U+00B7 MIDDLE DOT, and five more), and writes
// only its own. To time it on the same text, the bench hands it the text with those characters
// in its form; its output then reads back, with the reference decoder, as the text.
class icu_form {
public:
    icu_form();  // found by decoding every cell both ways
    std::u16string apply(const std::u16string& text) const;
    // (C library's code point, ICU's code point) for each cell where they differ.
    const std::vector<std::pair<char16_t, char16_t>>& differences() const { return differences_; }

    // What ICU converting the text from `from` to `to` is given (empty: the input of the
    // others) and what its output must read back as (empty: the text):
    //  - writing ISO-2022-KR from an encoding that holds ICU's form of the text (UCS-2LE,
    //    UTF-8): that form, which reads back as the text;
    //  - writing it from one that does not (EUC-KR, which ICU reads as the C library does):
    //    the text itself, of which the cells ICU reads otherwise become its substitute "?";
    //  - reading ISO-2022-KR: the text in ICU's form.
    struct view {
        std::string input;
        std::u16string expected;
    };
    view for_pair(const std::string& from, const std::string& to,
                  const std::u16string& text) const;

private:
    std::vector<char16_t> map_;
    std::vector<std::pair<char16_t, char16_t>> differences_;
};

}  // namespace bench

#endif  // ICV_BENCH_TEXT_CHECK_H

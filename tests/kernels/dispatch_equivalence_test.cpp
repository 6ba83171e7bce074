// SPDX-License-Identifier: LGPL-2.1-or-later
// A module converts its own pair with the loop instantiated for that pair at compile time
// (_icv_iconv), and any pair through the descriptors' slots (_generic_iconv). Both must behave
// identically: on random text full of every kind of trouble, random flags, random splits and
// output room, with flushes that fail for want of room and flag changes between the calls,
// every call must give the same bytes, result, errno, pointers, counts and state, the codecs'
// snapshots included. The first way runs the bulk through a run kernel: every case runs once
// per kernel.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/each_kernel.h"
#include "tests/support/module_under_test.h"
#include "tests/support/twin_descriptors.h"
#include "tests/support/visible_state.h"

namespace icv_test {
namespace {

using pieces = std::vector<std::string>;

// UCS-2LE text made of pieces that exercise every path of the loop.
std::string random_ucs2_text(std::mt19937& rng, size_t pieces_count) {
    const pieces choices = {
        ucs2le(u"A"),       ucs2le(u"hello "),  ucs2le(u"\n"),         bytes("00 AC"),
        ucs2le(u" "),       ucs2le(u"\u00A1\u3131 \uD55C"),
        ucs2le(u"a longer line of plain text\u007F\u0001 and more"), ucs2le(u"\u0080"),
        ucs2le(u"\u0100"), ucs2le(u"\u8000"),
        bytes("5C D5 6D AD"), bytes("00 4E"),   bytes("00 F7"),        bytes("E9 00"),
        bytes("20 B6"),     bytes("01 FB"),     bytes("FF FE"),        bytes("00 D8"),
        bytes("FF FF"),     bytes("00 00"),     ucs2le(u"IL--41"),     ucs2le(u"NI--e9"),
        ucs2le(u"IL-"),     ucs2le(u"I"),       bytes("0E 00 1B 00"),  bytes("00 34"),
    };
    std::string text;
    for (size_t i = 0; i < pieces_count; ++i) text += choices[rng() % choices.size()];
    if (rng() % 4 == 0) text += "\x41";  // a cut-off code unit
    return text;
}

// ISO-2022-KR bytes, valid and not: designators, shifts, pairs, stray bytes.
std::string random_iso2022kr_text(std::mt19937& rng, size_t pieces_count) {
    const pieces choices = {
        "A", "hello ", "\n", bytes("1B 24 29 43"), bytes("0E"), bytes("0F"), bytes("30 21"),
        bytes("49 7A"), bytes("7E 21"), bytes("2F 21"), bytes("80"), bytes("1B 28 42"),
        bytes("00"), "IL--41", "NI--e9", bytes("0E 30 21 0F"), bytes("0E 30 0A"),
        "a longer line of plain text, sixteen bytes and more", bytes("7F 01 0B"),
        bytes("0E 30 21 30 22 30 23 45 46 47 48 49 7A 0F"), bytes("0E 0E 0F 0F"), "IL-",
        bytes("0E 30 21 1B 24 29 43 30 22 0F"),
    };
    std::string text;
    for (size_t i = 0; i < pieces_count; ++i) text += choices[rng() % choices.size()];
    if (rng() % 4 == 0) text += bytes("0E 30");  // cut off inside a pair
    return text;
}

// Long text of the kind the kernels take in blocks: Korean words, spaces, ASCII words and line
// ends, syllables KS X 1001 may lack, and now and then a piece of trouble from the short texts.
std::string long_ucs2_text(std::mt19937& rng, size_t units) {
    static const char16_t common[] = {u'\uB2E4', u'\uC774', u'\uC5D0', u'\uAC83', u'\uC788',
                                      u'\uC740', u'\uC744', u'\uC0AC', u'\uC11C', u'\uACE0',
                                      u'\u4E00', u'\u00B7', u'\u300E', u'\u2605'};
    std::u16string text;
    while (text.size() < units) {
        const unsigned kind = rng() % 100;
        if (kind < 50) {
            for (unsigned n = 1 + rng() % 4; n > 0; --n) text += common[rng() % std::size(common)];
        } else if (kind < 75) {
            text += u' ';
        } else if (kind < 85) {
            for (unsigned n = 1 + rng() % 12; n > 0; --n) text += static_cast<char16_t>('a' + rng() % 26);
        } else if (kind < 92) {
            text += kind % 2 ? u"\n" : u", ";
        } else if (kind < 98) {
            text += static_cast<char16_t>(0xAC00 + rng() % 11172);
        } else {
            std::string trouble = random_ucs2_text(rng, 1);
            if (trouble.size() % 2 != 0) trouble.pop_back();
            for (size_t i = 0; i < trouble.size(); i += 2)
                text += static_cast<char16_t>(static_cast<unsigned char>(trouble[i]) |
                                              static_cast<unsigned char>(trouble[i + 1]) << 8);
        }
    }
    return ucs2le(text);
}

// Long ISO-2022-KR text: shifted-out stretches of Hangul pairs between ASCII, as writers write
// it, and now and then repeated shifts, a designator or a byte that is not allowed.
std::string long_iso2022kr_text(std::mt19937& rng, size_t len) {
    std::string text = bytes("1B 24 29 43");
    while (text.size() < len) {
        const unsigned kind = rng() % 100;
        if (kind < 60) {
            text += '\x0E';
            for (unsigned n = 1 + rng() % 5; n > 0; --n) {
                text += static_cast<char>(0x30 + rng() % 25);
                text += static_cast<char>(0x21 + rng() % 94);
            }
            text += '\x0F';
            text += rng() % 8 == 0 ? '\n' : ' ';
        } else if (kind < 90) {
            for (unsigned n = 1 + rng() % 70; n > 0; --n) text += static_cast<char>('a' + rng() % 26);
            text += ' ';
        } else if (kind < 97) {
            text += random_iso2022kr_text(rng, 1);
        } else {
            const char* const rare[] = {"\x0E\x0E\x30\x21\x0F", "\x0F\x0F", "\x1B\x24\x29\x43",
                                        "\x0E\x30\x21\x0A\x0F", "\x0E\x7E\x7E\x0F"};
            text += rare[rng() % std::size(rare)];
        }
    }
    return text;
}

// UTF-8, valid and not: Korean, ASCII, marks, characters ISO-2022-KR lacks, sequences of four
// bytes, overlong forms, surrogates, stray and missing continuation bytes.
std::string random_utf8_text(std::mt19937& rng, size_t pieces_count) {
    const pieces choices = {
        "A", "hello ", "\n", bytes("EA B0 80"), bytes("ED 95 9C EA B8 80 20"),
        "a longer line of plain text\x7F\x01 and more", bytes("C2 A1"), bytes("C3 A9"),
        bytes("E3 84 B1"), bytes("EF BB BF"), bytes("EF BF BF"), bytes("F0 9F 98 80"),
        bytes("C0 AF"), bytes("E0 80 80"), bytes("ED A0 80"), bytes("80"), bytes("E3 81"),
        bytes("F4 90 80 80"), bytes("00"), "IL--41", "NI--e9", "IL-", bytes("0E 1B"),
        bytes("E4 B8 80 EB 98 A0"), bytes("EC 95 88 EB 85 95 ED 95 98 EC 84 B8 EC 9A 94"),
    };
    std::string text;
    for (size_t i = 0; i < pieces_count; ++i) text += choices[rng() % choices.size()];
    if (rng() % 4 == 0) text += bytes("EA B0");  // cut off inside a character
    return text;
}

// Long UTF-8 text of the kind the UTF-8 pair reads in blocks: Korean words of three-byte
// sequences, spaces, ASCII words, two-byte characters KS X 1001 has and lacks, syllables it
// lacks, and now and then a piece of trouble from the short texts (a four-byte sequence, an
// ill-formed or cut-off one, NUL, U+FEFF), so that blocks end everywhere.
std::string long_utf8_text(std::mt19937& rng, size_t len) {
    static const uint32_t common[] = {0xB2E4, 0xC774, 0xC5D0, 0xAC83, 0xC788, 0xC740, 0xC744,
                                      0xC0AC, 0xC11C, 0xACE0, 0x4E00, 0x300E, 0x2605, 0x3131};
    static const uint32_t two_byte[] = {0x00B7, 0x00A1, 0x00E9, 0x0451, 0x03B1, 0x00C6};
    std::string text;
    while (text.size() < len) {
        const unsigned kind = rng() % 100;
        if (kind < 50) {
            for (unsigned n = 1 + rng() % 4; n > 0; --n)
                text += utf8_of(common[rng() % std::size(common)]);
        } else if (kind < 72) {
            text += ' ';
        } else if (kind < 82) {
            for (unsigned n = 1 + rng() % 12; n > 0; --n)
                text += static_cast<char>('a' + rng() % 26);
        } else if (kind < 88) {
            text += kind % 2 ? "\n" : ", ";
        } else if (kind < 92) {
            text += utf8_of(two_byte[rng() % std::size(two_byte)]);
        } else if (kind < 98) {
            text += utf8_of(0xAC00 + rng() % 11172);
        } else {
            text += random_utf8_text(rng, 1);
        }
    }
    return text;
}

// EUC-KR, valid and not: codes of every row, absent codes, lost lead bytes.
std::string random_euckr_text(std::mt19937& rng, size_t pieces_count) {
    const pieces choices = {
        "A", "hello ", "\n", bytes("B0 A1"), bytes("C7 D1 B1 DB 20"), bytes("A1 A1"),
        "a longer line of plain text\x7F\x01 and more", bytes("A2 E8"), bytes("C9 A1"),
        bytes("FE FE"), bytes("B0 0A"), bytes("80"), bytes("FF"), bytes("C8 FE"), bytes("00"),
        "IL--41", "NI--e9", bytes("0E 1B"), bytes("B0 A1 B0 A2 B0 A3 41 42 B0 A4"),
    };
    std::string text;
    for (size_t i = 0; i < pieces_count; ++i) text += choices[rng() % choices.size()];
    if (rng() % 4 == 0) text += bytes("B0");  // cut off inside a code
    return text;
}

// CP949: EUC-KR's texts, its extension codes (syllables KS X 1001 lacks and, at 8F 4F, one of
// the five it has in its user-defined row), leads that EUC-KR does not have, codes the extension
// area lacks, a lead before a letter that makes no code with it.
std::string random_cp949_text(std::mt19937& rng, size_t pieces_count) {
    const pieces choices = {
        bytes("81 41"), bytes("B0 A1 81 41 41"), bytes("C6 52"), bytes("A0 FE"), bytes("8F 4F"),
        bytes("C6 53"), bytes("81 FF"), bytes("A1 41 20"), bytes("A1 5B"), bytes("9B 58 B0 A1"),
    };
    std::string text;
    for (size_t i = 0; i < pieces_count; ++i)
        text += rng() % 3 == 0 ? choices[rng() % choices.size()] : random_euckr_text(rng, 1);
    return text;
}

// Long EUC-KR (or CP949) text of the kind the kernels take in blocks: Korean words, spaces,
// ASCII words and line ends, symbols of rows the vector kernels take whole and of rows whose
// codes they look up one by one, and now and then a piece of trouble of the short texts.
std::string long_double_byte_text(std::mt19937& rng, size_t len,
                                  std::string (*trouble)(std::mt19937&, size_t)) {
    static const char* const symbols[] = {"A1 A4", "A1 D8", "A1 D9", "A2 A1", "A2 E7", "A5 B1",
                                          "A8 A1", "A3 B1", "C9 A1", "C9 FA", "FE FE", "CA A1"};
    std::string text;
    while (text.size() < len) {
        const unsigned kind = rng() % 100;
        if (kind < 50) {
            for (unsigned n = 1 + rng() % 4; n > 0; --n) {
                text += static_cast<char>(0xB0 + rng() % 25);
                text += static_cast<char>(0xA1 + rng() % 94);
            }
        } else if (kind < 75) {
            text += ' ';
        } else if (kind < 85) {
            for (unsigned n = 1 + rng() % 12; n > 0; --n)
                text += static_cast<char>('a' + rng() % 26);
        } else if (kind < 92) {
            text += kind % 2 ? "\n" : ", ";
        } else if (kind < 98) {
            text += bytes(symbols[rng() % std::size(symbols)]);
        } else {
            text += trouble(rng, 1);
        }
    }
    return text;
}

std::string long_euckr_text(std::mt19937& rng, size_t len) {
    return long_double_byte_text(rng, len, random_euckr_text);
}

std::string long_cp949_text(std::mt19937& rng, size_t len) {
    return long_double_byte_text(rng, len, random_cp949_text);
}

// ISO-2022-KR with pairs of every kind of row for EUC-KR: rows that hold a character in every
// cell, rows with cells that hold none, the user-defined row and its five syllables, which
// CP949 writes as extension codes, an empty row.
std::string random_iso2022kr_rows_text(std::mt19937& rng, size_t pieces_count) {
    const pieces choices = {
        bytes("0E 21 21 23 41 0F"), bytes("0E 22 21 22 67 0F"), bytes("0E 22 68 0F"),
        bytes("0E 25 31 25 2B 0F"), bytes("0E 49 21 49 79 0F"), bytes("0E 49 7A 0F"),
        bytes("0E 7E 7E 30 21 0F"), bytes("0E 2D 21 0F"),       bytes("0E 28 25 0F"),
    };
    std::string text;
    for (size_t i = 0; i < pieces_count; ++i)
        text += rng() % 3 == 0 ? choices[rng() % choices.size()] : random_iso2022kr_text(rng, 1);
    return text;
}

std::string long_iso2022kr_rows_text(std::mt19937& rng, size_t len) {
    std::string text = long_iso2022kr_text(rng, len);
    for (size_t at = rng() % 64; at < text.size(); at += 1 + rng() % 300)
        text.insert(at, random_iso2022kr_rows_text(rng, 1));
    return text;
}

// The code units of UCS-2LE text with their bytes the other way round (a last odd byte as it
// is): the same text in UCS-2BE.
std::string units_swapped(std::string text) {
    for (size_t i = 0; i + 1 < text.size(); i += 2) std::swap(text[i], text[i + 1]);
    return text;
}

// UCS-2LE text with surrogates put between its units: pairs above U+FFFF, lone ones of either
// kind, a low one before a high one. Read as UTF-16LE.
std::string with_surrogates(std::mt19937& rng, std::string text) {
    const char* const surrogates[] = {"3D D8 00 DE", "00 D8 00 DC", "FF DB FF DF", "00 DC 00 D8",
                                      "3D D8 41 00", "00 DC"};
    for (size_t at = 2 * (rng() % 8); at + 1 < text.size(); at += 2 * (1 + rng() % 40))
        text.insert(at, bytes(surrogates[rng() % std::size(surrogates)]));
    return text;
}

std::string random_ucs2be_text(std::mt19937& rng, size_t pieces_count) {
    return units_swapped(random_ucs2_text(rng, pieces_count));
}
std::string long_ucs2be_text(std::mt19937& rng, size_t units) {
    return units_swapped(long_ucs2_text(rng, units));
}
std::string random_utf16le_text(std::mt19937& rng, size_t pieces_count) {
    return with_surrogates(rng, random_ucs2_text(rng, pieces_count));
}
std::string long_utf16le_text(std::mt19937& rng, size_t units) {
    return with_surrogates(rng, long_ucs2_text(rng, units));
}
std::string random_utf16be_text(std::mt19937& rng, size_t pieces_count) {
    return units_swapped(random_utf16le_text(rng, pieces_count));
}
std::string long_utf16be_text(std::mt19937& rng, size_t units) {
    return units_swapped(long_utf16le_text(rng, units));
}

// The texts each pair is driven with, and the private data of its two codecs.
using kind = partner_state;
const pair_side ucs2le_source{states_of(kind::unicode_word, kind::shift_states),
                              random_ucs2_text, long_ucs2_text};
const pair_side iso2022kr_source{states_of(kind::shift_states, kind::unicode_word),
                                 random_iso2022kr_text, long_iso2022kr_text};
const pair_side utf8_source{states_of(kind::unicode_stream, kind::shift_states),
                            random_utf8_text, long_utf8_text};
const pair_side euckr_source{states_of(kind::none, kind::shift_states), random_euckr_text,
                             long_euckr_text};
const pair_side iso2022kr_to_utf8{states_of(kind::shift_states, kind::unicode_stream),
                                  random_iso2022kr_text, long_iso2022kr_text};
const pair_side cp949_source{states_of(kind::none, kind::shift_states), random_cp949_text,
                             long_cp949_text};
const pair_side ucs2be_source{states_of(kind::unicode_word, kind::shift_states),
                              random_ucs2be_text, long_ucs2be_text};
const pair_side utf16le_source{states_of(kind::unicode_stream, kind::shift_states),
                               random_utf16le_text, long_utf16le_text};
const pair_side utf16be_source{states_of(kind::unicode_stream, kind::shift_states),
                               random_utf16be_text, long_utf16be_text};
const pair_side iso2022kr_to_ucs2be{states_of(kind::shift_states, kind::unicode_word),
                                    random_iso2022kr_text, long_iso2022kr_text};
const pair_side iso2022kr_to_utf16{states_of(kind::shift_states, kind::unicode_stream),
                                   random_iso2022kr_text, long_iso2022kr_text};
const pair_side iso2022kr_to_euckr{states_of(kind::shift_states, kind::none),
                                   random_iso2022kr_rows_text, long_iso2022kr_rows_text};

// Fifty rounds of short random texts for each of 40 seeds from `first`, then six of long texts
// for each of ten from `long_first`.
void random_and_long_twins(const module_under_test& m, const pair_side& side, uint32_t first,
                           uint32_t long_first) {
    for (uint32_t seed = first; seed <= first + 40; ++seed) {
        run_twins(m, side, seed, 50);
        if (::testing::Test::HasFatalFailure()) return;
    }
    for (uint32_t seed = long_first; seed <= long_first + 10; ++seed) {
        run_twins(m, side, seed, 6, true);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// `text` on two descriptors, the module's own loop against the general one, in calls of `room`
// each given what the ones before left: past illegal input by `step_over` bytes, or, when that
// is 0, up to the first call that takes nothing.
void piece_by_piece(const module_under_test& m, const pair_side& side, const std::string& text,
                    size_t room, size_t step_over, const std::string& where, int flags = 0) {
    descriptor fast(m, flags);
    descriptor slow(m, flags);
    size_t pos = 0;
    while (pos < text.size()) {
        const std::string piece = text.substr(pos);
        const call_trace a = call(m, own_pair, fast.cd(), &piece, room, side);
        const call_trace b = call(m, general, slow.cd(), &piece, room, side);
        expect_same(a, b, where + ", room " + std::to_string(room) + " at " + std::to_string(pos));
        if (::testing::Test::HasFatalFailure()) return;
        pos += a.consumed;
        if (step_over != 0 && a.result == failed && a.error == EILSEQ) pos += step_over;
        else if (a.consumed == 0) break;
    }
}

class dispatch_equivalence : public each_kernel {};

TEST_P(dispatch_equivalence, ucs2le_to_iso2022kr) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        run_twins(forward_with_kernel_selection(), ucs2le_source, seed, 50);
        if (HasFatalFailure()) return;
    }
}

TEST_P(dispatch_equivalence, ucs2le_to_iso2022kr_with_transliteration) {
    for (uint32_t seed = 100; seed <= 120; ++seed) {
        run_twins(translit_with_kernel_selection(), ucs2le_source, seed, 50);
        if (HasFatalFailure()) return;
    }
}

TEST_P(dispatch_equivalence, iso2022kr_to_ucs2le) {
    for (uint32_t seed = 200; seed <= 240; ++seed) {
        run_twins(reverse_with_kernel_selection(), iso2022kr_source, seed, 50);
        if (HasFatalFailure()) return;
    }
}

TEST_P(dispatch_equivalence, long_texts_in_large_pieces) {
    for (uint32_t seed = 300; seed <= 320; ++seed) {
        run_twins(forward_with_kernel_selection(), ucs2le_source, seed, 6, true);
        if (HasFatalFailure()) return;
        run_twins(translit_with_kernel_selection(), ucs2le_source, seed + 1000, 4, true);
        if (HasFatalFailure()) return;
        run_twins(reverse_with_kernel_selection(), iso2022kr_source, seed, 6, true);
        if (HasFatalFailure()) return;
    }
}

TEST_P(dispatch_equivalence, long_runs_with_every_room) {
    std::string ucs2_text;
    for (int i = 0; i < 30; ++i)
        ucs2_text += ucs2le(u"abcdefghijklmnopq ") + bytes("00 AC 01 AC 04 AC") + ucs2le(u"\n");
    run_with_every_room(forward_with_kernel_selection(), ucs2_text, ucs2le_source);
    std::string iso_text = bytes("1B 24 29 43");
    for (int i = 0; i < 30; ++i)
        iso_text += "abcdefghijklmnopq " + bytes("0E 30 21 30 22 30 23 0F 0A");
    run_with_every_room(reverse_with_kernel_selection(), iso_text, iso2022kr_source);
}


// Korean words of several lengths from every offset, so that pairs, shift bytes and line ends
// fall on each byte of the kernels' 64-byte blocks, and pairs straddle their ends; then, at
// every place in a block too, an end of each kind: input cut inside a pair, a pair with no
// character, a repeated shift (also right after a pair), a stretch of odd length, ESC, a byte
// not allowed (also right after characters of both modes, where the reader's snapshot tells
// them apart), and for EUC-KR pairs of rows whose cells the kernels look up one by one, of the
// user-defined row's syllables, which they leave to the writer, and of an empty row, with more
// input after it. In one call with ample room, and in calls whose room ends around a block's
// output.
void pairs_across_the_ends_of_blocks(const module_under_test& m, const pair_side& side) {
    const std::string endings[] = {"", bytes("0E 30"), bytes("0E 30 21 22 7F 0F"),
                                   bytes("0E 0E 30 21 0F"), bytes("0F 0F 41"),
                                   bytes("1B 24 29 43 0E 30 21 0F"), bytes("0E 30 21 0F 80"),
                                   bytes("0E 30 21 0F 41 80"), bytes("0E 30 21 80"),
                                   bytes("41 0E 30 21 1B"), bytes("0E 30 21 0F 41 00"),
                                   bytes("0E 30 21 30 0F 41"), bytes("0E 30 21 0E 30 21 0F"),
                                   bytes("0E 22 21 25 31 0F"), bytes("0E 30 21 22 68 0F"),
                                   bytes("0E 49 7A 0F"), bytes("0E 2D 21 0F")};
    for (size_t offset = 0; offset < 70; ++offset) {
        for (size_t word : {1, 2, 5, 40}) {
            std::string text = bytes("1B 24 29 43") + std::string(offset, 'x');
            for (size_t i = 0; text.size() < 300; ++i) {
                text += '\x0E';
                for (size_t n = 0; n < word; ++n) {
                    text += static_cast<char>(0x30 + (i + n) % 25);
                    text += static_cast<char>(0x21 + (i * 7 + n) % 94);
                }
                text += i % 3 == 2 ? bytes("0F 0A") : bytes("0F 20");
            }
            text += std::string((offset + 64 - text.size() % 64) % 64, 'z');  // shifted in
            for (const std::string& ending : endings) {
                // Input past the end, as a block needs to be taken at all.
                const std::string whole = text + ending + std::string(70, 'y');
                for (size_t room :
                     {4096, 63, 64, 65, 126, 127, 128, 129, 130, 131, 255, 256, 257}) {
                    piece_by_piece(m, side, whole, room, 0,
                                   "offset " + std::to_string(offset) + " words of " +
                                       std::to_string(word) + " ending " + hex(ending));
                    if (::testing::Test::HasFatalFailure()) return;
                }
            }
        }
    }
}

// To UCS-2LE, to UCS-2BE (the same kernel, its stores swapped) and to EUC-KR.
TEST_P(dispatch_equivalence, pairs_across_the_ends_of_blocks) {
    pairs_across_the_ends_of_blocks(reverse_with_kernel_selection(), iso2022kr_source);
    if (HasFatalFailure()) return;
    pairs_across_the_ends_of_blocks(with_kernel_selection("ISO2022-KR", "UCS-2BE"),
                                    iso2022kr_to_ucs2be);
    if (HasFatalFailure()) return;
    pairs_across_the_ends_of_blocks(with_kernel_selection("ISO2022-KR", "EUC-KR"),
                                    iso2022kr_to_euckr);
}

// The same the other way: Korean words after plain ASCII of every length up to two whole
// blocks and past them, so that characters and shift changes fall on each unit of the kernels'
// 64-unit blocks and the ASCII blocks give way to others at each; then an end of each kind (a
// unit that ends the run, a character the codec lacks, which only the default policy takes)
// with more ASCII after it. The writer reads a block while it writes the one before, and
// must stop at the first one it does not take whatever it has read beyond. With ample room,
// and with room around a whole and a half block's longest output.
void units_across_the_ends_of_blocks(const module_under_test& m, const pair_side& side,
                                     std::string (*in_order)(std::string)) {
    const std::string endings[] = {"", bytes("00 00"), bytes("FF FE"), bytes("01 0E"),
                                   bytes("00 D8"), bytes("01 0E 00 AC 41 00")};
    std::vector<size_t> offsets;
    for (size_t offset = 0; offset <= 70; ++offset) offsets.push_back(offset);
    for (size_t offset : {100, 127, 128, 129, 150, 191, 192, 193}) offsets.push_back(offset);
    for (size_t offset : offsets) {
        for (size_t word : {1, 5}) {
            std::u16string korean = std::u16string(offset, u'x');
            for (size_t i = 0; korean.size() < offset + 300; ++i) {
                for (size_t n = 0; n < word; ++n)
                    korean += i % 9 == 4   ? u'\u4E00'  // Hanja and a symbol: the direct index's
                              : i % 9 == 7 ? u'\u00B7'
                                           : static_cast<char16_t>(u'\uAC00' + (i * 7 + n) % 2350);
                korean += i % 3 == 2 ? u'\n' : u' ';
            }
            for (const std::string& ending : endings) {
                const std::string whole =
                    in_order(ucs2le(korean) + ending + ucs2le(std::u16string(140, u'y')));
                for (int flags : {0, static_cast<int>(CONV_NON_ID_REPLACE_HEX)}) {
                    for (size_t room : {4096, 95, 96, 191, 192, 193, 385}) {
                        piece_by_piece(m, side, whole, room, 2,
                                       "offset " + std::to_string(offset) + " words of " +
                                           std::to_string(word) + " ending " + hex(ending) +
                                           " flags " + std::to_string(flags),
                                       flags);
                        if (::testing::Test::HasFatalFailure()) return;
                    }
                }
            }
        }
    }
}

std::string as_it_is(std::string text) { return text; }

// From UCS-2LE, from UCS-2BE (the same kernel, its loads swapped) and from UTF-16BE, whose
// mark after the start is a character the run writes as "?" between the kernel's stretches.
TEST_P(dispatch_equivalence, units_across_the_ends_of_blocks) {
    units_across_the_ends_of_blocks(forward_with_kernel_selection(), ucs2le_source, as_it_is);
    if (HasFatalFailure()) return;
    units_across_the_ends_of_blocks(with_kernel_selection("UCS-2BE", "ISO2022-KR"), ucs2be_source,
                                    units_swapped);
    if (HasFatalFailure()) return;
    units_across_the_ends_of_blocks(with_kernel_selection("UTF-16BE", "ISO2022-KR"),
                                    utf16be_source, units_swapped);
}

// EUC-KR and CP949 Korean words after ASCII of every length up to two blocks and past them, so
// that leads, trails and changes of kind fall on each byte of the kernels' 64-byte blocks and
// codes straddle their ends; symbols of rows the vector kernels take whole and of rows whose
// codes they look up; then an end of each kind with more ASCII after it: a lead before ASCII,
// NUL, a byte that begins no code, a code of such a row that is no character, a code of the
// user-defined row's syllables, a CP949 extension code (which only the default policy takes,
// and which EUC-KR does not read), a lead cut off by the end of the input. With ample room,
// and with room around a block's longest output.
TEST_P(dispatch_equivalence, codes_across_the_ends_of_blocks) {
    const std::string endings[] = {"", bytes("B0 41"), bytes("00"), bytes("80"), bytes("A2 E8"),
                                   bytes("C9 FA"), bytes("81 41"), bytes("8F 4F"), bytes("B0")};
    std::vector<size_t> offsets;
    for (size_t offset = 0; offset <= 70; ++offset) offsets.push_back(offset);
    for (size_t offset : {100, 127, 128, 129}) offsets.push_back(offset);
    for (const auto& [from, side] :
         {std::pair{"EUC-KR", &euckr_source}, std::pair{"CP949", &cp949_source}}) {
        const module_under_test& m = with_kernel_selection(from, "ISO2022-KR");
        for (size_t offset : offsets) {
            for (size_t word : {1, 5}) {
                // A Korean character first, which writes the designator.
                std::string text = bytes("B0 A1") + std::string(offset, 'x');
                for (size_t i = 0; text.size() < offset + 300; ++i) {
                    for (size_t n = 0; n < word; ++n) {
                        const bool symbol = i % 7 == 3;
                        text += static_cast<char>(symbol ? 0xA1 + n % 2 : 0xB0 + (i + n) % 25);
                        text += static_cast<char>(0xA1 + (i * 7 + n) % (symbol ? 60 : 94));
                    }
                    text += i % 3 == 2 ? '\n' : ' ';
                }
                for (const std::string& ending : endings) {
                    // A cut-off lead ends the input; after the others, more of it.
                    const std::string whole = ending == bytes("B0")
                                                  ? text + ending
                                                  : text + ending + std::string(70, 'y');
                    for (int flags : {0, static_cast<int>(CONV_NON_ID_REPLACE_HEX)}) {
                        for (size_t room : {4096, 63, 64, 65, 127, 128, 129, 143, 144, 145, 193}) {
                            piece_by_piece(m, *side, whole, room, 1,
                                           std::string(from) + " offset " + std::to_string(offset) +
                                               " words of " + std::to_string(word) + " ending " +
                                               hex(ending) + " flags " + std::to_string(flags),
                                           flags);
                            if (HasFatalFailure()) return;
                        }
                    }
                }
            }
        }
    }
}

// A Korean character at every place of the first blocks, then plain ASCII of lengths around
// the blocks', in one call: the run may end right after a block of ASCII, where the writer's
// snapshot must still say what the shift state was before the last character (and the
// reader's, where the last character's read began).
TEST_P(dispatch_equivalence, korean_then_ascii_at_every_place) {
    for (size_t k = 0; k <= 70; ++k) {
        for (size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 48, 64, 100}) {
            const std::string ucs2_text = bytes("00 AC") + ucs2le(std::u16string(k, u'a')) +
                                          bytes("01 AC") + ucs2le(std::u16string(n, u'b'));
            descriptor fast(forward_with_kernel_selection());
            descriptor slow(forward_with_kernel_selection());
            const call_trace a = call(forward_with_kernel_selection(), own_pair, fast.cd(),
                                      &ucs2_text, 4096, ucs2le_source);
            const call_trace b = call(forward_with_kernel_selection(), general, slow.cd(),
                                      &ucs2_text, 4096, ucs2le_source);
            const std::string where = std::to_string(k) + " and " + std::to_string(n);
            expect_same(a, b, "UCS-2LE, ASCII units " + where);
            if (HasFatalFailure()) return;
            const std::string iso_text = bytes("1B 24 29 43 0E 30 21 0F") + std::string(k, 'a') +
                                         bytes("0E 30 22 0F") + std::string(n, 'b');
            descriptor fast_reader(reverse_with_kernel_selection());
            descriptor slow_reader(reverse_with_kernel_selection());
            const call_trace c = call(reverse_with_kernel_selection(), own_pair,
                                      fast_reader.cd(), &iso_text, 4096, iso2022kr_source);
            const call_trace d = call(reverse_with_kernel_selection(), general,
                                      slow_reader.cd(), &iso_text, 4096, iso2022kr_source);
            expect_same(c, d, "ISO-2022-KR, plain bytes " + where);
            if (HasFatalFailure()) return;
        }
    }
}

// `text` in one call with each room, on two descriptors, the module's own loop against the
// general one.
void in_one_call(const module_under_test& m, const pair_side& side, const std::string& text,
                 std::initializer_list<size_t> rooms, const std::string& where) {
    for (size_t room : rooms) {
        descriptor fast(m);
        descriptor slow(m);
        const call_trace a = call(m, own_pair, fast.cd(), &text, room, side);
        const call_trace b = call(m, general, slow.cd(), &text, room, side);
        expect_same(a, b, where + ", room " + std::to_string(room));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Korean text without a space, long enough for blocks of double-byte characters only, after
// ASCII of every length up to a block and past it, then something that ends the run (or the
// input): the run may end right after such a block, where the writer's snapshot must still
// say that the character before the last one was shifted out (and the reader's, what the last
// pair's read began in). In one call, and with room around a block's output.
TEST_P(dispatch_equivalence, korean_without_spaces_then_an_end) {
    // Syllables KS X 1001 has.
    const char16_t syllables[] = {u'\uAC00', u'\uB098', u'\uB2E4', u'\uB77C', u'\uB9C8',
                                  u'\uBC14', u'\uC0AC', u'\uC544', u'\uC790', u'\uCC28',
                                  u'\uD558', u'\uC774', u'\uC5D0', u'\uAC83', u'\uC788'};
    const std::string unit_endings[] = {"", bytes("00 00"), bytes("FF FE"), bytes("00 D8")};
    const std::string byte_endings[] = {"", bytes("0E"), bytes("80"), bytes("1B 24 29 43")};
    for (size_t ascii = 0; ascii <= 40; ++ascii) {
        for (size_t n : {15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 100}) {
            std::u16string korean(ascii, u'a');
            std::string pairs = bytes("1B 24 29 43") + std::string(ascii, 'a') + '\x0E';
            for (size_t i = 0; i < n; ++i) {
                korean += syllables[(i * 7) % std::size(syllables)];
                // Both bytes in the rows of the syllables: read a byte off, the pairs would still
                // be characters.
                pairs += static_cast<char>(0x30 + i % 25);
                pairs += static_cast<char>(0x30 + (i * 7) % 25);
            }
            const std::string where = std::to_string(ascii) + " and " + std::to_string(n);
            for (const std::string& ending : unit_endings) {
                in_one_call(forward_with_kernel_selection(), ucs2le_source,
                            ucs2le(korean) + ending + ucs2le(u"bcd"),
                            {4096, 63, 64, 65, 95, 96, 97},
                            "UCS-2LE, " + where + ", " + hex(ending));
                if (HasFatalFailure()) return;
            }
            for (const std::string& ending : byte_endings) {
                in_one_call(reverse_with_kernel_selection(), iso2022kr_source,
                            pairs + ending + "bcd", {4096, 63, 64, 65, 127, 128, 129},
                            "ISO-2022-KR, " + where + ", " + hex(ending));
                if (HasFatalFailure()) return;
            }
        }
    }
}

// UTF-8 to ISO-2022-KR goes through the kernel's UTF-8 reader and its encode where the kernel
// has a reader (AVX-512, AVX2, NEON), through the module's own loop with the others.
TEST_P(dispatch_equivalence, utf8_to_iso2022kr) {
    for (uint32_t seed = 700; seed <= 730; ++seed) {
        run_twins(utf8_with_kernel_selection(), utf8_source, seed, 50);
        if (HasFatalFailure()) return;
    }
    for (uint32_t seed = 740; seed <= 760; ++seed) {
        run_twins(utf8_with_kernel_selection(), utf8_source, seed, 6, true);
        if (HasFatalFailure()) return;
    }
}

// Blocks of UTF-8 that end at every place: after n bytes of ASCII, Korean text whose
// sequences the 64- and 512-byte blocks cut at each of their bytes; within it, at every place
// of a block, something the run does not take (a unit the encoder stops at, a sequence the
// reader stops at, a character the codec lacks). With room around what the blocks write, in
// one call and with the rest after it.
void utf8_blocks_cut_everywhere(const module_under_test& m, const pair_side& side) {
    const std::string interruptions[] = {"", bytes("00"), bytes("EF BB BF"), bytes("EF BF BF"),
                                         bytes("F0 9F 98 80"), bytes("ED A0 80"), bytes("E0 9F BF"),
                                         bytes("C1 81"), bytes("E3 81 41"), bytes("80"),
                                         bytes("C3 A9"), bytes("EA B0 A2")};
    std::string korean;
    for (int i = 0; i < 400; ++i) korean += i % 4 == 3 ? " " : utf8_of(0xAC00 + 17 * i % 2350);
    std::mt19937 rng(17);
    for (size_t n : {0, 1, 2, 3, 20, 61, 62, 63, 64, 65, 509, 510, 511, 512, 513}) {
        for (const std::string& interruption : interruptions) {
            const size_t at = rng() % 1000;
            std::string text = bytes("EA B0 80") + std::string(n, 'a') + korean;
            text.insert(std::min(text.size(), 3 + n + at / 3 * 3), interruption);
            for (size_t room : {size_t{1}, size_t{7}, size_t{95}, size_t{96}, size_t{97},
                                size_t{200 + rng() % 600}, size_t{4096}}) {
                descriptor fast(m);
                descriptor slow(m);
                size_t pos = 0;
                const std::string where = "ASCII " + std::to_string(n) + ", " + hex(interruption) +
                                          " at " + std::to_string(at) + ", room " +
                                          std::to_string(room);
                while (pos < text.size()) {
                    const std::string piece = text.substr(pos);
                    const call_trace a = call(m, own_pair, fast.cd(), &piece, room, side);
                    const call_trace b = call(m, general, slow.cd(), &piece, room, side);
                    expect_same(a, b, where + " from " + std::to_string(pos));
                    if (::testing::Test::HasFatalFailure()) return;
                    pos += a.consumed;
                    if (a.result == failed && a.error == EILSEQ) ++pos;
                    else if (a.consumed == 0) break;
                }
            }
        }
    }
}

TEST_P(dispatch_equivalence, utf8_blocks_cut_everywhere) {
    utf8_blocks_cut_everywhere(utf8_with_kernel_selection(), utf8_source);
}

TEST_P(dispatch_equivalence, utf8_long_runs_with_every_room) {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "abcdefghijklmnopq " + bytes("EA B0 80 EA B0 81 C3 A9 EA B0 84 C2 B7") + "\n";
    run_with_every_room(utf8_with_kernel_selection(), text, utf8_source);
}

// The other byte orders and UTF-16 go through the UCS-2LE pair's kernels, in the byte order of
// the source or the target; what UTF-16 reads otherwise than UCS-2 (surrogate pairs, U+FEFF
// after the start, U+FFFE) the run writes between the kernel's stretches.
TEST_P(dispatch_equivalence, unicode_byte_orders_to_iso2022kr) {
    for (const auto& [from, side] : {std::pair{"UCS-2BE", &ucs2be_source},
                                     std::pair{"UTF-16LE", &utf16le_source},
                                     std::pair{"UTF-16BE", &utf16be_source}}) {
        const module_under_test& m = with_kernel_selection(from, "ISO2022-KR");
        for (uint32_t seed = 800; seed <= 815; ++seed) {
            run_twins(m, *side, seed, 40);
            if (HasFatalFailure()) return;
        }
        for (uint32_t seed = 820; seed <= 827; ++seed) {
            run_twins(m, *side, seed, 4, true);
            if (HasFatalFailure()) return;
        }
    }
}

TEST_P(dispatch_equivalence, iso2022kr_to_unicode_byte_orders) {
    for (const auto& [to, side] : {std::pair{"UCS-2BE", &iso2022kr_to_ucs2be},
                                   std::pair{"UTF-16LE", &iso2022kr_to_utf16},
                                   std::pair{"UTF-16BE", &iso2022kr_to_utf16}}) {
        const module_under_test& m = with_kernel_selection("ISO2022-KR", to);
        for (uint32_t seed = 900; seed <= 915; ++seed) {
            run_twins(m, *side, seed, 40);
            if (HasFatalFailure()) return;
        }
        for (uint32_t seed = 920; seed <= 927; ++seed) {
            run_twins(m, *side, seed, 4, true);
            if (HasFatalFailure()) return;
        }
    }
}

// EUC-KR and CP949 go through the kernels' own directions (kernels/euckr_kernels.h).
TEST_P(dispatch_equivalence, euckr_and_cp949_to_iso2022kr) {
    for (const auto& [from, side] :
         {std::pair{"EUC-KR", &euckr_source}, std::pair{"CP949", &cp949_source}}) {
        const module_under_test& m = with_kernel_selection(from, "ISO2022-KR");
        for (uint32_t seed = 1000; seed <= 1030; ++seed) {
            run_twins(m, *side, seed, 40);
            if (HasFatalFailure()) return;
        }
        for (uint32_t seed = 1040; seed <= 1050; ++seed) {
            run_twins(m, *side, seed, 4, true);
            if (HasFatalFailure()) return;
        }
    }
}

TEST_P(dispatch_equivalence, iso2022kr_to_euckr_and_cp949) {
    for (const char* to : {"EUC-KR", "CP949"}) {
        const module_under_test& m = with_kernel_selection("ISO2022-KR", to);
        for (uint32_t seed = 1100; seed <= 1130; ++seed) {
            run_twins(m, iso2022kr_to_euckr, seed, 40);
            if (HasFatalFailure()) return;
        }
        for (uint32_t seed = 1140; seed <= 1150; ++seed) {
            run_twins(m, iso2022kr_to_euckr, seed, 4, true);
            if (HasFatalFailure()) return;
        }
    }
}

// UTF-8 to EUC-KR, CP949 and JOHAB read blocks with the kernel's UTF-8 reader where it has one
// (AVX-512, AVX2, NEON) and write them from the codec's table (sixteen at a time with the
// AVX-512 kernel's writer, one by one otherwise); with the others the run's own loop reads and
// writes one character at a time. Random and long texts, blocks cut everywhere, long runs with
// every room.
const pair_side utf8_to_double_byte{states_of(kind::unicode_stream, kind::none), random_utf8_text,
                                    long_utf8_text};

TEST_P(dispatch_equivalence, utf8_to_double_byte_codecs) {
    std::string runs;
    for (int i = 0; i < 40; ++i)
        runs += "abcdefghijklmnopq " + bytes("EA B0 80 EA B0 81 C3 A9 EA B0 84 C2 B7 EA B0 A2") +
                "\n";
    uint32_t first = 1000;
    for (const char* target : {"EUC-KR", "CP949", "JOHAB"}) {
        SCOPED_TRACE(target);
        // Its kernel is the one in use in the codec library, which every module shares.
        const module_under_test m(variant_path(with_translit, "UTF-8", target), nullptr);
        random_and_long_twins(m, utf8_to_double_byte, first, first + 50);
        if (HasFatalFailure()) return;
        utf8_blocks_cut_everywhere(m, utf8_to_double_byte);
        if (HasFatalFailure()) return;
        run_with_every_room(m, runs, utf8_to_double_byte);
        if (HasFatalFailure()) return;
        first += 100;
    }
}

// The run's loop writes two bytes for every character and puts back the byte after a last
// single one, the AVX-512 writer stores under a mask: Korean text in blocks that ends in ASCII
// where the input ends, where the room ends, and before a sequence the reader stops at, each
// time with the rest of the room as it was.
TEST_P(dispatch_equivalence, utf8_to_double_byte_codecs_touch_nothing_past_their_output) {
    std::string korean;
    for (int i = 0; i < 300; ++i) korean += i % 5 == 4 ? " " : utf8_of(0xAC00 + 31 * i % 2350);
    for (const char* target : {"EUC-KR", "CP949", "JOHAB"}) {
        const module_under_test m(variant_path(with_translit, "UTF-8", target), nullptr);
        for (const std::string& ending : {std::string("a"), std::string("ab"), bytes("C3")}) {
            const std::string text = korean + ending;
            for (size_t room : {size_t{4096}, size_t{701}, size_t{700}, size_t{131}, size_t{130}}) {
                descriptor fast(m);
                descriptor slow(m);
                const call_trace a = call(m, own_pair, fast.cd(), &text, room, utf8_to_double_byte);
                const call_trace b = call(m, general, slow.cd(), &text, room, utf8_to_double_byte);
                const std::string where = std::string(target) + " ending " + hex(ending) +
                                          ", room " + std::to_string(room);
                expect_same(a, b, where);
                if (HasFatalFailure()) return;
                EXPECT_TRUE(a.rest_of_room_untouched) << where;
            }
        }
    }
}

// ISO-2022-KR to UTF-8 goes through the kernel's UTF-8 decode where it has one (AVX-512), through
// its decode into UCS-2 and a table of UTF-8 with the others.
TEST_P(dispatch_equivalence, iso2022kr_to_utf8) {
    const module_under_test& m = iso2022kr_to_utf8_with_kernel_selection();
    random_and_long_twins(m, iso2022kr_to_utf8, 800, 860);
    if (HasFatalFailure()) return;
    std::string text = bytes("1B 24 29 43");
    for (int i = 0; i < 30; ++i) text += "abcdefghijklmnopq " + bytes("0E 30 21 21 24 30 23 0F 0A");
    run_with_every_room(m, text, iso2022kr_to_utf8);
}

// Words of pairs whose UTF-8 takes three bytes (Hangul) and two (U+00B7, Greek), from every
// offset, so that each kind of pair falls on each byte of the 64-byte blocks and straddles
// their ends; then an end of each kind (as for UCS-2LE above). In one call with ample room, and
// with room around a block's output and the last characters' bytes.
TEST_P(dispatch_equivalence, iso2022kr_to_utf8_pairs_across_the_ends_of_blocks) {
    const module_under_test& m = iso2022kr_to_utf8_with_kernel_selection();
    const std::string endings[] = {"", bytes("0E 30"), bytes("0E 30 21 22 7F 0F"),
                                   bytes("0E 0E 30 21 0F"), bytes("0F 0F 41"),
                                   bytes("0E 30 21 0F 80"), bytes("0E 30 21 80"),
                                   bytes("41 0E 30 21 1B"), bytes("0E 30 21 0F 41 00"),
                                   bytes("0E 25 41 0F 41 00")};
    const std::string pairs[] = {bytes("30 21"), bytes("21 24"), bytes("48 7E"), bytes("25 41"),
                                 bytes("3B 4C")};
    for (size_t offset = 0; offset < 70; ++offset) {
        for (size_t word : {1, 3, 40}) {
            std::string text = bytes("1B 24 29 43") + std::string(offset, 'x');
            for (size_t i = 0; text.size() < 300; ++i) {
                text += '\x0E';
                for (size_t n = 0; n < word; ++n) text += pairs[(i * 3 + n * 7 + offset) % 5];
                text += i % 3 == 2 ? bytes("0F 0A") : bytes("0F 20");
            }
            for (const std::string& ending : endings) {
                const std::string whole = text + ending + std::string(70, 'y');
                for (size_t room : {4096, 2, 3, 4, 126, 127, 128, 129, 130, 131, 256}) {
                    in_calls_of_room(m, iso2022kr_to_utf8, whole, room,
                                     "offset " + std::to_string(offset) + " words of " +
                                         std::to_string(word) + " ending " + hex(ending));
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

ICV_INSTANTIATE_FOR_EACH_KERNEL(dispatch_equivalence);

// The pairs of the new codecs that have fast paths, each in the build's module (and for UTF-8
// in its copy that finds the transliteration library), with random and long texts and every
// room over long runs.
TEST(dispatch_equivalence_pairs, utf8_to_iso2022kr) {
    const module_under_test plain(module_path("UTF-8", "ISO2022-KR"), "utf8_desc");
    const module_under_test& translit = utf8_with_kernel_selection();
    for (uint32_t seed = 300; seed <= 340; ++seed) {
        run_twins(seed % 2 ? plain : translit, utf8_source, seed, 50);
        if (HasFatalFailure()) return;
    }
}

TEST(dispatch_equivalence_pairs, euckr_to_iso2022kr) {
    const module_under_test plain(module_path("EUC-KR", "ISO2022-KR"), "euckr_desc");
    for (uint32_t seed = 400; seed <= 440; ++seed) {
        run_twins(plain, euckr_source, seed, 50);
        if (HasFatalFailure()) return;
    }
}

TEST(dispatch_equivalence_pairs, iso2022kr_to_utf8) {
    const module_under_test plain(module_path("ISO2022-KR", "UTF-8"), "utf8_desc");
    random_and_long_twins(plain, iso2022kr_to_utf8, 500, 600);
}

// Korean runs longer than the blocks the run reads at a time (512 characters), words with a
// shifted-in space between them, ending in shift bytes, a byte not allowed or ESC: room
// around what one block writes, in one call and with the rest after it.
TEST(dispatch_equivalence_pairs, iso2022kr_to_utf8_across_blocks) {
    const module_under_test plain(module_path("ISO2022-KR", "UTF-8"), "utf8_desc");
    for (const std::string& ending : {std::string(), bytes("0F"), bytes("0F 0E"), bytes("22 7F"),
                                      bytes("1B 24 29 43")}) {
        for (size_t word : {1, 3, 700}) {
            std::string text = bytes("1B 24 29 43 0E");
            for (size_t i = 0; text.size() < 2400; ++i) {
                text += bytes("30 21");  // U+AC00
                if (i % word == word - 1) text += bytes("0F 20 0E");
            }
            text += ending;
            for (size_t room : {1533, 1534, 1535, 1536, 1537, 1538, 1539, 1540, 4096}) {
                descriptor fast(plain);
                descriptor slow(plain);
                size_t pos = 0;
                while (pos < text.size()) {
                    const std::string piece = text.substr(pos);
                    const call_trace a = call(plain, own_pair, fast.cd(), &piece, room,
                                              iso2022kr_to_utf8);
                    const call_trace b = call(plain, general, slow.cd(), &piece, room,
                                              iso2022kr_to_utf8);
                    expect_same(a, b, "words of " + std::to_string(word) + ", room " +
                                          std::to_string(room) + " at " + std::to_string(pos));
                    if (HasFatalFailure()) return;
                    if (a.consumed == 0) break;
                    pos += a.consumed;
                }
            }
        }
    }
}

TEST(dispatch_equivalence_pairs, long_runs_with_every_room) {
    std::string utf8_text;
    std::string euckr_text;
    std::string iso_text = bytes("1B 24 29 43");
    for (int i = 0; i < 30; ++i) {
        utf8_text += "abcdefghijklmnopq " + bytes("EA B0 80 EA B0 81 C3 A9 EA B0 84") + "\n";
        euckr_text += "abcdefghijklmnopq " + bytes("B0 A1 B0 A2 B0 A3") + "\n";
        iso_text += "abcdefghijklmnopq " + bytes("0E 30 21 30 22 30 23 0F 0A");
    }
    run_with_every_room(module_under_test(module_path("UTF-8", "ISO2022-KR"),
                                          "utf8_desc"),
                        utf8_text, utf8_source);
    run_with_every_room(module_under_test(module_path("EUC-KR", "ISO2022-KR"),
                                          "euckr_desc"),
                        euckr_text, euckr_source);
    run_with_every_room(module_under_test(module_path("ISO2022-KR", "UTF-8"),
                                          "utf8_desc"),
                        iso_text, iso2022kr_to_utf8);
}

// Left to itself, a module puts in use the best kernel this CPU runs (kernels are listed from
// the plainest to the best). This case runs in a process of its own, before any selection.
TEST(kernel_choice, a_module_takes_the_best_kernel_this_cpu_runs) {
    std::vector<std::string> listed;
    for (const kernel_flags& k : kernels_flags) listed.emplace_back(k.name);
    EXPECT_EQ(kernel_names(), listed) << "the modules' kernels are those of kernels/kernels.def";
    std::string best;
    for (const std::string& name : kernel_names())
        if (cpu_runs_kernel(name)) best = name;
    for (const module_under_test* m : modules_with_kernel_selection()) {
        ASSERT_TRUE(m->loaded().selects_kernels()) << m->loaded().path();
        EXPECT_EQ(m->loaded().kernel_in_use(), best) << m->loaded().path();
    }
}

}  // namespace
}  // namespace icv_test

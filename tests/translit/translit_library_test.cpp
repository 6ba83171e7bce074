// SPDX-License-Identifier: LGPL-2.1-or-later
// The transliteration library glimvar.so.1 on its own, called as the engine calls it: what it
// proposes, what it refuses to propose, that it never writes past the announced capacity, and
// that every proposal is made of characters ISO-2022-KR can write.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/elf_symbols.h"
#include "tests/support/module_under_test.h"

namespace icv_test {
namespace {

using transliterate_fn = int (*)(uint32_t*, size_t*, const uint32_t*, size_t);

constexpr size_t engine_capacity = 128;  // bytes, as the engine announces
constexpr uint32_t guard = 0xA5A5A5A5;

transliterate_fn library_entry() {
    static void* const handle =
        dlopen(icv_test::translit_library_path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    static const auto entry = reinterpret_cast<transliterate_fn>(dlsym(handle, "transliterate"));
    if (entry == nullptr) throw std::runtime_error("the library lacks transliterate");
    return entry;
}

// The codec's own verdict on one code point.
bool codec_writes(uint32_t cp) {
    uint32_t inc = 0;
    return ucs2le_to_iso2022kr().iso2022kr->ucs4_to_inc(&inc, &cp, sizeof cp) > 0;
}

std::string show(const std::u32string& s) {
    std::string out;
    char buf[12];
    for (char32_t c : s) {
        std::snprintf(buf, sizeof buf, out.empty() ? "U+%04X" : " U+%04X", static_cast<unsigned>(c));
        out += buf;
    }
    return out.empty() ? "(empty)" : out;
}

// One call with the engine's capacity and a guarded buffer. Fails the test when the library
// leaves the buffer or the length in a state the contract forbids.
std::optional<std::u32string> proposal(uint32_t cp) {
    uint32_t buffer[engine_capacity / 4 + 8];
    std::fill(std::begin(buffer), std::end(buffer), guard);
    size_t len = engine_capacity;
    const int rc = library_entry()(buffer, &len, &cp, sizeof cp);
    if (rc == 0) {
        EXPECT_EQ(len, engine_capacity) << "U+" << std::hex << cp << ": length changed";
        for (uint32_t word : buffer) EXPECT_EQ(word, guard) << "U+" << std::hex << cp;
        return std::nullopt;
    }
    EXPECT_EQ(len % 4, 0u) << "U+" << std::hex << cp;
    EXPECT_LE(len, engine_capacity) << "U+" << std::hex << cp;
    for (size_t i = len / 4; i < std::size(buffer); ++i)
        EXPECT_EQ(buffer[i], guard) << "U+" << std::hex << cp << ": written past its length";
    return std::u32string(buffer, buffer + std::min(len, engine_capacity) / 4);
}

// --- what it proposes --------------------------------------------------------------------

struct literal_case {
    uint32_t cp;
    std::u32string expected;
    const char* why;
};

TEST(translit_library, proposals) {
    const std::vector<literal_case> cases = {
        {0x00E9, U"e", "Latin letter without its accent"},
        {0x1EA4, U"A", "two marks, decomposed twice"},
        {0x01FE, U"\u00D8", "O WITH STROKE AND ACUTE: the stroked letter KS X 1001 has"},
        {0x00C5, U"\u212B", "A WITH RING: the canonically equivalent ANGSTROM SIGN beats A"},
        {0x01FA, U"\u212B", "A WITH RING AND ACUTE: the ring kept through the same"},
        {0x0386, U"\u0391", "Greek with tonos"},
        {0x1F8B, U"\u0391", "Greek with three marks"},
        {0x0403, U"\u0413", "Cyrillic GJE"},
        {0x212A, U"K", "KELVIN SIGN, a canonical singleton"},
        {0xFA10, U"\u585A", "CJK compatibility ideograph to its unified ideograph"},
        {0xFB01, U"fi", "ligature"},
        {0xFB03, U"ffi", "ligature of three"},
        {0x01C4, U"DZ", "DZ WITH CARON: ligature holding a letter with a mark"},
        {0x2155, U"1/5", "fraction, its fraction slash as the solidus"},
        {0x2075, U"5", "superscript"},
        {0x2080, U"0", "subscript"},
        {0x2470, U"17", "circled number beyond the fifteen KS X 1001 has"},
        {0x24B6, U"A", "circled capital"},
        {0xFF71, U"\u30A2", "half-width katakana to the katakana KS X 1001 has"},
        {0xFFA1, U"\u3131", "half-width Hangul letter"},
        {0x327E, U"\uC6B0", "circled Hangul: its jamo composed into the syllable"},
        {0x321D, U"(\uC624\uC804)", "parenthesised Korean word: two syllables from five jamo"},
        {0x00AF, U"\uFFE3", "MACRON: the full-width macron of the same compatibility form"},
        {0x20A9, U"\uFFE6", "WON SIGN: the full-width won sign, which decomposes to it"},
        {0x00A2, U"\uFFE0", "CENT SIGN: likewise"},
        {0x2014, U"\u2015", "EM DASH to HORIZONTAL BAR"},
        {0x2013, U"-", "EN DASH"},
        {0x2010, U"-", "HYPHEN"},
        {0x2011, U"-", "NON-BREAKING HYPHEN, through HYPHEN"},
        {0x2E3A, U"\u2015\u2015", "TWO-EM DASH"},
        {0xFE58, U"\u2015", "SMALL EM DASH, through EM DASH"},
        {0x301C, U"\uFF5E", "WAVE DASH"},
        {0x2212, U"-", "MINUS SIGN"},
        {0x00A0, U" ", "NO-BREAK SPACE"},
        {0x1680, U" ", "OGHAM SPACE MARK, a space by category only"},
        {0x201A, U"'", "low-9 quotation mark"},
        {0x201E, U"\"", "double low-9 quotation mark"},
        {0x201B, U"'", "reversed-9 quotation mark"},
        {0x00AB, U"<<", "double angle quotation mark"},
        {0x203A, U">", "single angle quotation mark"},
        {0x2034, U"\u2032\u2032\u2032", "TRIPLE PRIME"},
        {0x2035, U"\u2032", "REVERSED PRIME"},
        {0x22EF, U"\u2026", "MIDLINE HORIZONTAL ELLIPSIS"},
        {0xFE19, U"\u2026", "vertical presentation form of the ellipsis"},
        {0x2022, U"\u00B7", "BULLET"},
        {0x03C2, U"\u03C3", "FINAL SIGMA"},
        {0x200B, U"", "ZERO WIDTH SPACE is dropped"},
        {0x1100, U"\u3131", "conjoining initial"},
        {0x11A8, U"\u3131", "conjoining final"},
        {0x119E, U"\u318D", "old vowel ARAEA"},
        {0x115F, U"\u3164", "CHOSEONG FILLER to the one filler"},
        {0xB620, U"\u3164\u3138\u3157\u3141", "syllable with a final"},
        {0xB584, U"\u3164\u3138\u3152\u3164", "syllable without a final"},
    };
    for (const literal_case& c : cases) {
        ASSERT_FALSE(codec_writes(c.cp)) << std::hex << c.cp << " is not a character it lacks";
        const auto got = proposal(c.cp);
        ASSERT_TRUE(got.has_value()) << "U+" << std::hex << c.cp << ": " << c.why;
        EXPECT_EQ(show(*got), show(c.expected)) << "U+" << std::hex << c.cp << ": " << c.why;
    }
}

TEST(translit_library, spaces_of_every_width_become_space) {
    std::vector<uint32_t> spaces = {0x00A0, 0x202F, 0x205F};
    for (uint32_t cp = 0x2000; cp <= 0x200A; ++cp) spaces.push_back(cp);
    for (uint32_t cp : spaces) EXPECT_EQ(proposal(cp), std::u32string(U" ")) << std::hex << cp;
}

// Whole alphabets, letter by letter.
TEST(translit_library, letters_lose_their_marks) {
    const struct {
        std::u32string letters;
        std::u32string expected;
    } alphabets[] = {
        {U"ÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝàáâãäåçèéêëìíîïñòóôõöùúûüýÿ",
         U"AAAAACEEEEIIIINOOOOOUUUUYaaaaaaceeeeiiiinooooouuuuyy"},
        {U"ĀăĄćĈċČďĒĕĖęĚĜğĠģĤĩĪĭĮİĵĶĹļĽńŅňŌŏŐŔŗŘśŜşŠţŤũŪŭŮűŲŵŶŸźŻž",
         U"AaAcCcCdEeEeEGgGgHiIiIIjKLlLnNnOoORrRsSsStTuUuUuUwYYzZz"},
        {U"ẠảẤầẩẫặẸẻẽếỀểỄệỈịỌỏốỒổỖộớỜởỡợỤủứỪửữựỲỵỷỹ",
         U"AaAaaaaEeeeEeEeIiOooOoOooOoooUuuUuuuYyyy"},
        {U"ΆΈΉΊΌΎΏάέήίόύώϊϋΐΰ", U"ΑΕΗΙΟΥΩαεηιουωιυιυ"},
        {U"ЀЃЌЍЎѐѓќѝўӁӂӐӑӒӓӖӗӜӝӞӟӤӥӦӧӰӱӴӵӸӹ", U"ЕГКИУегкиуЖжАаАаЕеЖжЗзИиОоУуЧчЫы"},
    };
    for (const auto& a : alphabets) {
        ASSERT_EQ(a.letters.size(), a.expected.size());
        for (size_t i = 0; i < a.letters.size(); ++i) {
            const auto got = proposal(a.letters[i]);
            EXPECT_EQ(got, std::u32string(1, a.expected[i]))
                << "U+" << std::hex << static_cast<uint32_t>(a.letters[i]) << " got "
                << (got ? show(*got) : "nothing");
        }
    }
}

TEST(translit_library, nothing_without_a_rule) {
    const struct {
        uint32_t cp;
        const char* why;
    } cases[] = {
        {0x0041, "ASCII: the codec has it"},
        {0xAC00, "a syllable KS X 1001 has"},
        {0x3000, "IDEOGRAPHIC SPACE: the codec has it"},
        {0x0E01, "Thai: no rule"},
        {0x0110, "D WITH STROKE: a letter without a decomposition"},
        {0x0407, "YI: its base, the Ukrainian I, is lacking too"},
        {0x0301, "a combining mark alone"},
        {0x2017, "DOUBLE LOW LINE: a spacing mark is no space"},
        {0x2270, "NEITHER LESS-THAN NOR EQUAL TO: dropping the slash would invert it"},
        {0x30F7, "KATAKANA VA: dropping the voiced mark would change the sound"},
        {0xFF9E, "half-width voiced mark: a combining mark once decomposed"},
        {0xFAD2, "decomposes to U+3B9D, which the codec writes as a modern syllable"},
        {0x1113, "old initial with no compatibility letter"},
        {0x0378, "unassigned"},
        {0xD800, "surrogate"},
        {0xE000, "private use"},
        {0xFFFF, "noncharacter"},
        {0x1D400, "MATHEMATICAL BOLD CAPITAL A: beyond the BMP"},
        {0x110000, "not a code point"},
        {0xFFFFFFFF, "not a code point"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proposal(c.cp), std::nullopt) << "U+" << std::hex << c.cp << ": " << c.why;
}

// --- the calling convention --------------------------------------------------------------

// Lengths other than one code point, and missing pointers: no proposal, nothing touched.
TEST(translit_library, refuses_malformed_calls) {
    const uint32_t two[2] = {0x00E9, 0x00E9};  // é é: a proposal exists for the first alone
    for (size_t ucs4_len : {size_t{0}, size_t{2}, size_t{3}, size_t{6}, size_t{8}}) {
        uint32_t buffer[4] = {guard, guard, guard, guard};
        size_t len = sizeof buffer;
        EXPECT_EQ(library_entry()(buffer, &len, two, ucs4_len), 0) << ucs4_len;
        EXPECT_EQ(len, sizeof buffer) << ucs4_len;
        for (uint32_t word : buffer) EXPECT_EQ(word, guard) << ucs4_len;
    }
    uint32_t buffer[4];
    size_t len = sizeof buffer;
    EXPECT_EQ(library_entry()(nullptr, &len, two, 4), 0);
    EXPECT_EQ(library_entry()(buffer, nullptr, two, 4), 0);
    EXPECT_EQ(library_entry()(buffer, &len, nullptr, 4), 0);
    EXPECT_EQ(len, sizeof buffer);
}

// Every capacity from nothing to a little more than the answer, in single bytes: the answer
// comes whole once it fits, and nothing at all is written before.
TEST(translit_library, never_writes_past_the_capacity) {
    for (uint32_t cp : {0xB620u, 0xFB03u, 0x2E3Bu, 0x00E9u, 0x200Bu, 0x321Du}) {
        const auto full = proposal(cp);
        ASSERT_TRUE(full.has_value()) << std::hex << cp;
        const size_t needed = full->size() * 4;
        for (size_t capacity = 0; capacity <= needed + 5; ++capacity) {
            uint32_t buffer[16];
            std::fill(std::begin(buffer), std::end(buffer), guard);
            size_t len = capacity;
            const int rc = library_entry()(buffer, &len, &cp, sizeof cp);
            const std::u32string written(buffer, buffer + full->size());
            if (capacity >= needed) {
                EXPECT_NE(rc, 0) << std::hex << cp << " capacity " << std::dec << capacity;
                EXPECT_EQ(len, needed);
                EXPECT_EQ(written, *full);
            } else {
                EXPECT_EQ(rc, 0) << std::hex << cp << " capacity " << std::dec << capacity;
                EXPECT_EQ(len, capacity) << "length left as announced";
            }
            const size_t untouched_from = capacity >= needed ? full->size() : 0;
            for (size_t i = untouched_from; i < std::size(buffer); ++i)
                EXPECT_EQ(buffer[i], guard) << std::hex << cp << " capacity " << std::dec
                                            << capacity << " word " << i;
        }
    }
}

// --- across the whole BMP ----------------------------------------------------------------

// Every proposal is made of code points the codec accepts, none of them a Unicode 1.1 Hangul
// alias (which it writes as an unrelated modern syllable), and only characters the codec lacks
// get one.
TEST(translit_library, every_proposal_is_writable) {
    size_t proposals = 0;
    for (uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
        const auto got = proposal(cp);
        if (!got) continue;
        ++proposals;
        EXPECT_FALSE(codec_writes(cp)) << "U+" << std::hex << cp << " has a proposal";
        for (char32_t c : *got) {
            EXPECT_TRUE(codec_writes(c)) << "U+" << std::hex << cp << " -> " << show(*got);
            EXPECT_FALSE(c >= 0x3400 && c <= 0x3D2D) << "U+" << std::hex << cp << " -> "
                                                     << show(*got);
        }
    }
    EXPECT_GT(proposals, 0u);
}

// Only characters of data/UnicodeData.txt get a proposal.
TEST(translit_library, only_assigned_characters) {
    std::ifstream in(ICV_SOURCE_DIR "/data/UnicodeData.txt");
    ASSERT_TRUE(in);
    std::vector<bool> assigned(0x10000, false);
    std::string line;
    uint32_t range_first = 0;
    while (std::getline(in, line)) {
        const uint32_t cp = std::stoul(line.substr(0, line.find(';')), nullptr, 16);
        if (cp > 0xFFFF) break;
        if (line.find(", First>") != std::string::npos) {
            range_first = cp;
            continue;
        }
        const uint32_t first = line.find(", Last>") != std::string::npos ? range_first : cp;
        for (uint32_t c = first; c <= cp; ++c) assigned[c] = true;
    }
    for (uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
        if (assigned[cp]) continue;
        EXPECT_EQ(proposal(cp), std::nullopt) << "U+" << std::hex << cp;
    }
}

// --- Hangul ------------------------------------------------------------------------------

// The compatibility jamo of the modern initials, vowels and finals, in the order of Unicode's
// syllable arithmetic.
const std::u32string initials = U"ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ";
const std::u32string vowels = U"ㅏㅐㅑㅒㅓㅔㅕㅖㅗㅘㅙㅚㅛㅜㅝㅞㅟㅠㅡㅢㅣ";
const std::u32string finals = U"ㄱㄲㄳㄴㄵㄶㄷㄹㄺㄻㄼㄽㄾㄿㅀㅁㅂㅄㅅㅆㅇㅈㅊㅋㅌㅍㅎ";

TEST(translit_library, modern_conjoining_jamo) {
    ASSERT_EQ(initials.size(), 19u);
    ASSERT_EQ(vowels.size(), 21u);
    ASSERT_EQ(finals.size(), 27u);
    const struct {
        uint32_t first;
        const std::u32string& letters;
    } roles[] = {{0x1100, initials}, {0x1161, vowels}, {0x11A8, finals}};
    for (const auto& role : roles)
        for (size_t i = 0; i < role.letters.size(); ++i)
            EXPECT_EQ(proposal(role.first + i), std::u32string(1, role.letters[i]))
                << "U+" << std::hex << role.first + i;
}

// Every syllable the codec lacks, and only those, in the eight-byte filler form.
TEST(translit_library, every_syllable_the_codec_lacks) {
    size_t lacking = 0;
    for (uint32_t s = 0; s < 11172; ++s) {
        const uint32_t cp = 0xAC00 + s;
        const auto got = proposal(cp);
        if (codec_writes(cp)) {
            EXPECT_EQ(got, std::nullopt) << "U+" << std::hex << cp;
            continue;
        }
        ++lacking;
        const uint32_t t = s % 28;
        const std::u32string expected = {U'\u3164', initials[s / 588], vowels[s % 588 / 28],
                                          t ? finals[t - 1] : U'\u3164'};
        EXPECT_EQ(got, expected) << "U+" << std::hex << cp;
    }
    EXPECT_GT(lacking, 0u);
}

// --- the shared object -------------------------------------------------------------------

TEST(translit_library, exports_only_transliterate) {
    EXPECT_EQ(icv_test::exported_symbols(icv_test::translit_library_path()),
              std::set<std::string>{"transliterate"});
}

}  // namespace
}  // namespace icv_test

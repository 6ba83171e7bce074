// SPDX-License-Identifier: LGPL-2.1-or-later
// gen_bench_text: writes the benchmark inputs, UCS-2 little-endian without a byte order mark.
//
//   gen_bench_text WORDS.txt SAMPLE.txt OUTPUT_DIRECTORY [CHARACTERS]
//
// WORDS.txt holds the word lists (bench/text/words.txt), SAMPLE.txt a Korean text in UTF-8 whose
// Hangul words join them (samples/seoul.txt). Files, each about CHARACTERS characters (default
// 4,000,000, so 8 MB):
//   prose.ucs2le        Korean prose (bench/text/korean_prose.h)
//   ascii.ucs2le        English prose of the same shape, ASCII only
//   alternating.ucs2le  a Hangul syllable and an ASCII letter or digit by turns, the most shifts
//                       ISO-2022-KR can be made to write
//   unmappable.ucs2le   Korean prose in which 30% of the characters are ones ISO-2022-KR lacks:
//                       accented Latin letters, Thai letters, Hangul syllables outside KS X 1001
//   stats.txt           what was written: the share of each kind of character, the most
//                       frequent syllables
//
// The output depends only on the inputs and the arguments: each text has its own fixed seed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/text/characters.h"
#include "bench/text/english_prose.h"
#include "bench/text/korean_prose.h"
#include "bench/text/line_writer.h"
#include "bench/text/random_choice.h"
#include "bench/text/word_lists.h"

using namespace bench_text;

namespace {

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "gen_bench_text: cannot read %s\n", path);
        std::exit(2);
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_ucs2le(const std::string& path, const std::u16string& text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "gen_bench_text: cannot write %s\n", path.c_str());
        std::exit(2);
    }
}

// A KS X 1001 syllable and an ASCII letter or digit by turns, 70 characters to a line: a shift
// for every character.
std::u16string alternating_text(random_source& random, const ksx1001_repertoire& repertoire,
                                std::size_t characters) {
    const std::vector<char16_t> syllables = repertoire.syllables();
    const std::u16string ascii =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::u16string text;
    text.reserve(characters + 80);
    while (text.size() < characters) {
        for (int i = 0; i < 35; ++i) {
            text.push_back(syllables[random.below(static_cast<uint32_t>(syllables.size()))]);
            text.push_back(ascii[random.below(static_cast<uint32_t>(ascii.size()))]);
        }
        text.push_back(u'\n');
    }
    return text;
}

// The text with `share` of its characters other than line ends replaced by ones that KS X 1001
// lacks, a third each accented Latin, Thai, and Hangul syllables outside KS X 1001.
std::u16string with_unmappable(random_source& random, const ksx1001_repertoire& repertoire,
                               std::u16string text, double share) {
    std::vector<char16_t> latin;
    for (char16_t c : utf16("éèêëàâäçîïôöûüùñÉÜÇÑ")) {
        if (!repertoire.holds(c)) latin.push_back(c);
    }
    std::vector<char16_t> thai;
    for (char16_t c = 0x0E01; c <= 0x0E2E; ++c) thai.push_back(c);
    std::vector<char16_t> hangul = {0xB620};  // 똠, the familiar one
    while (hangul.size() < 200) {
        const char16_t c = static_cast<char16_t>(0xAC00 + random.below(0xD7A4 - 0xAC00));
        if (!repertoire.holds(c)) hangul.push_back(c);
    }
    const std::vector<char16_t>* pools[] = {&latin, &thai, &hangul};
    for (char16_t& c : text) {
        if (c == u'\n' || !random.chance(share)) continue;
        const std::vector<char16_t>& pool = *pools[random.below(3)];
        c = pool[random.below(static_cast<uint32_t>(pool.size()))];
    }
    return text;
}

// What stats.txt says of a text: the share of each kind of character, and for Korean text the
// most frequent syllables.
std::string describe(const char* name, const std::u16string& text,
                     const ksx1001_repertoire& repertoire) {
    std::size_t hangul = 0, hanja = 0, ascii_alnum = 0, space = 0, ascii_other = 0, newline = 0,
                symbol = 0, unmappable = 0;
    std::map<char16_t, std::size_t> syllables;
    for (char16_t c : text) {
        if (!repertoire.holds(c)) {
            ++unmappable;
        } else if (is_hangul_syllable(c)) {
            ++hangul;
            ++syllables[c];
        } else if (is_hanja(c)) {
            ++hanja;
        } else if (c == u'\n') {
            ++newline;
        } else if (c == u' ') {
            ++space;
        } else if (c < 0x80) {
            const bool alnum = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
                               (c >= u'a' && c <= u'z');
            ++(alnum ? ascii_alnum : ascii_other);
        } else {
            ++symbol;
        }
    }
    const double n = static_cast<double>(text.size());
    auto percent = [n](std::size_t k) { return 100.0 * static_cast<double>(k) / n; };
    std::ostringstream out;
    char line[256];
    std::snprintf(line, sizeof line, "%s: %zu characters, %zu bytes of UCS-2LE\n", name,
                  text.size(), text.size() * 2);
    out << line;
    std::snprintf(line, sizeof line,
                  "  Hangul %.1f%%  Hanja %.2f%%  ASCII letters and digits %.2f%%  spaces %.1f%%"
                  "  ASCII punctuation %.2f%%  line ends %.2f%%  other KS X 1001 %.2f%%"
                  "  not in KS X 1001 %.1f%%\n",
                  percent(hangul), percent(hanja), percent(ascii_alnum), percent(space),
                  percent(ascii_other), percent(newline), percent(symbol), percent(unmappable));
    out << line;
    if (!syllables.empty()) {
        std::vector<std::pair<std::size_t, char16_t>> ranked;
        for (auto [c, k] : syllables) ranked.emplace_back(k, c);
        std::sort(ranked.rbegin(), ranked.rend());
        out << "  " << syllables.size() << " distinct syllables; the 20 most frequent:";
        for (std::size_t i = 0; i < 20 && i < ranked.size(); ++i) {
            std::snprintf(line, sizeof line, " %s %.1f%%", utf8(ranked[i].second).c_str(),
                          100.0 * static_cast<double>(ranked[i].first) /
                              static_cast<double>(hangul));
            out << line;
        }
        out << "\n";
    }
    return out.str();
}

// Paragraphs of the generator until the text has `characters`.
template <typename Prose>
std::u16string paragraphs(Prose& generator, random_source& random,
                          std::size_t characters) {
    std::u16string text;
    line_writer lines(random, text);
    while (text.size() < characters) generator.paragraph(lines);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr,
                     "usage: gen_bench_text WORDS.txt SAMPLE.txt OUTPUT_DIRECTORY [CHARACTERS]\n");
        return 2;
    }
    const word_lists lists(argv[1]);
    const std::u16string sample = utf16(read_file(argv[2]));
    const std::string directory = argv[3];
    const std::size_t characters = argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 4000000;
    const ksx1001_repertoire repertoire;
    std::string stats;

    random_source korean_random(0x6B6F7265616E0001ull);
    korean_prose korean(korean_random, repertoire, lists, sample);
    const std::u16string prose = paragraphs(korean, korean_random, characters);
    write_ucs2le(directory + "/prose.ucs2le", prose);
    stats += describe("prose", prose, repertoire);

    random_source english_random(0x656E676C69736801ull);
    english_prose english(english_random, lists);
    const std::u16string ascii = paragraphs(english, english_random, characters);
    write_ucs2le(directory + "/ascii.ucs2le", ascii);
    stats += describe("ascii", ascii, repertoire);

    random_source alternating_random(0x616C746572000001ull);
    const std::u16string alternating = alternating_text(alternating_random, repertoire, characters);
    write_ucs2le(directory + "/alternating.ucs2le", alternating);
    stats += describe("alternating", alternating, repertoire);

    random_source unmappable_random(0x756E6D6170000001ull);
    const std::u16string unmappable = with_unmappable(unmappable_random, repertoire, prose, 0.30);
    write_ucs2le(directory + "/unmappable.ucs2le", unmappable);
    stats += describe("unmappable", unmappable, repertoire);

    std::ofstream(directory + "/stats.txt") << stats;
    std::fputs(stats.c_str(), stdout);
    return 0;
}

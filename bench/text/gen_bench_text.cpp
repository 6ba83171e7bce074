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
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/text/characters.h"
#include "bench/text/english_prose.h"
#include "bench/text/korean_prose.h"
#include "bench/text/line_writer.h"
#include "bench/text/random_choice.h"
#include "bench/text/shift_texts.h"
#include "bench/text/text_stats.h"
#include "bench/text/word_lists.h"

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

// Paragraphs of the generator until the text has `characters`.
template <typename Prose>
std::u16string paragraphs(Prose& generator, bench_text::random_source& random,
                          std::size_t characters) {
    std::u16string text;
    bench_text::line_writer lines(random, text);
    while (text.size() < characters) generator.paragraph(lines);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace bench_text;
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

// The two texts made to make ISO-2022-KR work hardest: the most shifts, and characters it
// lacks.
#ifndef ICV_BENCH_TEXT_SHIFT_TEXTS_H
#define ICV_BENCH_TEXT_SHIFT_TEXTS_H

#include <cstddef>
#include <string>

#include "bench/text/characters.h"
#include "bench/text/random_choice.h"

namespace bench_text {

// A KS X 1001 syllable and an ASCII letter or digit by turns, 70 characters to a line: a shift
// for every character.
std::u16string alternating_text(random_source& random, const ksx1001_repertoire& repertoire,
                                std::size_t characters);

// The text with `share` of its characters other than line ends replaced by ones that KS X 1001
// lacks, a third each accented Latin, Thai, and Hangul syllables outside KS X 1001.
std::u16string with_unmappable(random_source& random, const ksx1001_repertoire& repertoire,
                               std::u16string text, double share);

}  // namespace bench_text

#endif  // ICV_BENCH_TEXT_SHIFT_TEXTS_H

// What stats.txt says of each generated text: the share of each kind of character, and for
// Korean text the most frequent syllables.
#ifndef ICV_BENCH_TEXT_TEXT_STATS_H
#define ICV_BENCH_TEXT_TEXT_STATS_H

#include <string>

#include "bench/text/characters.h"

namespace bench_text {

std::string describe(const char* name, const std::u16string& text,
                     const ksx1001_repertoire& repertoire);

}  // namespace bench_text

#endif  // ICV_BENCH_TEXT_TEXT_STATS_H

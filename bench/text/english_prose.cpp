// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/text/english_prose.h"

#include <cstdint>

#include "bench/text/characters.h"

namespace bench_text {

english_prose::english_prose(random_source& random, const word_lists& lists)
    : random_(random),
      words_(lists.words("english_words")),
      names_(lists.words("english_names")),
      word_pick_(words_.size(), 1.0),
      name_pick_(names_.size(), 1.0) {}

void english_prose::paragraph(line_writer& lines) {
    const uint32_t sentences = random_.between(2, 7);
    for (uint32_t i = 0; i < sentences; ++i) sentence(lines);
    lines.end_paragraph();
}

void english_prose::sentence(line_writer& lines) {
    const uint32_t length = random_.between(5, 22);
    const std::size_t kind = sentence_kind_pick_.pick(random_);
    for (uint32_t i = 0; i < length; ++i) {
        std::u16string w;
        const double r = random_.uniform();
        if (r < 0.03) {
            w = names_[name_pick_.pick(random_)];
        } else if (r < 0.045) {
            w = number_text(random_.between(1, 2025), true);
        } else {
            w = words_[word_pick_.pick(random_)];
        }
        if (i == 0 && w[0] >= u'a' && w[0] <= u'z') w[0] = static_cast<char16_t>(w[0] - 32);
        if (i + 1 == length) {
            w.push_back(kind == 0 ? u'.' : kind == 1 ? u'?' : u'!');
        } else if (random_.chance(0.07)) {
            w.push_back(u',');
        }
        lines.word(w);
    }
}

}  // namespace bench_text

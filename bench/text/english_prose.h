// SPDX-License-Identifier: LGPL-2.1-or-later
// English prose of the same shape as the Korean, ASCII only: sentences of words drawn with Zipf
// weights from the lists of words.txt, now and then a name or a number.
#ifndef ICV_BENCH_TEXT_ENGLISH_PROSE_H
#define ICV_BENCH_TEXT_ENGLISH_PROSE_H

#include <string>
#include <vector>

#include "bench/text/line_writer.h"
#include "bench/text/random_choice.h"
#include "bench/text/word_lists.h"

namespace bench_text {

class english_prose {
public:
    english_prose(random_source& random, const word_lists& lists);

    void paragraph(line_writer& lines);

private:
    void sentence(line_writer& lines);

    random_source& random_;
    std::vector<std::u16string> words_, names_;
    zipf_picker word_pick_, name_pick_;
    // Statement, question, exclamation.
    weighted_picker sentence_kind_pick_{86, 10, 4};
};

}  // namespace bench_text

#endif  // ICV_BENCH_TEXT_ENGLISH_PROSE_H

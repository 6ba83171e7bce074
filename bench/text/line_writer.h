// SPDX-License-Identifier: LGPL-2.1-or-later
// Lays words out in lines of 60 to 80 characters, broken between words, and paragraphs apart
// by an empty line.
#ifndef ICV_BENCH_TEXT_LINE_WRITER_H
#define ICV_BENCH_TEXT_LINE_WRITER_H

#include <cstddef>
#include <string>

#include "bench/text/random_choice.h"

namespace bench_text {

class line_writer {
public:
    line_writer(random_source& random, std::u16string& out) : random_(random), out_(out) {
        target_ = random_.between(60, 80);
    }
    void word(const std::u16string& w) {
        if (line_length_ > 0 && line_length_ + 1 + w.size() > target_) {
            out_.push_back(u'\n');
            line_length_ = 0;
            target_ = random_.between(60, 80);
        }
        if (line_length_ > 0) {
            out_.push_back(u' ');
            ++line_length_;
        }
        out_ += w;
        line_length_ += w.size();
    }
    void end_paragraph() {
        if (line_length_ > 0) out_.push_back(u'\n');
        out_.push_back(u'\n');
        line_length_ = 0;
        target_ = random_.between(60, 80);
    }

private:
    random_source& random_;
    std::u16string& out_;
    std::size_t line_length_ = 0;
    std::size_t target_;
};

}  // namespace bench_text

#endif  // ICV_BENCH_TEXT_LINE_WRITER_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The word lists of bench/text/words.txt, by name: "[name]" begins a list, each further line
// that is neither empty nor a "#" comment is one entry, its fields apart by tabs. A file that
// is not of this form, or lacks a list the generator asks for, ends the program with a message.
#ifndef ICV_BENCH_TEXT_WORD_LISTS_H
#define ICV_BENCH_TEXT_WORD_LISTS_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace bench_text {

class word_lists {
public:
    explicit word_lists(const std::string& path);

    // The entries of the list, each with `min_fields` to `max_fields` fields.
    const std::vector<std::vector<std::string>>& entries(const std::string& name,
                                                         std::size_t min_fields,
                                                         std::size_t max_fields) const;
    // A list of single words.
    std::vector<std::u16string> words(const std::string& name) const;

private:
    [[noreturn]] void fail(const std::string& message) const;

    std::string path_;
    std::map<std::string, std::vector<std::vector<std::string>>> lists_;
};

// The number in a field, or the end of the program with a message naming the list.
double number_field(const std::string& field, const std::string& list);

}  // namespace bench_text

#endif  // ICV_BENCH_TEXT_WORD_LISTS_H

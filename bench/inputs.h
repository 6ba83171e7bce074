// SPDX-License-Identifier: LGPL-2.1-or-later
// The texts the cases convert: the files gen_bench_text wrote at build time (bench/text/), and
// what the cases make of them.
#ifndef ICV_BENCH_INPUTS_H
#define ICV_BENCH_INPUTS_H

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

enum class text_source {
    prose,          // Korean prose, about 4 million characters
    large_prose,    // the prose repeated to at least large_input_bytes in the case's source
                    // encoding, so that neither a conversion nor memcpy runs from the cache
    ascii,          // English prose
    alternating,    // a KS X 1001 syllable and an ASCII letter or digit by turns
    unmappable,     // the prose with 30% of its characters ones ISO-2022-KR lacks
    prose_strings,  // short_string_count strings of short_string_characters cut from the prose
};

inline constexpr std::size_t large_input_bytes = std::size_t{32} << 20;
inline constexpr std::size_t short_string_characters = 40;
inline constexpr std::size_t short_string_count = 1000;

class bench_texts {
public:
    // Reads DIR/prose.ucs2le and the others; ends the program when one is missing.
    explicit bench_texts(const std::string& data_dir);

    // The pieces a case converts one after another: the whole text, or the strings. The large
    // prose is `copies` of the prose.
    std::vector<std::u16string> pieces(text_source source, std::size_t copies = 1) const;

    const std::u16string& prose() const { return prose_; }

private:
    std::u16string prose_, ascii_, alternating_, unmappable_;
};

}  // namespace bench

#endif  // ICV_BENCH_INPUTS_H

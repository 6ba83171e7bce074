// SPDX-License-Identifier: LGPL-2.1-or-later
// Korean prose: sentences of words drawn with Zipf weights from the lists of words.txt, particles
// that agree with the final consonant of the word before them, people's names whose syllables
// come from all of KS X 1001's, ASCII words and numbers with counters, Hanja words, titles in
// corner brackets, and now and then a symbol at the head of a paragraph. Everything is in
// KS X 1001, so the prose converts to ISO-2022-KR without loss.
#ifndef ICV_BENCH_TEXT_KOREAN_PROSE_H
#define ICV_BENCH_TEXT_KOREAN_PROSE_H

#include <cstdint>
#include <string>
#include <vector>

#include "bench/text/characters.h"
#include "bench/text/line_writer.h"
#include "bench/text/random_choice.h"
#include "bench/text/word_lists.h"

namespace bench_text {

class korean_prose {
public:
    // `sample`: a Korean text whose Hangul words join the lists.
    korean_prose(random_source& random, const ksx1001_repertoire& repertoire,
                 const word_lists& lists, const std::u16string& sample);

    void paragraph(line_writer& lines);

private:
    // A number drawn from low to high, and the counter after it.
    struct counter_word {
        std::u16string counter;
        uint32_t low;
        uint32_t high;
    };
    struct hanja_word {
        std::u16string hanja;
        std::u16string reading;
    };
    // A particle's form after a final consonant and after a vowel, and the form after rieul
    // where it differs (으로/로).
    struct particle {
        std::u16string after_consonant;
        std::u16string after_vowel;
        std::u16string after_rieul;  // empty: as after a consonant
    };

    void sentence(line_writer& lines);
    std::u16string noun();
    std::u16string with_particle(std::u16string word, const particle& p) const;

    random_source& random_;
    std::vector<std::u16string> nouns_, determiners_, adverbs_, openers_, connectives_, finals_,
        questions_, exclamations_, family_names_, titles_, ascii_words_, symbols_;
    std::vector<counter_word> counters_;
    std::vector<hanja_word> hanja_words_;
    std::vector<particle> particles_;
    std::vector<double> particle_weights_;
    zipf_picker noun_pick_, determiner_pick_, adverb_pick_, opener_pick_, connective_pick_,
        final_pick_, question_pick_, exclamation_pick_, family_pick_, title_pick_, ascii_pick_,
        hanja_pick_, counter_pick_, symbol_pick_;
    weighted_picker particle_pick_;
    // A plain noun, a name, an ASCII word, a number, a Hanja word, a title, two nouns joined by
    // a middle dot, a quoted noun, a compound of two nouns.
    weighted_picker noun_kind_pick_{80.0, 2.2, 4.0, 4.5, 4.0, 1.0, 0.7, 0.6, 3.0};
    // Statement, question, exclamation; one, two or three phrases before the predicate.
    weighted_picker sentence_kind_pick_{86, 10, 4};
    weighted_picker phrase_count_pick_{35, 45, 20};
    std::vector<std::u16string> sample_words_;
    std::vector<char16_t> name_syllables_;
    zipf_picker name_syllable_pick_;
};

}  // namespace bench_text

#endif  // ICV_BENCH_TEXT_KOREAN_PROSE_H

// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bench/text/korean_prose.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace bench_text {
namespace {

// The runs of Hangul in the sample, each as often as it stands there, but only those that
// KS X 1001 holds whole: the prose must convert without loss.
std::vector<std::u16string> hangul_words_of(const std::u16string& text,
                                            const ksx1001_repertoire& repertoire) {
    std::vector<std::u16string> words;
    std::u16string word;
    bool whole = true;
    for (char16_t c : text + u" ") {
        if (is_hangul_syllable(c)) {
            word.push_back(c);
            whole = whole && repertoire.holds(c);
        } else if (!word.empty()) {
            if (whole) words.push_back(word);
            word.clear();
            whole = true;
        }
    }
    return words;
}

// A field "-" of the particles is no particle at all.
std::u16string particle_form(const std::string& field) {
    return field == "-" ? std::u16string() : utf16(field);
}

}  // namespace

korean_prose::korean_prose(random_source& random, const ksx1001_repertoire& repertoire,
                           const word_lists& lists, const std::u16string& sample)
    : random_(random),
      nouns_(lists.words("nouns")),
      determiners_(lists.words("determiners")),
      adverbs_(lists.words("adverbs")),
      openers_(lists.words("sentence_openers")),
      connectives_(lists.words("connective_predicates")),
      finals_(lists.words("final_predicates")),
      questions_(lists.words("question_predicates")),
      exclamations_(lists.words("exclamation_predicates")),
      family_names_(lists.words("family_names")),
      titles_(lists.words("name_titles")),
      ascii_words_(lists.words("ascii_words")),
      symbols_(lists.words("symbols")),
      sample_words_(hangul_words_of(sample, repertoire)),
      // Given names: two syllables drawn, with a long tail, from all 2,350 of KS X 1001's.
      name_syllables_(repertoire.syllables()) {
    for (const auto& entry : lists.entries("counters", 3, 3)) {
        counters_.push_back({utf16(entry[0]),
                             static_cast<uint32_t>(number_field(entry[1], "counters")),
                             static_cast<uint32_t>(number_field(entry[2], "counters"))});
    }
    for (const auto& entry : lists.entries("hanja_words", 2, 2)) {
        for (char16_t c : utf16(entry[0])) {
            if (!repertoire.holds(c)) {
                std::fprintf(stderr, "gen_bench_text: %s is not in KS X 1001\n", entry[0].c_str());
                std::exit(2);
            }
        }
        hanja_words_.push_back({utf16(entry[0]), utf16(entry[1])});
    }
    for (const auto& entry : lists.entries("particles", 3, 4)) {
        particle_weights_.push_back(number_field(entry[0], "particles"));
        particles_.push_back({particle_form(entry[1]), particle_form(entry[2]),
                              entry.size() == 4 ? particle_form(entry[3]) : std::u16string()});
    }
    noun_pick_ = zipf_picker(nouns_.size(), 1.0);
    determiner_pick_ = zipf_picker(determiners_.size(), 1.0);
    adverb_pick_ = zipf_picker(adverbs_.size(), 1.0);
    opener_pick_ = zipf_picker(openers_.size(), 1.0);
    connective_pick_ = zipf_picker(connectives_.size(), 1.0);
    final_pick_ = zipf_picker(finals_.size(), 1.0);
    question_pick_ = zipf_picker(questions_.size(), 1.0);
    exclamation_pick_ = zipf_picker(exclamations_.size(), 1.0);
    family_pick_ = zipf_picker(family_names_.size(), 1.0);
    title_pick_ = zipf_picker(titles_.size(), 1.0);
    ascii_pick_ = zipf_picker(ascii_words_.size(), 1.0);
    hanja_pick_ = zipf_picker(hanja_words_.size(), 1.0);
    counter_pick_ = zipf_picker(counters_.size(), 1.0);
    symbol_pick_ = zipf_picker(symbols_.size(), 1.0);
    particle_pick_ = weighted_picker(particle_weights_);
    // The syllables shuffled, so that the most frequent given names are not the first of the
    // Unicode order.
    for (std::size_t i = name_syllables_.size(); i > 1; --i) {
        std::swap(name_syllables_[i - 1],
                  name_syllables_[random_.below(static_cast<uint32_t>(i))]);
    }
    name_syllable_pick_ = zipf_picker(name_syllables_.size(), 0.9);
}

void korean_prose::paragraph(line_writer& lines) {
    if (random_.chance(0.04)) {
        lines.word(symbols_[symbol_pick_.pick(random_)]);
    }
    const uint32_t sentences = random_.between(2, 7);
    for (uint32_t i = 0; i < sentences; ++i) sentence(lines);
    lines.end_paragraph();
}

void korean_prose::sentence(line_writer& lines) {
    const std::size_t kind = sentence_kind_pick_.pick(random_);
    if (random_.chance(0.22)) lines.word(openers_[opener_pick_.pick(random_)]);
    const uint32_t clauses = random_.chance(0.4) ? 2 : 1;
    for (uint32_t c = 0; c < clauses; ++c) {
        const std::size_t phrases = phrase_count_pick_.pick(random_) + 1;
        for (std::size_t p = 0; p < phrases; ++p) {
            if (random_.chance(0.08) && !sample_words_.empty()) {
                lines.word(
                    sample_words_[random_.below(static_cast<uint32_t>(sample_words_.size()))]);
            }
            if (random_.chance(0.22)) {
                lines.word(determiners_[determiner_pick_.pick(random_)]);
            }
            // One draw after another, in this order: the order in which a compiler evaluates the
            // operands of one expression is its own, and the text must not depend on it.
            const particle& after = particles_[particle_pick_.pick(random_)];
            std::u16string phrase = with_particle(noun(), after);
            if (random_.chance(0.05)) phrase.push_back(u',');
            lines.word(phrase);
        }
        if (random_.chance(0.3)) lines.word(adverbs_[adverb_pick_.pick(random_)]);
        std::u16string predicate;
        if (c + 1 < clauses) {
            predicate = connectives_[connective_pick_.pick(random_)];
            if (random_.chance(0.2)) predicate.push_back(u',');
        } else if (kind == 1) {
            predicate = questions_[question_pick_.pick(random_)] + u"?";
        } else if (kind == 2) {
            predicate = exclamations_[exclamation_pick_.pick(random_)] + u"!";
        } else {
            predicate = finals_[final_pick_.pick(random_)] + u".";
        }
        lines.word(predicate);
    }
}

std::u16string korean_prose::noun() {
    switch (noun_kind_pick_.pick(random_)) {
        case 1: {  // a person's name, often with a title
            std::u16string name = family_names_[family_pick_.pick(random_)];
            name.push_back(name_syllables_[name_syllable_pick_.pick(random_)]);
            name.push_back(name_syllables_[name_syllable_pick_.pick(random_)]);
            if (random_.chance(0.6)) name += u" " + titles_[title_pick_.pick(random_)];
            return name;
        }
        case 2:  // an ASCII word
            return ascii_words_[ascii_pick_.pick(random_)];
        case 3: {  // a number with its counter
            const counter_word& counter = counters_[counter_pick_.pick(random_)];
            const uint32_t value = random_.between(counter.low, counter.high);
            return number_text(value, value >= 10000) + counter.counter;
        }
        case 4: {  // a Hanja word, alone or after its reading
            const hanja_word& w = hanja_words_[hanja_pick_.pick(random_)];
            if (random_.chance(0.5)) return w.reading + u"(" + w.hanja + u")";
            return w.hanja;
        }
        case 5: {  // a title in corner brackets
            const bool book = random_.chance(0.5);
            return (book ? u"『" : u"「") + nouns_[noun_pick_.pick(random_)] +
                   (book ? u"』" : u"」");
        }
        case 6: {  // two nouns joined by a middle dot (the second drawn first, as above)
            const std::u16string& second = nouns_[noun_pick_.pick(random_)];
            return nouns_[noun_pick_.pick(random_)] + u"·" + second;
        }
        case 7:  // a quoted word
            return u"\"" + nouns_[noun_pick_.pick(random_)] + u"\"";
        case 8: {  // a compound of two common nouns (the second drawn first)
            const std::u16string& second = nouns_[noun_pick_.pick(random_)];
            return nouns_[noun_pick_.pick(random_)] + second;
        }
        default:
            return nouns_[noun_pick_.pick(random_)];
    }
}

std::u16string korean_prose::with_particle(std::u16string word, const particle& p) const {
    const int final = word.empty() ? 0 : final_consonant(word.back());
    const std::u16string& form = final == 0 ? p.after_vowel
                                 : (final == 8 && !p.after_rieul.empty()) ? p.after_rieul
                                                                          : p.after_consonant;
    return word + form;
}

}  // namespace bench_text

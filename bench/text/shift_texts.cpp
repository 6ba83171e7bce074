#include "bench/text/shift_texts.h"

#include <cstdint>
#include <vector>

namespace bench_text {

std::u16string alternating_text(random_source& random, const ksx1001_repertoire& repertoire,
                                std::size_t characters) {
    const std::vector<char16_t> syllables = repertoire.syllables();
    const std::u16string ascii =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::u16string text;
    text.reserve(characters + 80);
    while (text.size() < characters) {
        for (int i = 0; i < 35; ++i) {
            text.push_back(syllables[random.below(static_cast<uint32_t>(syllables.size()))]);
            text.push_back(ascii[random.below(static_cast<uint32_t>(ascii.size()))]);
        }
        text.push_back(u'\n');
    }
    return text;
}

std::u16string with_unmappable(random_source& random, const ksx1001_repertoire& repertoire,
                               std::u16string text, double share) {
    std::vector<char16_t> latin;
    for (char16_t c : utf16("éèêëàâäçîïôöûüùñÉÜÇÑ")) {
        if (!repertoire.holds(c)) latin.push_back(c);
    }
    std::vector<char16_t> thai;
    for (char16_t c = 0x0E01; c <= 0x0E2E; ++c) thai.push_back(c);
    std::vector<char16_t> hangul = {0xB620};  // 똠, the familiar one
    while (hangul.size() < 200) {
        const char16_t c = static_cast<char16_t>(0xAC00 + random.below(0xD7A4 - 0xAC00));
        if (!repertoire.holds(c)) hangul.push_back(c);
    }
    const std::vector<char16_t>* pools[] = {&latin, &thai, &hangul};
    for (char16_t& c : text) {
        if (c == u'\n' || !random.chance(share)) continue;
        const std::vector<char16_t>& pool = *pools[random.below(3)];
        c = pool[random.below(static_cast<uint32_t>(pool.size()))];
    }
    return text;
}

}  // namespace bench_text

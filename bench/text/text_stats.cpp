#include "bench/text/text_stats.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace bench_text {

std::string describe(const char* name, const std::u16string& text,
                     const ksx1001_repertoire& repertoire) {
    std::size_t hangul = 0, hanja = 0, ascii_alnum = 0, space = 0, ascii_other = 0, newline = 0,
                symbol = 0, unmappable = 0;
    std::map<char16_t, std::size_t> syllables;
    for (char16_t c : text) {
        if (!repertoire.holds(c)) {
            ++unmappable;
        } else if (is_hangul_syllable(c)) {
            ++hangul;
            ++syllables[c];
        } else if (is_hanja(c)) {
            ++hanja;
        } else if (c == u'\n') {
            ++newline;
        } else if (c == u' ') {
            ++space;
        } else if (c < 0x80) {
            const bool alnum = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
                               (c >= u'a' && c <= u'z');
            ++(alnum ? ascii_alnum : ascii_other);
        } else {
            ++symbol;
        }
    }
    const double n = static_cast<double>(text.size());
    auto percent = [n](std::size_t k) { return 100.0 * static_cast<double>(k) / n; };
    std::ostringstream out;
    char line[256];
    std::snprintf(line, sizeof line, "%s: %zu characters, %zu bytes of UCS-2LE\n", name,
                  text.size(), text.size() * 2);
    out << line;
    std::snprintf(line, sizeof line,
                  "  Hangul %.1f%%  Hanja %.2f%%  ASCII letters and digits %.2f%%  spaces %.1f%%"
                  "  ASCII punctuation %.2f%%  line ends %.2f%%  other KS X 1001 %.2f%%"
                  "  not in KS X 1001 %.1f%%\n",
                  percent(hangul), percent(hanja), percent(ascii_alnum), percent(space),
                  percent(ascii_other), percent(newline), percent(symbol), percent(unmappable));
    out << line;
    if (!syllables.empty()) {
        std::vector<std::pair<std::size_t, char16_t>> ranked;
        for (auto [c, k] : syllables) ranked.emplace_back(k, c);
        std::sort(ranked.rbegin(), ranked.rend());
        out << "  " << syllables.size() << " distinct syllables; the 20 most frequent:";
        for (std::size_t i = 0; i < 20 && i < ranked.size(); ++i) {
            std::snprintf(line, sizeof line, " %s %.1f%%", utf8(ranked[i].second).c_str(),
                          100.0 * static_cast<double>(ranked[i].first) /
                              static_cast<double>(hangul));
            out << line;
        }
        out << "\n";
    }
    return out.str();
}

}  // namespace bench_text

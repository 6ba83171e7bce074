/*
 * Validates a codeset name, replaces a known alias with its canonical spelling and copies the
 * result into the caller's struct. Both parsers turn null away first and share store_canonical;
 * the target parser also cuts off and reads the // suffixes. A refusal comes back as false with
 * errno set to EINVAL.
 */
#include "codeset_name.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace libicv {
namespace {

struct alias {
    std::string_view name;
    std::string_view canonical;
};

// The row that maps UCS-2LE to itself is there for case: ucs-2le comes out as UCS-2LE, while a
// name absent from the table keeps the case it was given.
constexpr alias known_names[] = {
    {"ISO-2022-KR", "ISO2022-KR"},
    {"ISO2022-KR", "ISO2022-KR"},
    {"csISO2022KR", "ISO2022-KR"},
    {"UCS-2LE", "UCS-2LE"},
};

// Compared by hand rather than with strcasecmp, whose result depends on the locale.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// A slash is no name character, so a name with a single one, such as A/B, is refused.
bool is_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == '.' || c == ':';
}

bool refuse() {
    errno = EINVAL;
    return false;
}

bool store_canonical(std::string_view name, codeset_name* out) {
    if (name.empty() || name.size() > ICV_MAX_CODESET_NAME) return refuse();
    for (char c : name)
        if (!is_name_character(c)) return refuse();
    for (const alias& known : known_names) {
        if (equal_ignoring_case(name, known.name)) {
            name = known.canonical;
            break;
        }
    }
    std::memcpy(out->text, name.data(), name.size());
    out->text[name.size()] = '\0';
    return true;
}

}  // namespace

bool parse_codeset_name(const char* given, codeset_name* out) {
    if (given == nullptr) return refuse();
    return store_canonical(given, out);
}

bool parse_target_codeset(const char* given, target_codeset* out) {
    if (given == nullptr) return refuse();
    std::string_view rest(given);
    const std::size_t first_suffix = rest.find("//");
    // The name is stored before the suffixes are read, so a bad suffix returns false with
    // out->name already overwritten.
    if (!store_canonical(rest.substr(0, first_suffix), &out->name)) return false;
    out->discard = false;
    out->transliterate = false;
    if (first_suffix == std::string_view::npos) return true;

    rest.remove_prefix(first_suffix);
    // For UCS-2LE//IGNORE//TRANSLIT, rest starts as //IGNORE//TRANSLIT and yields IGNORE, then
    // TRANSLIT. An empty suffix is refused, so a trailing // fails the whole name.
    while (!rest.empty()) {
        if (rest.substr(0, 2) != "//") return refuse();
        rest.remove_prefix(2);
        const std::string_view suffix = rest.substr(0, rest.find("//"));
        if (equal_ignoring_case(suffix, "IGNORE"))
            out->discard = true;
        else if (equal_ignoring_case(suffix, "TRANSLIT"))
            out->transliterate = true;
        else
            return refuse();
        rest.remove_prefix(suffix.size());
    }
    return true;
}

}  // namespace libicv

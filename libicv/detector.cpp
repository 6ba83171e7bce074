// SPDX-License-Identifier: LGPL-2.1-or-later
#include "libicv/detector.h"

#include <cmath>
#include <iterator>
#include <string_view>

#include "encodings/registry.h"

namespace codeset_detection {
namespace {

// The candidates, narrowest first: of two codesets that read the bytes as the same text, the
// one listed first is the answer.
enum candidate : unsigned {
    ascii,
    iso2022kr,
    utf8,
    euckr,
    cp949,
    johab,
    utf16le,
    utf16be,
    candidate_count
};

constexpr const char* codeset_names[candidate_count] = {
    "ASCII", "ISO2022-KR", "UTF-8", "EUC-KR", "CP949", "JOHAB", "UTF-16LE", "UTF-16BE"};
// UTF-16 with a mark, in either order: the name under which converters read the mark as one.
constexpr const char* marked_utf16_name = "UTF-16";

// The names are the registry's canonical ones, for the encodings it has.
constexpr bool canonical_where_registered(std::string_view name) {
    const std::size_t index = icv_registry::encoding_index(name);
    return index == icv_registry::not_found || icv_registry::encodings[index].canonical == name;
}
constexpr bool all_canonical() {
    for (const char* name : codeset_names)
        if (!canonical_where_registered(name)) return false;
    return canonical_where_registered(marked_utf16_name);
}
static_assert(all_canonical(), "detection answers the registry's canonical names");

// Readings that differ by this many bits weigh 1 : 2 in the confidence: a model of text this
// plain says less than its bits claim.
constexpr double bits_per_halving = 4.0;

struct readings {
    reading of[candidate_count];
};

readings readings_of(const detector& d) {
    return {{d.ascii.at_end(), d.iso2022kr.at_end(), d.utf8.at_end(), d.euckr.at_end(),
             d.cp949.at_end(), d.johab.at_end(), d.utf16le.at_end(), d.utf16be.at_end()}};
}

// The cheaper reading: an illegal sequence or a character that is no text costs more than any
// character, so the reading with fewer of them wins unless the other's characters are far
// more common, as a long text is with a stray control character in it.
bool reads_better(const reading& a, const reading& b) { return a.bits < b.bits; }

// Whether `other` reads the bytes as the same text as the answer: ASCII's wider codesets when
// every byte is ASCII, CP949 when every two-byte code is EUC-KR's.
bool reads_alike(const detector& d, const readings& r, candidate answer, candidate other) {
    if (answer == ascii && r.of[ascii].illegal == 0)
        return other == utf8 || other == euckr || other == cp949 || other == johab ||
               (other == iso2022kr && !d.iso2022kr.controlled);
    if (answer == euckr && r.of[euckr].illegal == 0) return other == cp949;
    return false;
}

int mark_of(const detector& d, candidate answer) {
    if (answer == utf8 && d.utf8.marked) return 3;
    if ((answer == utf16le && d.utf16le.marked) || (answer == utf16be && d.utf16be.marked))
        return 2;
    return 0;
}

// 100 when no other codeset reads the bytes differently without an error; else the answer's
// share of the weights 2^(-bits / bits_per_halving) of all the different readings, less the
// share of its own characters that are errors, and at most 99.
int confidence_of(const detector& d, const readings& r, candidate answer) {
    const reading& best = r.of[answer];
    bool certain = best.errors() == 0;
    double others = 0;
    for (unsigned c = 0; c < candidate_count; ++c) {
        const auto other = static_cast<candidate>(c);
        if (other == answer || reads_alike(d, r, answer, other)) continue;
        if (r.of[other].errors() == 0) certain = false;
        const double behind =
            static_cast<double>(r.of[other].bits) - static_cast<double>(best.bits);
        others += std::exp2(-behind / bits_per_halving);
    }
    if (certain) return 100;
    const double read = static_cast<double>(best.characters + best.illegal);
    const double clean = read > 0 ? 1.0 - static_cast<double>(best.errors()) / read : 1.0;
    const double percent = 100.0 * clean / (1.0 + others);
    return percent >= 99.0 ? 99 : static_cast<int>(percent);
}

}  // namespace

void detector::read(const unsigned char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char b = data[i];
        ascii.feed(b);
        iso2022kr.feed(b);
        utf8.feed(b);
        euckr.feed(b);
        cp949.feed(b);
        johab.feed(b);
        utf16le.feed(b);
        utf16be.feed(b);
    }
    bytes += length;
}

verdict detector::decide() const {
    // Nothing at all is the empty text in every codeset.
    if (bytes == 0) return {codeset_names[candidate::ascii], 100, 0};
    const readings r = readings_of(*this);
    candidate answer = candidate::ascii;
    for (unsigned c = 1; c < candidate_count; ++c)
        if (reads_better(r.of[c], r.of[answer])) answer = static_cast<candidate>(c);
    // Bytes that every codeset reads with errors, and none better than random bytes, are no
    // text.
    bool all_with_errors = true;
    for (const reading& each : r.of) all_with_errors = all_with_errors && each.errors() > 0;
    if (all_with_errors && r.of[answer].bits > bytes * unknown_byte_bits) return {nullptr, 0, 0};
    const int mark = mark_of(*this, answer);
    const bool marked_utf16 =
        mark != 0 && (answer == candidate::utf16le || answer == candidate::utf16be);
    return {marked_utf16 ? marked_utf16_name : codeset_names[answer],
            confidence_of(*this, r, answer), mark};
}

}  // namespace codeset_detection

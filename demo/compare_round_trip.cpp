// SPDX-License-Identifier: LGPL-2.1-or-later
// Compares a UCS-2LE text with what came back from ISO-2022-KR, character by character, and
// says what differs.
//
//   compare_round_trip ORIGINAL.ucs2le BACK.ucs2le
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::u16string read_ucs2le(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "compare_round_trip: cannot read %s\n", path);
        std::exit(2);
    }
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::u16string text;
    // Testing i + 1 rather than size() - 1 avoids unsigned wraparound on an empty file. The low
    // byte comes first: 0x00 0xAC gives U+AC00.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: compare_round_trip ORIGINAL.ucs2le BACK.ucs2le\n");
        return 2;
    }
    const std::u16string original = read_ucs2le(argv[1]);
    const std::u16string back = read_ucs2le(argv[2]);
    // The loop below indexes both texts by the same position, so it relies on equal lengths.
    if (original.size() != back.size()) {
        std::printf("The text did not come back: %zu characters, %zu back.\n", original.size(),
                    back.size());
        return 1;
    }
    size_t same = 0;
    size_t question_marks = 0;
    for (size_t i = 0; i < original.size(); ++i) {
        // Equality is tested first, so a "?" already in the original counts as unchanged, not as a
        // replacement.
        if (original[i] == back[i]) {
            ++same;
        } else if (back[i] == u'?') {
            ++question_marks;
        } else {
            std::printf("Character %zu changed: U+%04X came back as U+%04X.\n", i,
                        static_cast<unsigned>(original[i]), static_cast<unsigned>(back[i]));
        }
    }
    std::printf("%zu of %zu characters came back unchanged", same, original.size());
    if (question_marks != 0)
        std::printf("; the %zu that ISO-2022-KR lacks came back as the \"?\" written for them",
                    question_marks);
    std::printf(".\n");
    // The sum falls short only when some character changed to something other than "?";
    // replacements alone still exit with 0, as do two empty files. Status 2 is kept for usage and
    // read errors.
    return same + question_marks == original.size() ? 0 : 1;
}

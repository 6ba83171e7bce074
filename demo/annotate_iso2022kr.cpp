// SPDX-License-Identifier: LGPL-2.1-or-later
// Shows a person what the conversion did: the sizes, and the ISO-2022-KR bytes line by line
// with the designator, shift-out and shift-in marked and double-byte codes in hexadecimal.
//
//   annotate_iso2022kr INPUT.ucs2le OUTPUT.iso2022kr
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Exits with status 2 when the file cannot be opened, so callers need no error check; an empty
// file gives an empty string.
std::string read_file(const char* path) {
    // Binary mode matters: a text-mode stream may translate line ends on some platforms, which
    // would alter the bytes and the sizes reported.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "annotate_iso2022kr: cannot read %s\n", path);
        std::exit(2);
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct counts {
    size_t designators = 0, shift_outs = 0, shift_ins = 0, double_byte = 0, single_byte = 0;
    size_t question_marks = 0;
};

// One output line per line of text; every byte is accounted for.
std::string annotate(const std::string& bytes, counts& n) {
    static const std::string designator = "\x1b$)C";
    std::string out = "  ";
    bool shifted_out = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Tested before the shifted-out case, or an ESC inside double-byte text would be taken as
        // the first byte of a pair. Near the end compare() sees fewer bytes, so a cut-off
        // designator does not match.
        if (bytes.compare(i, designator.size(), designator) == 0) {
            out += "<ESC$)C>";
            ++n.designators;
            // Skips three of the four bytes; the loop's own increment skips the last.
            i += designator.size() - 1;
        } else if (b == 0x0E) {
            out += "<SO>";
            ++n.shift_outs;
            shifted_out = true;
        } else if (b == 0x0F) {
            out += "<SI>";
            ++n.shift_ins;
            shifted_out = false;
        } else if (shifted_out && i + 1 < bytes.size()) {
            // Pairs are taken whole, so 0x30 0x21 becomes "[3021]": six characters and the
            // terminator, within the eight. A lone last byte fails the length test above and is
            // counted as a single byte.
            char pair[8];
            std::snprintf(pair, sizeof pair, "[%02X%02X]", b, static_cast<unsigned char>(bytes[i + 1]));
            out += pair;
            ++n.double_byte;
            ++i;
        } else if (b == '\n') {
            out += "\n  ";
            ++n.single_byte;
        } else {
            if (b == '?') ++n.question_marks;
            // Control bytes and those from 0x7F up show as "<?>" but do not add to question_marks,
            // which counts real 0x3F bytes.
            out += (b >= 0x20 && b < 0x7F) ? std::string(1, static_cast<char>(b)) : "<?>";
            ++n.single_byte;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: annotate_iso2022kr INPUT.ucs2le OUTPUT.iso2022kr\n");
        return 2;
    }
    const std::string input = read_file(argv[1]);
    const std::string output = read_file(argv[2]);
    counts n;
    const std::string text = annotate(output, n);

    std::printf("UCS-2LE input:      %zu bytes (%zu characters)  %s\n", input.size(),
                input.size() / 2, argv[1]);
    std::printf("ISO-2022-KR output: %zu bytes  %s\n\n", output.size(), argv[2]);
    std::printf("The output, with <ESC$)C> the designator of KS X 1001, <SO> shift-out and <SI>\n"
                "shift-in; [3021] is one double-byte KS X 1001 code, the rest is ASCII:\n\n");
    std::printf("%s\n\n", text.c_str());
    std::printf("%zu designator, %zu shift-outs, %zu shift-ins, %zu double-byte characters, "
                "%zu single bytes (%zu of them \"?\" for characters ISO-2022-KR lacks).\n",
                n.designators, n.shift_outs, n.shift_ins, n.double_byte, n.single_byte,
                n.question_marks);
    return 0;
}

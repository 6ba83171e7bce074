// SPDX-License-Identifier: LGPL-2.1-or-later
// The pair modules over whole texts, opened through the framework: the mixed text of the
// source's samples (tests/codec_samples.def) gives the same bytes at every split of input and
// output, for every pair; and the Korean texts that ship on this machine (vim's Korean tutor,
// the Korean man pages), in every codec of the registry the C library writes, give in every
// target what the same text gives from UCS-2LE: the whole text from the codecs of all of
// Unicode, its lines every Korean codec has from all. The other encodings of a text are
// written by the C library's iconv, a black box here; Python's codecs are compared with every
// pair by tests/modules/compare_pair_modules.py.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "icv.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_samples.h"
#include "tests/support/codecs.h"
#include "tests/support/whole_conversion.h"

namespace {

using icv_test::bytes;
using icv_test::hex;

constexpr size_t failed = static_cast<size_t>(-1);
constexpr int hex_text = ICV_ILLEGAL_REPLACE_HEX | ICV_NON_ID_REPLACE_HEX;

icv_t open_pair(const char* to, const char* from, int flags) {
    icv_t cd = icv_open(to, from);
    if (cd == reinterpret_cast<icv_t>(-1))
        throw std::runtime_error(std::string("icv_open ") + from + " to " + to);
    if (icv_ctl(cd, ICV_SET_BEHAVIOR, &flags) != 0) throw std::runtime_error("icv_ctl");
    return cd;
}

icv_test::whole_conversion whole(const char* to, const char* from, int flags,
                                 const std::string& input) {
    icv_t cd = open_pair(to, from, flags);
    const icv_test::whole_conversion r =
        icv_test::convert_whole(cd, input, icv_test::end_of_stream::always, 12);
    icv_close(cd);
    return r;
}

// Input offered `chunk` bytes at a time (what a call leaves is offered again with the next
// chunk), output given `room` bytes at a time; every byte written, the flush included.
std::string in_pieces(const char* to, const char* from, int flags, const std::string& input,
                      size_t chunk, size_t room) {
    icv_t cd = open_pair(to, from, flags);
    std::string out;
    std::vector<char> buffer(room);
    size_t start = 0;
    size_t offered = 0;
    const auto drain = [&](char* end) { out.append(buffer.data(), end); };
    while (start < input.size()) {
        offered = std::min(input.size() - start, std::max(offered, chunk));
        std::string piece = input.substr(start, offered);
        char* in = piece.data();
        size_t in_left = piece.size();
        char* o = buffer.data();
        size_t o_left = buffer.size();
        const size_t r = icv(cd, &in, &in_left, &o, &o_left);
        const int error = errno;
        drain(o);
        const size_t taken = piece.size() - in_left;
        start += taken;
        offered -= taken;
        if (r != failed) continue;
        if (error == EINVAL && start + offered < input.size()) {
            offered += chunk;  // a character cut by the piece: offer more
            continue;
        }
        // A character whose output is larger than the room (hexadecimal text of a designator,
        // a shift and a pair is 42 characters) is given more.
        if (error == E2BIG && taken == 0 && o == buffer.data()) buffer.resize(2 * buffer.size());
        if (error == E2BIG) continue;
        icv_close(cd);
        throw std::runtime_error("conversion failed: " + std::to_string(error));
    }
    for (;;) {
        char* o = buffer.data();
        size_t o_left = room;
        const size_t r = icv(cd, nullptr, nullptr, &o, &o_left);
        drain(o);
        if (r != failed) break;
        if (errno != E2BIG) throw std::runtime_error("flush failed");
    }
    icv_close(cd);
    return out;
}

struct mixed_case {
    std::string from;
    std::string to;
    std::string input;
};

void PrintTo(const mixed_case& c, std::ostream* os) { *os << c.from << " to " << c.to; }

// Korean, ASCII, marks, illegal input and characters the target lacks in each source; from
// ISO-2022-KR, designators, shifts and illegal bytes in both shift states.
std::vector<mixed_case> mixed_cases() {
    std::vector<mixed_case> cases;
    for (const icv_test::pair& p : icv_test::pairs)
        cases.push_back({std::string(p.from), std::string(p.to), icv_test::sample_of(p.from).mixed});
    return cases;
}

class mixed_text : public ::testing::TestWithParam<mixed_case> {};

TEST_P(mixed_text, same_bytes_at_every_split) {
    const mixed_case& c = GetParam();
    const icv_test::whole_conversion want = whole(c.to.c_str(), c.from.c_str(), hex_text, c.input);
    ASSERT_EQ(want.consumed, c.input.size());
    ASSERT_NE(want.result, failed);
    for (size_t chunk = 1; chunk <= 7; ++chunk)
        for (size_t room : {24, 25, 31, 4096})
            ASSERT_EQ(hex(in_pieces(c.to.c_str(), c.from.c_str(), hex_text, c.input, chunk, room)),
                      hex(want.output))
                << "chunk " << chunk << " room " << room;
}

INSTANTIATE_TEST_SUITE_P(pairs, mixed_text, ::testing::ValuesIn(mixed_cases()),
                         [](const auto& info) {
                             return icv_test::case_name(info.param.from + "_to_" + info.param.to);
                         });

// --- the Korean texts of this machine --------------------------------------------------------

// The C library's conversion of a whole text; nothing when it cannot convert all of it.
std::optional<std::string> libc_convert(const std::string& text, const char* to,
                                        const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("the C library cannot convert to ") + to);
    std::string in = text;
    std::string out(text.size() * 4 + 16, '\0');
    char* i = in.data();
    size_t i_left = in.size();
    char* o = out.data();
    size_t o_left = out.size();
    const size_t r = iconv(cd, &i, &i_left, &o, &o_left);
    iconv_close(cd);
    if (r == failed) return std::nullopt;
    out.resize(out.size() - o_left);
    return out;
}

// Whether the codec writes Korean: the C library has it, and writes "가" in it.
bool writes_korean(const icv_test::codec& c) {
    return !c.libc_name.empty() &&
           libc_convert("\xEA\xB0\x80", std::string(c.libc_name).c_str(), "UTF-8").has_value();
}

// The lines of a UTF-8 text that the C library writes in every Korean codec it has (the lines
// of KS X 1001, and of ASCII as each of them has it): the text every Korean source has.
std::string lines_every_codec_writes(const std::string& utf8) {
    std::string kept;
    for (size_t start = 0; start < utf8.size();) {
        const size_t end = std::min(utf8.find('\n', start), utf8.size() - 1) + 1;
        const std::string line = utf8.substr(start, end - start);
        const auto writes_it = [&](const icv_test::codec& c) {
            return !writes_korean(c) ||
                   libc_convert(line, std::string(c.libc_name).c_str(), "UTF-8").has_value();
        };
        const bool written_by_all =
            std::all_of(std::begin(icv_test::codecs), std::end(icv_test::codecs), writes_it);
        if (written_by_all) kept += line;
        start = end;
    }
    return kept;
}

// Whether a codec has every character of Unicode, so that any text converts whole into it.
bool holds_all_of_unicode(const icv_test::codec& c) {
    using rule = icv_registry::character_rule;
    return c.characters == rule::utf8 || c.characters == rule::utf16_le ||
           c.characters == rule::utf16_be || c.characters == rule::utf16_marked;
}

std::string read_text(const std::filesystem::path& path) {
    if (path.extension() == ".gz") {
        const std::string command = "gzip -dc '" + path.string() + "'";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) throw std::runtime_error("gzip");
        std::string text;
        char buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        pclose(pipe);
        return text;
    }
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::filesystem::path> korean_texts() {
    std::vector<std::filesystem::path> found;
    const std::filesystem::path tutor = "/usr/share/vim/vim90/tutor/tutor.ko.utf-8";
    if (std::filesystem::exists(tutor)) found.push_back(tutor);
    std::error_code ignored;
    for (const auto& section : std::filesystem::directory_iterator("/usr/share/man/ko", ignored))
        for (const auto& page : std::filesystem::directory_iterator(section.path(), ignored))
            if (page.is_regular_file()) found.push_back(page.path());
    std::sort(found.begin(), found.end());
    return found;
}

// From every Korean codec the C library writes, to every target, the text converts whole and
// gives what it gives from UCS-2LE; and back from ISO-2022-KR the lines give themselves.
TEST(korean_texts, every_source_gives_in_every_target_what_ucs2le_gives) {
    const std::vector<std::filesystem::path> texts = korean_texts();
    if (texts.empty())
        GTEST_SKIP() << "neither vim's Korean tutor nor Korean man pages are on this machine";
    size_t korean_characters = 0;
    for (const std::filesystem::path& path : texts) {
        SCOPED_TRACE(path.string());
        const std::string full = read_text(path);
        // The whole text from the Unicode encodings (characters a target lacks become "?"
        // from each alike), the lines every Korean codec has from all of them.
        for (const bool whole_text : {true, false}) {
            const std::string utf8 = whole_text ? full : lines_every_codec_writes(full);
            const std::string ucs2le = libc_convert(utf8, "UCS-2LE", "UTF-8").value();
            for (size_t i = 0; i < ucs2le.size(); i += 2)
                korean_characters += static_cast<unsigned char>(ucs2le[i + 1]) >= 0xAC;
            struct source {
                std::string name;
                std::string text;
            };
            std::vector<source> sources;
            for (const icv_test::codec& c : icv_test::codecs) {
                if (!writes_korean(c) || (whole_text && !holds_all_of_unicode(c))) continue;
                const std::string name(c.libc_name);
                sources.push_back({std::string(c.canonical),
                                   libc_convert(utf8, name.c_str(), "UTF-8").value()});
            }
            for (const icv_test::codec& target : icv_test::codecs) {
                const std::string to(target.canonical);
                const icv_test::whole_conversion want = whole(to.c_str(), "UCS-2LE", 0, ucs2le);
                ASSERT_EQ(want.consumed, ucs2le.size()) << to;
                for (const source& from : sources) {
                    const icv_test::whole_conversion got =
                        whole(to.c_str(), from.name.c_str(), 0, from.text);
                    EXPECT_EQ(got.consumed, from.text.size()) << from.name << " to " << to;
                    EXPECT_TRUE(got.output == want.output)
                        << from.name << " to " << to << " differs from UCS-2LE";
                }
                // And back: the ISO-2022-KR of those lines gives them again.
                if (!whole_text && to == "ISO2022-KR") {
                    EXPECT_TRUE(whole("UTF-8", "ISO-2022-KR", 0, want.output).output == utf8);
                }
            }
        }
    }
    EXPECT_GT(korean_characters, 1000u) << "the texts hold Korean";
}

}  // namespace

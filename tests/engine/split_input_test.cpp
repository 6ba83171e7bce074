// The same bytes give the same conversion however the calls cut them: every pair of the
// framework, whole input against every split, under every policy, restoration included; and the
// tool, fed in pieces of every small size. What a split may change is only where a call ends;
// the bytes written, the result, the error and the offset where the conversion stops are the
// whole input's.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "icv.h"
#include "tests/support/bytes.h"
#include "tests/support/process_runner.h"

namespace icv_test {
namespace {

constexpr size_t failed = static_cast<size_t>(-1);

// --- the texts -------------------------------------------------------------------------------

// A source codec paired with ISO-2022-KR: how it writes characters, and bytes of its own that
// are no character, begin one that the input cuts off, or stand for none.
struct source_codec {
    const char* name;
    std::string (*encode)(std::u32string_view text);
    std::string illegal;
    std::string cut_off;
    std::string mark;  // a byte-order mark where the codec takes one, at least at the start
    char32_t lacking;  // a character ISO-2022-KR lacks, 0 when the codec has none
};

void put_unit16(std::string& out, char32_t unit, bool little_endian) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>((unit >> 8) & 0xFF);
    out += little_endian ? low : high;
    out += little_endian ? high : low;
}

template <bool LittleEndian>
std::string utf16_of(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            put_unit16(out, 0xD800 + ((c - 0x10000) >> 10), LittleEndian);
            put_unit16(out, 0xDC00 + ((c - 0x10000) & 0x3FF), LittleEndian);
        } else {
            put_unit16(out, c, LittleEndian);
        }
    }
    return out;
}

std::string utf8_text(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) out += utf8_of(c);
    return out;
}

// EUC-KR and CP949 texts hold ASCII and these syllables.
std::string double_byte_of(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c == U'가') {
            out += bytes("B0 A1");
        } else if (c == U'나') {
            out += bytes("B3 AA");
        } else if (c == U'갂') {  // CP949 only: a modern syllable KS X 1001 lacks
            out += bytes("81 41");
        } else {
            throw std::invalid_argument("no double-byte code in the test's table");
        }
    }
    return out;
}

const source_codec source_codecs[] = {
    {"UTF-8", utf8_text, bytes("E2 82") + "b", bytes("EA B0"), bytes("EF BB BF"), U'é'},
    {"UTF-16", utf16_of<false>, bytes("DC 00"), bytes("AC"), bytes("FE FF"), U'é'},
    {"UTF-16LE", utf16_of<true>, bytes("00 DC"), bytes("3D D8 00"), bytes("FF FE"), U'é'},
    {"UTF-16BE", utf16_of<false>, bytes("DC 00"), bytes("D8 3D"), bytes("FE FF"), U'é'},
    {"UCS-2LE", utf16_of<true>, bytes("00 D8"), bytes("00"), bytes("FF FE"), U'é'},
    {"UCS-2BE", utf16_of<false>, bytes("D8 00"), bytes("AC"), bytes("FE FF"), U'é'},
    {"EUC-KR", double_byte_of, bytes("FF"), bytes("B0"), "", 0},
    {"CP949", double_byte_of, bytes("FF"), bytes("B0"), "", U'갂'},
};

// Texts in one source codec: characters, marks, illegal bytes, cut-off ends and hexadecimal
// groups, with the false starts and partial groups that a split may cut.
std::vector<std::string> texts_in(const source_codec& c) {
    const auto e = c.encode;
    std::vector<std::string> texts = {
        e(U"abc가") + c.illegal + e(U"나d"),
        e(U"xIL--41y가NI--e9z"),
        e(U"IIL--41NIL--42NI-NNI--43"),
        e(U"IL-") + c.illegal + e(U"-41"),
        e(U"가IL--4") + c.cut_off,
        e(U"a가IL") + c.cut_off,
        c.mark + e(U"aIL--41") + c.mark + e(U"b"),
    };
    if (c.lacking != 0) {
        const std::u32string lacking(1, c.lacking);
        texts.push_back(e(U"a") + e(lacking) + e(U"가NI--") + e(lacking) + e(U"IL--4") +
                        e(lacking));
    }
    return texts;
}

// ISO-2022-KR texts: designators and shifts before refused or cut-off bytes, designators while
// shifted out, unknown escapes, and hexadecimal groups in either mode.
const std::string iso2022kr_texts[] = {
    bytes("61 62 63 1B 24 29 43 0E 80 30 21 0F"),
    bytes("1B 24 29 43 49 1B 24 41"),
    bytes("1B 24 29 43 0E 30 21 0F") + "IIL--41NIL--42N" + bytes("0E 30 22 0F"),
    bytes("0E 30 21 1B 24 29 43 30 22 0F 0A 1B 24 29 43 0F 0E 0A"),
    bytes("1B 24 29 43 0E 30 21 0F") + "IL" + bytes("1B 24"),
    bytes("41 0E 0F 0E 30"),
    bytes("61 1B 24 41 62 0E 49 4C 2D 2D 34 31 0F") + "IL--4" + bytes("0E 30 21 0F"),
    "NI--e9" + bytes("1B 24 29 43 0E 33 2A 0F") + "IL--" + bytes("0E 0F") + "41",
    bytes("41 0E 2F 21 30 21 0F 0E 2F") + "IL",
};

const char* const iso2022kr_partners[] = {"UTF-8",   "UTF-16",  "UTF-16LE", "UTF-16BE",
                                          "UCS-2LE", "UCS-2BE", "EUC-KR",   "CP949"};

constexpr int policies[] = {
    0,
    ICV_ILLEGAL_DISCARD | ICV_NON_ID_DISCARD,
    ICV_STR_REPLACE_INVALID,
    ICV_ILLEGAL_REPLACE_HEX | ICV_NON_ID_REPLACE_HEX,
    ICV_ILLEGAL_RESTORE_HEX,
    ICV_NON_ID_RESTORE_HEX | ICV_ILLEGAL_DISCARD,
    ICV_ILLEGAL_REPLACE_HEX | ICV_ILLEGAL_RESTORE_HEX,
    ICV_ILLEGAL_REPLACE_HEX | ICV_NON_ID_REPLACE_HEX | ICV_ILLEGAL_RESTORE_HEX |
        ICV_NON_ID_RESTORE_HEX,
    ICV_STR_REPLACE_INVALID | ICV_NON_ID_ESCAPE_JAVA | ICV_MARK_ADD,
    ICV_ILLEGAL_REPLACE_HEX | ICV_NON_ID_ESCAPE_XML | ICV_MARK_KEEP | ICV_NON_ID_RESTORE_HEX,
};

// --- a conversion in calls -------------------------------------------------------------------

enum class stop { end, illegal, incomplete };

struct stream {
    std::string output;        // the calls' and the end of the stream's
    stop how = stop::end;
    size_t stopped_at = 0;     // input offset of the refused or cut-off bytes
    size_t non_identical = 0;  // the calls' results added up
    bool every_call_counted = true;
};

std::string describe(const stream& s) {
    static const char* const stops[] = {"end", "EILSEQ", "EINVAL"};
    return hex(s.output) + " (" + stops[static_cast<int>(s.how)] + " at " +
           std::to_string(s.stopped_at) + ", " + std::to_string(s.non_identical) +
           " non-identical)";
}

// Converts `input` on a fresh descriptor as a correct caller would: each call is given the
// input up to the next of `ends` after what is still unconsumed; a character cut off by a call
// is presented again with the next; the conversion stops at the first EILSEQ, or at EINVAL at
// the end of the input; then the stream is ended.
stream convert_in_calls(const char* to, const char* from, int flags, const std::string& input,
                        const std::vector<size_t>& ends) {
    icv_t cd = icv_open(to, from);
    if (cd == reinterpret_cast<icv_t>(-1)) throw std::runtime_error("icv_open failed");
    if (icv_ctl(cd, ICV_SET_BEHAVIOR, &flags) != 0) throw std::runtime_error("icv_ctl failed");
    stream s;
    std::vector<char> buffer(input.size() * 24 + 64);
    std::string in_copy = input;
    char* out = buffer.data();
    size_t out_left = buffer.size();
    size_t pos = 0;
    for (size_t end : ends) {
        if (end <= pos && end != input.size()) continue;
        char* in = in_copy.data() + pos;
        size_t in_left = end - pos;
        const size_t result = icv(cd, &in, &in_left, &out, &out_left);
        const int error = errno;
        pos = end - in_left;
        if (result != failed) {
            s.non_identical += result;
            continue;
        }
        s.every_call_counted = false;
        if (error == EINVAL && end < input.size()) continue;
        if (error != EILSEQ && error != EINVAL) throw std::runtime_error("unexpected errno");
        s.how = error == EILSEQ ? stop::illegal : stop::incomplete;
        s.stopped_at = pos;
        break;
    }
    if (icv(cd, nullptr, nullptr, &out, &out_left) != 0) throw std::runtime_error("end failed");
    icv_close(cd);
    s.output.assign(buffer.data(), out);
    return s;
}

bool same(const stream& a, const stream& b) {
    return a.output == b.output && a.how == b.how && a.stopped_at == b.stopped_at &&
           (!a.every_call_counted || !b.every_call_counted || a.non_identical == b.non_identical);
}

// Every split into two calls, and the calls of every size from one byte to four.
void expect_every_split_as_whole(const char* to, const char* from, const std::string& input) {
    for (int flags : policies) {
        const stream whole = convert_in_calls(to, from, flags, input, {input.size()});
        const std::string where = std::string(from) + " to " + to + ", flags " +
                                  std::to_string(flags) + ", input " + hex(input);
        for (size_t split = 1; split < input.size(); ++split) {
            const stream parts = convert_in_calls(to, from, flags, input, {split, input.size()});
            EXPECT_TRUE(same(parts, whole)) << where << ", split at " << split << ":\n  "
                                            << describe(parts) << "\nwhole:\n  "
                                            << describe(whole);
        }
        for (size_t size = 1; size <= 4; ++size) {
            std::vector<size_t> ends;
            for (size_t end = size; end < input.size(); end += size) ends.push_back(end);
            ends.push_back(input.size());
            const stream parts = convert_in_calls(to, from, flags, input, ends);
            EXPECT_TRUE(same(parts, whole)) << where << ", calls of " << size << " bytes:\n  "
                                            << describe(parts) << "\nwhole:\n  "
                                            << describe(whole);
        }
    }
}

// Every pair module of the build is one of the pairs above: a codec that gains its modules
// needs its texts here.
TEST(whole_against_split, covers_every_pair_module_of_the_build) {
    const auto listed = [](std::string_view name, const auto& names) {
        for (const auto& n : names)
            if (name == std::string_view(n)) return true;
        return false;
    };
    std::vector<std::string> sources;
    for (const source_codec& c : source_codecs) sources.push_back(c.name);
    size_t pairs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ICV_BUILD_DIR "/modules")) {
        const std::string file = entry.path().filename().string();
        const size_t percent = file.find('%');
        if (percent == std::string::npos || entry.path().extension() != ".so") continue;
        const std::string from = file.substr(0, percent);
        const std::string to = file.substr(percent + 1, file.size() - percent - 4);
        ++pairs;
        if (from == "ISO2022-KR")
            EXPECT_TRUE(listed(to, iso2022kr_partners)) << file;
        else
            EXPECT_TRUE(to == "ISO2022-KR" && listed(from, sources)) << file;
    }
    EXPECT_EQ(pairs, std::size(source_codecs) + std::size(iso2022kr_partners));
}

TEST(whole_against_split, every_source_to_iso2022kr) {
    for (const source_codec& c : source_codecs)
        for (const std::string& text : texts_in(c))
            expect_every_split_as_whole("ISO-2022-KR", c.name, text);
}

TEST(whole_against_split, iso2022kr_to_every_target) {
    for (const char* to : iso2022kr_partners)
        for (const std::string& text : iso2022kr_texts)
            expect_every_split_as_whole(to, "ISO-2022-KR", text);
}

// --- what the splits must agree on ------------------------------------------------------------

struct stated_case {
    const char* name;
    const char* from;
    const char* to;
    int flags;
    std::string input;
    std::string output;  // the calls' and the end of the stream's
    stop how;
    size_t stopped_at;
};

void PrintTo(const stated_case& c, std::ostream* os) { *os << c.name; }

const stated_case stated_cases[] = {
    // The designator and the shift before a refused byte are consumed: the error stands at the
    // byte, in every target.
    {"refused_byte_after_designator_and_shift_to_utf8", "ISO-2022-KR", "UTF-8", 0,
     bytes("61 62 63 1B 24 29 43 0E 80 30 21 0F"), "abc", stop::illegal, 8},
    {"refused_byte_after_designator_and_shift_to_ucs2le", "ISO-2022-KR", "UCS-2LE", 0,
     bytes("61 62 63 1B 24 29 43 0E 80 30 21 0F"), bytes("61 00 62 00 63 00"), stop::illegal, 8},
    {"refused_byte_after_designator_and_shift_to_cp949", "ISO-2022-KR", "CP949", 0,
     bytes("61 62 63 1B 24 29 43 0E 80 30 21 0F"), "abc", stop::illegal, 8},
    {"pair_without_character_after_shift", "ISO-2022-KR", "UTF-8", 0,
     bytes("61 0E 2F 21 0F"), "a", stop::illegal, 2},
    {"cut_off_pair_after_designator_and_shift", "ISO-2022-KR", "UTF-16", 0,
     bytes("61 1B 24 29 43 0E 30"), bytes("FF FE 61 00"), stop::incomplete, 6},
    // Bytes of a designator read with an earlier call are no illegal input of their own.
    {"unknown_escape_after_designator_and_character", "ISO-2022-KR", "UTF-8",
     ICV_ILLEGAL_REPLACE_HEX | ICV_ILLEGAL_RESTORE_HEX, bytes("1B 24 29 43 49 1B 24 41"),
     "IIL--1BIL--24A", stop::end, 0},
    // A restored byte stands outside double-byte text.
    {"restored_byte_between_korean_characters", "UTF-8", "ISO-2022-KR", ICV_NON_ID_RESTORE_HEX,
     bytes("EA B0 80") + "NI--41" + bytes("EB 82 98"),
     bytes("1B 24 29 43 0E 30 21 0F 41 0E 33 2A 0F"), stop::end, 0},
    // A false start gives way to the group after it, wherever the calls cut them.
    {"false_starts_before_groups", "UTF-16LE", "ISO-2022-KR",
     ICV_ILLEGAL_RESTORE_HEX | ICV_NON_ID_RESTORE_HEX,
     utf16_of<true>(U"IIL--41NIL--42NNI--43"), "IANBNC", stop::end, 0},
    // A call that ends inside a character holds the group, which the rest may complete; at the
    // end of the input the group is text.
    {"group_cut_inside_a_character", "UTF-16LE", "ISO-2022-KR", ICV_ILLEGAL_RESTORE_HEX,
     utf16_of<true>(U"IL--41"), "A", stop::end, 0},
    {"group_cut_off_by_the_end", "UTF-8", "ISO-2022-KR", ICV_ILLEGAL_RESTORE_HEX,
     "IL--4" + bytes("EA B0"), "IL--4", stop::incomplete, 5},
};

class stated : public ::testing::TestWithParam<stated_case> {};

TEST_P(stated, whole_and_every_split_give_the_stated_conversion) {
    const stated_case& c = GetParam();
    for (size_t split = 0; split <= c.input.size(); ++split) {
        const stream s = convert_in_calls(c.to, c.from, c.flags, c.input, {split, c.input.size()});
        EXPECT_EQ(hex(s.output), hex(c.output)) << "split at " << split;
        EXPECT_EQ(s.how, c.how) << "split at " << split;
        EXPECT_EQ(s.stopped_at, c.stopped_at) << "split at " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(cases, stated, ::testing::ValuesIn(stated_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the tool ----------------------------------------------------------------------------------

const char* const icvconv_program = ICV_BUILD_DIR "/bin/icvconv";

// icvconv with its standard input fed `feed` bytes per write; each read returns one write.
test_support::process_result run_icvconv(const char* from, const char* to,
                                         const std::vector<std::string>& options,
                                         const std::string& input, size_t feed) {
    test_support::process_request request;
    request.program = icvconv_program;
    request.arguments = {"-f", from, "-t", to};
    request.arguments.insert(request.arguments.end(), options.begin(), options.end());
    request.stdin_data = input;
    request.feed_chunk = feed;
    return test_support::run_process(request);
}

const std::vector<std::string> tool_policies[] = {
    {},
    {"--illegal=hex", "--unmappable=hex"},
    {"--illegal=hex", "--restore-hex=both"},
    {"-c", "--restore-hex=both"},
};

// What the tool writes, says and exits with, fed whole and in pieces of one to three bytes.
void expect_every_feed_as_whole(const char* from, const char* to, const std::string& input) {
    for (const std::vector<std::string>& options : tool_policies) {
        const test_support::process_result whole =
            run_icvconv(from, to, options, input, input.size());
        for (size_t feed = 1; feed <= 3 && feed < input.size(); ++feed) {
            const test_support::process_result parts = run_icvconv(from, to, options, input, feed);
            const std::string where = std::string(from) + " to " + to + " " +
                                      (options.empty() ? "" : options.back()) + ", input " +
                                      hex(input) + ", fed " + std::to_string(feed) + " at a time";
            EXPECT_EQ(parts.exit_status, whole.exit_status) << where;
            EXPECT_EQ(parts.standard_error, whole.standard_error) << where;
            EXPECT_EQ(hex(parts.standard_output), hex(whole.standard_output)) << where;
        }
    }
}

TEST(tool_fed_in_pieces, every_source_to_iso2022kr) {
    for (const source_codec& c : source_codecs) {
        const std::vector<std::string> texts = texts_in(c);
        for (size_t i : {2, 3, 5}) expect_every_feed_as_whole(c.name, "ISO-2022-KR", texts[i]);
    }
}

TEST(tool_fed_in_pieces, iso2022kr_to_every_target) {
    for (const char* to : iso2022kr_partners)
        for (size_t i : {0, 1, 4, 6})
            expect_every_feed_as_whole("ISO-2022-KR", to, iso2022kr_texts[i]);
}

// The faults of the rows above, as the tool shows them, fed whole and a byte at a time.
TEST(tool_fed_in_pieces, gives_the_stated_conversion) {
    const struct {
        const char* name;
        const char* from;
        const char* to;
        std::vector<std::string> options;
        std::string input;
        std::string output;
        int exit_status;
        const char* error;
    } rows[] = {
        {"refused_byte_after_designator_and_shift", "ISO-2022-KR", "UTF-8", {},
         bytes("61 62 63 1B 24 29 43 0E 80 30 21 0F"), "abc", 1,
         "icvconv: cannot convert: illegal input at byte 8 of standard input\n"},
        {"unknown_escape_after_designator_and_character", "ISO-2022-KR", "UTF-8",
         {"--illegal=hex", "--restore-hex=illegal"}, bytes("1B 24 29 43 49 1B 24 41"),
         "IIL--1BIL--24A", 0, ""},
        {"restored_byte_between_korean_characters", "UTF-8", "ISO-2022-KR",
         {"--restore-hex=unmappable"}, bytes("EA B0 80") + "NI--41" + bytes("EB 82 98"),
         bytes("1B 24 29 43 0E 30 21 0F 41 0E 33 2A 0F"), 0, ""},
    };
    for (const auto& row : rows) {
        for (size_t feed : {row.input.size(), size_t{1}}) {
            const test_support::process_result got =
                run_icvconv(row.from, row.to, row.options, row.input, feed);
            const std::string where = std::string(row.name) + ", fed " + std::to_string(feed);
            EXPECT_EQ(got.exit_status, row.exit_status) << where;
            EXPECT_EQ(got.standard_error, row.error) << where;
            EXPECT_EQ(hex(got.standard_output), hex(row.output)) << where;
        }
    }
}

}  // namespace
}  // namespace icv_test

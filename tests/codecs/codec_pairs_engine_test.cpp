// SPDX-License-Identifier: LGPL-2.1-or-later
// Every codec of the registry paired with ISO-2022-KR in the engine of a built module (the one
// that finds this build's transliteration library), each way: the same text in every source
// encoding gives the same ISO-2022-KR as UCS-2LE does through the module's own pair, at every
// split; the engine's policies act on what the codecs report, on each codec's samples
// (tests/codec_samples.def) and on cases of its own; and the text comes back.
#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "encodings/codec_descriptors.h"
#include "generic_iconv/generic_iconv.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_samples.h"
#include "tests/support/codec_steps.h"
#include "tests/support/codecs.h"
#include "tests/support/module_under_test.h"

#include "tests/support/build_paths.h"

namespace icv_test {
namespace {

constexpr uint32_t illegal_discard = 0x0100;
constexpr uint32_t illegal_hex = 0x0200;
constexpr uint32_t replace_invalid = 0x0002;
constexpr uint32_t non_id_hex = 0x1000;
constexpr uint32_t transliterate = 0x4000;

const module_under_test& engine() {
    static const module_under_test module(variant_path(with_translit, "UCS-2LE", "ISO2022-KR"));
    return module;
}

const encoding_desc& iso2022kr() { return *engine().iso2022kr; }

struct paired_codec {
    std::string name;
    const encoding_desc* desc;
};

void PrintTo(const paired_codec& c, std::ostream* os) { *os << c.name; }

// Every codec but ISO-2022-KR itself.
std::vector<paired_codec> paired_codecs() {
    static const paired_codec all[] = {
#define ICV_CODEC(canonical, prefix, ...) {canonical, &prefix##_desc},
#define ICV_TABLE(...)
#include "encodings/codecs.def"
#undef ICV_TABLE
#undef ICV_CODEC
    };
    std::vector<paired_codec> paired;
    for (const paired_codec& c : all)
        if (c.name != "ISO2022-KR") paired.push_back(c);
    return paired;
}

// Korean prose with ASCII, line ends, symbols and Hanja: text every Korean and Unicode codec has.
const std::vector<uint32_t> korean_text = {
    0xD55C, 0xAE00, 0x0020, 0xD14D, 0xC2A4, 0xD2B8, 0x000A, 0x0041, 0x0042, 0x0043,
    0x0020, 0x6F22, 0x5B57, 0x0020, 0x00B7, 0x20AC, 0x3000, 0xAC00, 0xD79D, 0x000A,
    0x0030, 0x0039, 0x0020, 0xC548, 0xB155, 0xD558, 0xC138, 0xC694, 0x002E, 0x000A,
};

// Whether the codec has every character of the text.
bool holds(const encoding_desc& d, const std::vector<uint32_t>& cps) {
    for (uint32_t cp : cps) {
        uint32_t inc = 0;
        if (d.ucs4_to_inc(&inc, &cp, sizeof cp) <= 0) return false;
    }
    return true;
}

// The codecs that hold the Korean text (ASCII does not).
std::vector<paired_codec> korean_codecs() {
    std::vector<paired_codec> korean;
    for (const paired_codec& c : paired_codecs())
        if (holds(*c.desc, korean_text)) korean.push_back(c);
    return korean;
}

// The text in one encoding, written by the codec (whose writer its own test checks against
// the published mapping).
std::string encoded(const encoding_desc& d, const std::vector<uint32_t>& cps) {
    codec_state s(d);
    std::string out;
    for (uint32_t cp : cps) {
        bool representable = false;
        out += s.write(cp, 16, &representable);
        if (!representable) throw std::invalid_argument("the codec lacks a character");
    }
    return out;
}

std::string ucs2le_text(const std::vector<uint32_t>& cps) {
    std::string out;
    for (uint32_t cp : cps) out += std::string{char(cp & 0xFF), char(cp >> 8)};
    return out;
}

// The text through the module's own pair, UCS-2LE to ISO-2022-KR.
std::string iso2022kr_text(const std::vector<uint32_t>& cps) {
    descriptor d(engine());
    return d.convert(ucs2le_text(cps)).output + d.flush().output;
}

class source_codec : public ::testing::TestWithParam<paired_codec> {};

// Every split of the input and every output room give the same bytes as one call. The room
// starts at 7, the designator, shift-out and the first character written as one unit.
TEST_P(source_codec, gives_the_ucs2le_result_at_every_split) {
    const std::string want = iso2022kr_text(korean_text);
    const std::string input = encoded(*GetParam().desc, korean_text);
    for (size_t chunk : {1, 2, 3, 5, 7, 64}) {
        for (size_t room : {7, 8, 9, 13, 4096}) {
            descriptor d(engine(), *GetParam().desc, iso2022kr());
            ASSERT_EQ(hex(convert_in_pieces(d, input, chunk, room)), hex(want))
                << "chunk " << chunk << " room " << room;
        }
    }
}

class target_codec : public ::testing::TestWithParam<paired_codec> {};

// ISO-2022-KR to the codec gives what the codec writes for the text, and back again gives
// the same ISO-2022-KR.
TEST_P(target_codec, round_trip_through_iso2022kr) {
    const std::string iso = iso2022kr_text(korean_text);
    const std::string want = encoded(*GetParam().desc, korean_text);
    for (size_t chunk : {1, 3, 4096}) {
        descriptor to(engine(), iso2022kr(), *GetParam().desc);
        ASSERT_EQ(hex(convert_in_pieces(to, iso, chunk, 4096)), hex(want)) << chunk;
    }
    descriptor back(engine(), *GetParam().desc, iso2022kr());
    EXPECT_EQ(hex(back.convert(want).output + back.flush().output), hex(iso));
}

const auto codec_name = [](const auto& info) { return case_name(info.param.name); };

INSTANTIATE_TEST_SUITE_P(codecs, source_codec, ::testing::ValuesIn(korean_codecs()), codec_name);
INSTANTIATE_TEST_SUITE_P(codecs, target_codec, ::testing::ValuesIn(korean_codecs()), codec_name);

// Text with illegal input and characters ISO-2022-KR lacks, marks: the sample's mixed text,
// the same hexadecimal text whatever the split, so no piece of state is lost between calls.
class mixed_input : public ::testing::TestWithParam<paired_codec> {};

TEST_P(mixed_input, same_bytes_at_every_split) {
    const encoding_desc& from = *GetParam().desc;
    const std::string input = sample_of(GetParam().name).mixed;
    descriptor whole(engine(), from, iso2022kr());
    whole.state()->flags = illegal_hex | non_id_hex;
    const call_record r = whole.convert(input);
    ASSERT_EQ(r.consumed, input.size());
    const std::string want = r.output + whole.flush().output;
    for (size_t chunk = 1; chunk <= 5; ++chunk) {
        descriptor d(engine(), from, iso2022kr());
        d.state()->flags = illegal_hex | non_id_hex;
        ASSERT_EQ(convert_in_pieces(d, input, chunk, 4096), want) << "chunk " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(cases, mixed_input, ::testing::ValuesIn(paired_codecs()), codec_name);

// The two 7-bit bytes of one KS X 1001 character in ISO-2022-KR.
std::string ksx(uint32_t cp) {
    uint32_t inc = 0;
    if (iso2022kr().ucs4_to_inc(&inc, &cp, sizeof cp) <= 0 || inc < 0x80)
        throw std::invalid_argument("not a KS X 1001 character");
    return std::string{static_cast<char>(inc >> 8), static_cast<char>(inc & 0xFF)};
}

const std::string designator_and_shift_out = bytes("1B 24 29 43 0E");
const std::string shift_in = bytes("0F");

// One conversion call on a fresh descriptor, with the flush.
struct policy_case {
    const char* name;
    const encoding_desc* from;
    uint32_t flags;
    std::string input;
    std::string output;  // including the flush
    size_t result;
    int error;
    size_t consumed;
};

void PrintTo(const policy_case& c, std::ostream* os) { *os << c.name; }

// Cases of each codec's own; the samples' cases below.
const policy_case own_cases[] = {
    {"utf8_mark_dropped", &utf8_desc, 0, bytes("EF BB BF 41"), "A", 0, 0, 4},
    {"utf8_overlong_stops", &utf8_desc, 0, bytes("41 C0 AF 42"), "A", size_t(-1), EILSEQ, 1},
    {"utf8_overlong_discarded", &utf8_desc, illegal_discard, bytes("41 C0 AF 42"), "AB", 0, 0,
     4},
    {"utf8_overlong_each_byte_replaced", &utf8_desc, replace_invalid, bytes("41 C0 AF 42"),
     "A??B", 0, 0, 4},
    {"utf8_cesu_pair_as_hex", &utf8_desc, illegal_hex, bytes("ED A0 80"), "IL--EDIL--A0IL--80",
     0, 0, 3},
    {"utf8_maximal_subpart_as_hex", &utf8_desc, illegal_hex, bytes("E3 81 41"), "IL--E3IL--81A",
     0, 0, 3},
    {"utf8_cut_off_waits", &utf8_desc, 0, bytes("41 E3 81"), "A", size_t(-1), EINVAL, 1},
    {"utf16_lone_surrogate_replaced", &utf16be_desc, replace_invalid, bytes("00 41 DC 00 00 42"),
     "A?B", 0, 0, 6},
    {"utf16_mark_picks_little_endian", &utf16_desc, 0, bytes("FF FE 41 00"), "A", 0, 0, 4},
    {"utf16_unmarked_is_big_endian", &utf16_desc, 0, bytes("00 41"), "A", 0, 0, 2},
    {"ucs2be_mark_anywhere", &ucs2be_desc, 0, bytes("00 41 FE FF 00 42"), "AB", 0, 0, 6},
    {"euckr_lost_lead_keeps_the_line_end", &euckr_desc, illegal_discard, bytes("B0 0A"), "\n", 0,
     0, 2},
};

// Hexadecimal text of each byte, "IL--" or "NI--" before each.
std::string hex_text(const char* kind, const std::string& data) {
    std::string text;
    for (unsigned char byte : data) text += kind + hex(std::string(1, static_cast<char>(byte)));
    return text;
}

// Of every codec's samples: a character ISO-2022-KR lacks, and one above U+FFFF, are one "?"
// counted by their bytes, or their bytes as hexadecimal text in input order; illegal input is
// hexadecimal text of its bytes, counted as nothing.
std::vector<policy_case> policy_cases() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> made;
        for (const paired_codec& c : paired_codecs())
            for (const char* what : {"_lacking_is_one_question_mark", "_lacking_as_hex",
                                     "_astral_is_one_question_mark", "_astral_as_hex",
                                     "_illegal_as_hex"})
                made.push_back(case_name(c.name) + what);
        return made;
    }();
    std::vector<policy_case> cases(std::begin(own_cases), std::end(own_cases));
    size_t name = 0;
    for (const paired_codec& c : paired_codecs()) {
        const codec_sample& s = sample_of(c.name);
        const auto add = [&](bool applies, uint32_t flags, const std::string& body,
                             const std::string& output, size_t result) {
            const std::string input = s.mark + body;
            if (applies)
                cases.push_back({names[name].c_str(), c.desc, flags, input, output, result, 0,
                                 input.size()});
            ++name;
        };
        add(!s.lacking.empty(), 0, s.a + s.lacking + s.b, "A?B", s.lacking.size());
        add(!s.lacking.empty(), non_id_hex, s.lacking, hex_text("NI--", s.lacking),
            s.lacking.size());
        add(!s.astral.empty(), 0, s.a + s.astral + s.b, "A?B", s.astral.size());
        add(!s.astral.empty(), non_id_hex, s.astral, hex_text("NI--", s.astral), s.astral.size());
        add(true, illegal_hex, s.illegal + s.b, hex_text("IL--", s.illegal) + "B", 0);
    }
    return cases;
}

class policies : public ::testing::TestWithParam<policy_case> {};

TEST_P(policies, one_call) {
    const policy_case& c = GetParam();
    descriptor d(engine(), *c.from, iso2022kr());
    d.state()->flags = c.flags;
    const call_record r = d.convert(c.input);
    EXPECT_EQ(r.result, c.result);
    if (c.error != 0) {
        EXPECT_EQ(r.error, c.error);
    }
    EXPECT_EQ(r.consumed, c.consumed);
    EXPECT_EQ(hex(r.output + d.flush().output), hex(c.output));
}

INSTANTIATE_TEST_SUITE_P(cases, policies, ::testing::ValuesIn(policy_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Under transliteration a character ISO-2022-KR lacks becomes the library's proposal: of every
// codec's sample, the one the samples give; and a syllable KS X 1001 lacks, from UTF-8 as from
// the sample of a codec that has it, becomes its eight-byte filler form: the filler, the
// initial, the vowel and the final as jamo.
TEST(transliteration, characters_iso2022kr_lacks_become_the_librarys_proposal) {
    const std::string designator = bytes("1B 24 29 43");
    const std::string gagg = designator_and_shift_out + ksx(0x3164) + ksx(0x3131) +
                             ksx(0x314F) + ksx(0x3132) + shift_in;  // U+AC02
    std::vector<std::tuple<std::string, const encoding_desc*, std::string, std::string>> cases = {
        {"UTF-8", &utf8_desc, bytes("EA B0 82"), gagg}};
    for (const paired_codec& c : paired_codecs()) {
        const codec_sample& s = sample_of(c.name);
        if (s.lacking.empty()) continue;
        const std::string& proposal = s.lacking_as_iso2022kr;
        cases.emplace_back(c.name, c.desc, s.mark + s.lacking,
                           proposal[0] == '\x0E' ? designator + proposal : proposal);
    }
    for (const auto& [name, desc, input, output] : cases) {
        descriptor d(engine(), *desc, iso2022kr());
        ASSERT_NE(d.state()->translit_func, nullptr);
        d.state()->flags = transliterate;
        const call_record r = d.convert(input);
        EXPECT_EQ(r.result, input.size() - sample_of(name).mark.size()) << name;
        EXPECT_EQ(hex(r.output + d.flush().output), hex(output)) << name;
    }
}

// UTF-16 writes its mark once per stream, and only with a character that fits whole.
TEST(utf16_target, mark_once_per_stream_and_only_whole) {
    descriptor d(engine(), iso2022kr(), utf16_desc);
    const call_record tight = d.convert("A", 3);
    EXPECT_EQ(tight.error, E2BIG);
    EXPECT_EQ(tight.output, "");
    EXPECT_EQ(hex(d.convert("A", 4).output), "FF FE 41 00");
    EXPECT_EQ(hex(d.convert("B").output), "42 00");
    EXPECT_EQ(d.flush().output, "");
    EXPECT_EQ(hex(d.convert("C").output), "FF FE 43 00") << "a new stream after the flush";
}

}  // namespace
}  // namespace icv_test

// SPDX-License-Identifier: LGPL-2.1-or-later
// Every policy through the module of every pair, as users reach it: the modules built against
// this build's transliteration library (build/variants/with_translit), opened by name through
// libicv (icv_open, icv_ctl, icv_str). One case per pair, a row per policy: a character the
// target lacks (where the source has one) replaced, dropped (by flag and by //IGNORE), as
// hexadecimal text of its own bytes, as each escape, transliterated (the library's proposal as
// the target writes it, "?" where the target lacks part of it) and restored by the way back;
// illegal input of the source (its sample) stopped at, dropped, replaced and as hexadecimal
// text; the one-shot call, with its stop at a character cut off. The inputs and the outputs
// expected are written by the codecs themselves (tests/support/codec_texts.h).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "icv.h"
#include "tests/support/build_paths.h"
#include "tests/support/bytes.h"
#include "tests/support/codec_samples.h"
#include "tests/support/codec_texts.h"
#include "tests/support/codecs.h"
#include "tests/support/whole_conversion.h"

namespace icv_test {
namespace {

constexpr size_t failed = static_cast<size_t>(-1);
const icv_t failed_open = reinterpret_cast<icv_t>(-1);

// The bytes hexadecimal text shows for a character after "A": its own, and in ISO-2022-KR the
// designator and the shift that give them their meaning.
std::string shown_bytes(const encoding_desc& d, char32_t cp) {
    const std::u32string a = U"A";
    return written(d, a + cp, false).substr(written(d, a, false).size());
}

std::u32string hex_text(const char* prefix, const std::string& data) {
    std::u32string text;
    for (unsigned char byte : data) {
        for (const char* p = prefix; *p != '\0'; ++p) text += static_cast<char32_t>(*p);
        for (char digit : hex(std::string(1, static_cast<char>(byte))))
            text += static_cast<char32_t>(digit);
    }
    return text;
}

std::u32string ascii(const char* text) {
    std::u32string out;
    for (; *text != '\0'; ++text) out += static_cast<char32_t>(*text);
    return out;
}

// The escape of a code point in each form (the engine's, generic_iconv/conversion.h).
std::u32string escape(int form, char32_t cp) {
    char buffer[32];
    if (form == ICV_NON_ID_ESCAPE_C) {
        std::snprintf(buffer, sizeof buffer, cp > 0xFFFF ? "\\U%08X" : "\\u%04X",
                      static_cast<unsigned>(cp));
    } else if (form == ICV_NON_ID_ESCAPE_JAVA && cp > 0xFFFF) {
        const unsigned v = static_cast<unsigned>(cp) - 0x10000;
        std::snprintf(buffer, sizeof buffer, "\\u%04X\\u%04X", 0xD800 + (v >> 10),
                      0xDC00 + (v & 0x3FF));
    } else if (form == ICV_NON_ID_ESCAPE_JAVA) {
        std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(cp));
    } else {
        std::snprintf(buffer, sizeof buffer, "&#x%04X;", static_cast<unsigned>(cp));
    }
    return ascii(buffer);
}

// What this build's transliteration library proposes for a code point, called as the engine
// calls it; empty for no proposal.
std::u32string proposal(char32_t cp) {
    using transliterate_fn = int (*)(uint32_t*, size_t*, const uint32_t*, size_t);
    static void* const library = dlopen(translit_library_path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw std::runtime_error(dlerror());
    static const auto entry = reinterpret_cast<transliterate_fn>(dlsym(library, "transliterate"));
    if (entry == nullptr) throw std::runtime_error("the library lacks transliterate");
    uint32_t result[32];
    size_t len = sizeof result;
    const uint32_t ucs4 = static_cast<uint32_t>(cp);
    if (entry(result, &len, &ucs4, sizeof ucs4) == 0) return {};
    return std::u32string(result, result + len / sizeof(uint32_t));
}

// The number of illegal reads the source makes of a text: each becomes one "?".
size_t illegal_reads(const encoding_desc& d, const std::string& text) {
    codec_state s(d);
    const std::string steps = s.read_steps(text);
    size_t count = 0;
    for (size_t at = steps.find("EILSEQ"); at != std::string::npos; at = steps.find("EILSEQ", at + 1))
        ++count;
    return count;
}

struct policy_row {
    std::string name;
    std::string suffix;  // of the target's name
    int flags;           // -1: the suffix's own
    std::string input;
    std::string output;  // with the end of the stream
    size_t result;
    int error;           // of a failed call, with `consumed` the bytes before the trouble
    size_t consumed;
};

// The rows of a pair.
std::vector<policy_row> rows_of(const pair& p) {
    const linked_codec& from = linked_codec_named(p.from);
    const linked_codec& to = linked_codec_named(p.to);
    const encoding_desc& source = *from.descriptor;
    const encoding_desc& target = *to.descriptor;
    const auto out = [&target](const std::u32string& text) { return written(target, text); };
    std::vector<policy_row> rows;

    if (const std::optional<char32_t> lacking = lacking_in(from, to)) {
        const char32_t c = *lacking;
        const std::string input = written(source, U"A" + std::u32string(1, c) + U"B");
        const size_t counted = own_bytes(source, c).size();
        const auto row = [&](const char* name, const char* suffix, int flags,
                             const std::u32string& middle) {
            rows.push_back({name, suffix, flags, input, out(U"A" + middle + U"B"), counted, 0,
                            input.size()});
        };
        row("lacking_replaced", "", 0, U"?");
        row("lacking_dropped", "", ICV_NON_ID_DISCARD, U"");
        row("lacking_dropped_by_ignore", "//IGNORE", -1, U"");
        row("lacking_as_hex", "", ICV_NON_ID_REPLACE_HEX, hex_text("NI--", shown_bytes(source, c)));
        for (int form : {ICV_NON_ID_ESCAPE_C, ICV_NON_ID_ESCAPE_JAVA, ICV_NON_ID_ESCAPE_XML})
            row(form == ICV_NON_ID_ESCAPE_C      ? "lacking_escaped_c"
                : form == ICV_NON_ID_ESCAPE_JAVA ? "lacking_escaped_java"
                                                 : "lacking_escaped_xml",
                "", form, escape(form, c));
        // The proposal when the target has all of it, else "?"; the escape when one is set.
        std::u32string translit = proposal(c);
        bool whole = !translit.empty();
        for (char32_t part : translit) whole = whole && to.has(part);
        row("lacking_transliterated", "", ICV_NON_ID_TRANSLITERATE, whole ? translit : U"?");
        row("lacking_transliterated_by_suffix", "//TRANSLIT", -1, whole ? translit : U"?");
        row("lacking_transliterated_or_escaped", "",
            ICV_NON_ID_TRANSLITERATE | ICV_NON_ID_ESCAPE_XML,
            whole ? translit : escape(ICV_NON_ID_ESCAPE_XML, c));
    }

    const codec_sample& s = sample_of(p.from);
    const std::string illegal_input = s.mark + s.a + s.illegal + s.b;
    const std::u32string question_marks(illegal_reads(source, illegal_input), U'?');
    rows.push_back({"illegal_stops", "", 0, illegal_input, out(U"A"), failed, EILSEQ,
                    s.mark.size() + s.a.size()});
    rows.push_back({"illegal_dropped", "", ICV_ILLEGAL_DISCARD, illegal_input, out(U"AB"), 0, 0,
                    illegal_input.size()});
    rows.push_back({"illegal_replaced", "", ICV_STR_REPLACE_INVALID, illegal_input,
                    out(U"A" + question_marks + U"B"), 0, 0, illegal_input.size()});
    rows.push_back({"illegal_as_hex", "", ICV_ILLEGAL_REPLACE_HEX, illegal_input,
                    out(U"A" + hex_text("IL--", s.illegal) + U"B"), 0, 0, illegal_input.size()});
    return rows;
}

// The framework's modules for the rows: those that find this build's transliteration library.
class with_translit_modules : public ::testing::TestWithParam<pair> {
protected:
    void SetUp() override {
        ASSERT_EQ(setenv("ICV_MODULE_PATH", variant_directory(with_translit).c_str(), 1), 0);
    }
    void TearDown() override { unsetenv("ICV_MODULE_PATH"); }
};

using every_pair = with_translit_modules;

TEST_P(every_pair, converts_under_every_policy) {
    const pair& p = GetParam();
    const std::string from = sample_of(p.from).alias;
    for (const policy_row& row : rows_of(p)) {
        SCOPED_TRACE(row.name);
        const std::string to = std::string(p.to) + row.suffix;
        icv_t cd = icv_open(to.c_str(), from.c_str());
        ASSERT_NE(cd, failed_open) << std::strerror(errno);
        int flags = row.flags;
        if (flags >= 0) {
            ASSERT_EQ(icv_ctl(cd, ICV_SET_BEHAVIOR, &flags), 0);
        }
        const whole_conversion r = convert_whole(cd, row.input);
        icv_close(cd);
        EXPECT_EQ(r.result, row.result);
        if (row.error != 0) {
            EXPECT_EQ(r.error, row.error);
        }
        EXPECT_EQ(r.consumed, row.consumed);
        EXPECT_EQ(hex(r.output), hex(row.output));
    }
}

// The hexadecimal text of a character the target lacks, read back by the module of the way
// back with restoration, gives the input's own bytes. (From ISO-2022-KR the bytes restored are
// its designator, shift and pair, after which the writer's shift state is not the stream's:
// there restoration gives those bytes, but not a stream the same as the input.)
TEST_P(every_pair, hexadecimal_text_is_restored_by_the_way_back) {
    const pair& p = GetParam();
    const linked_codec& from = linked_codec_named(p.from);
    const std::optional<char32_t> lacking = lacking_in(from, linked_codec_named(p.to));
    if (!lacking || p.from == "ISO2022-KR") GTEST_SKIP() << "nothing to restore";
    const std::string input = written(*from.descriptor, U"A" + std::u32string(1, *lacking) + U"B");
    icv_t there = icv_open(std::string(p.to).c_str(), std::string(p.from).c_str());
    ASSERT_NE(there, failed_open);
    int flags = ICV_NON_ID_REPLACE_HEX;
    ASSERT_EQ(icv_ctl(there, ICV_SET_BEHAVIOR, &flags), 0);
    const whole_conversion hex_text = convert_whole(there, input);
    icv_close(there);
    icv_t back = icv_open(std::string(p.from).c_str(), std::string(p.to).c_str());
    ASSERT_NE(back, failed_open);
    flags = ICV_NON_ID_RESTORE_HEX | ICV_ILLEGAL_RESTORE_HEX;
    ASSERT_EQ(icv_ctl(back, ICV_SET_BEHAVIOR, &flags), 0);
    const whole_conversion restored = convert_whole(back, hex_text.output);
    icv_close(back);
    EXPECT_EQ(restored.result, 0u);
    EXPECT_EQ(hex(restored.output), hex(input));
}

// The one-shot call: the whole string with its closing shift, characters the target lacks
// counted; a character cut off at the end fails with EINVAL, never half written.
TEST_P(every_pair, one_shot_conversion) {
    const pair& p = GetParam();
    const linked_codec& from = linked_codec_named(p.from);
    const linked_codec& to = linked_codec_named(p.to);
    const std::optional<char32_t> lacking = lacking_in(from, to);
    const std::u32string middle = lacking ? std::u32string(1, *lacking) : U"";
    const std::string input = written(*from.descriptor, U"A" + middle + U"B");
    char out[256];
    size_t in_left = input.size();
    size_t out_left = sizeof out;
    const std::string tocode(p.to);
    const std::string fromcode = sample_of(p.from).alias;
    EXPECT_EQ(icv_str(tocode.c_str(), fromcode.c_str(), input.data(), &in_left, out, &out_left, 0),
              lacking ? own_bytes(*from.descriptor, *lacking).size() : 0);
    EXPECT_EQ(in_left, 0u);
    EXPECT_EQ(hex(std::string(out, sizeof out - out_left)),
              hex(written(*to.descriptor, lacking ? U"A?B" : U"AB")));

    if (!from.has(U'\uAC00')) return;  // no character of more than one byte to cut
    std::string cut = written(*from.descriptor, U"A\uAC00", false);
    cut.pop_back();
    in_left = cut.size();
    out_left = sizeof out;
    errno = 0;
    EXPECT_EQ(icv_str(tocode.c_str(), fromcode.c_str(), cut.data(), &in_left, out, &out_left, 0),
              failed);
    EXPECT_EQ(errno, EINVAL);
}

INSTANTIATE_TEST_SUITE_P(pairs, every_pair, ::testing::ValuesIn(pairs),
                         [](const auto& info) { return case_name(info.param.name()); });

}  // namespace
}  // namespace icv_test

// SPDX-License-Identifier: LGPL-2.1-or-later
// Whole-repertoire checks of a double-byte codec whose single bytes are ASCII (the KS X 1001
// codecs) against an expected repertoire built by the test from the published mapping.
#ifndef ICV_TESTS_SUPPORT_DOUBLE_BYTE_REPERTOIRE_H
#define ICV_TESTS_SUPPORT_DOUBLE_BYTE_REPERTOIRE_H

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "generic_iconv/block_codec.h"
#include "generic_iconv/generic_iconv.h"
#include "bytes.h"
#include "codec_steps.h"
#include "published_mappings.h"

namespace icv_test {

inline std::string two_bytes(uint32_t code) {
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Every byte with every byte after it, read once: ASCII is itself; a byte that is no lead is
// illegal alone; a code of the repertoire is its code, reading as its code point; any other
// pair is illegal, over both bytes unless the second is ASCII. Returns the characters read.
inline size_t check_every_byte_pair(const encoding_desc& d, const ksx1001_repertoire& repertoire,
                                    bool (*is_lead)(uint32_t)) {
    codec_state s(d);
    size_t characters = 0;
    for (uint32_t lead = 0; lead <= 0xFF; ++lead) {
        for (uint32_t trail = 0; trail <= 0xFF; ++trail) {
            const uint32_t code = (lead << 8) | trail;
            char want[16];
            const auto it = repertoire.decode.find(code);
            if (lead < 0x80) {
                std::snprintf(want, sizeof want, "1:%X", lead);
            } else if (!is_lead(lead)) {
                std::snprintf(want, sizeof want, "1:EILSEQ");
            } else if (it != repertoire.decode.end()) {
                std::snprintf(want, sizeof want, "2:%X", code);
                ++characters;
            } else {
                std::snprintf(want, sizeof want, trail < 0x80 ? "1:EILSEQ" : "2:EILSEQ");
            }
            const std::string pair = two_bytes(code);
            uint32_t inc = 0;
            s.st._errno = 0;
            const int len = d.read_char(&s.st, pair.data(), 2, &inc);
            char got[16];
            if (s.st._errno == EILSEQ) {
                std::snprintf(got, sizeof got, "%d:EILSEQ", len);
            } else {
                std::snprintf(got, sizeof got, "%d:%X", len, inc);
            }
            EXPECT_STREQ(got, want) << hex(pair);
            if (s.st._errno == 0 && len == 2 && it != repertoire.decode.end()) {
                EXPECT_EQ(s.read_code_points(pair), std::vector<uint32_t>{it->second}) << hex(pair);
            }
        }
    }
    return characters;
}

// Every BMP code point written: ASCII as itself, the repertoire as its code, nothing else has
// a form. Returns the code points that have one.
inline size_t check_every_code_point(const encoding_desc& d, const ksx1001_repertoire& repertoire) {
    codec_state s(d);
    size_t representable = 0;
    for (uint32_t cp = 0; cp <= 0x10000; ++cp) {
        bool has_form = false;
        const std::string written = s.write(cp, 2, &has_form);
        const auto it = repertoire.encode.find(cp);
        if (cp < 0x80) {
            EXPECT_EQ(written, std::string(1, static_cast<char>(cp))) << std::hex << cp;
        } else if (it != repertoire.encode.end()) {
            EXPECT_EQ(hex(written), hex(two_bytes(it->second))) << std::hex << cp;
        } else {
            EXPECT_FALSE(has_form) << std::hex << cp;
        }
        representable += has_form;
    }
    return representable;
}

// Every code of the repertoire read and its code point written again: the same bytes, except
// for the codes first..last, whose code points write as other codes that read back alike.
// Returns how many codes moved so.
inline size_t check_round_trip(const encoding_desc& d, const ksx1001_repertoire& repertoire,
                               uint32_t moved_first, uint32_t moved_last) {
    codec_state s(d);
    size_t moved = 0;
    for (const auto& [code, cp] : repertoire.decode) {
        const std::string pair = two_bytes(code);
        const std::vector<uint32_t> read = s.read_code_points(pair);
        EXPECT_EQ(read, std::vector<uint32_t>{cp}) << hex(pair);
        const std::string written = s.write(cp);
        if (code >= moved_first && code <= moved_last) {
            EXPECT_EQ(s.read_code_points(written), read) << hex(pair);
            EXPECT_NE(written, pair);
            ++moved;
            continue;
        }
        EXPECT_EQ(hex(written), hex(pair));
    }
    return moved;
}

// The block functions (the tables encodings/double_byte_blocks.h derives at compile time)
// against the codec's own slots: every byte pair, alone and with nothing after its first byte,
// reads in a block as the first read_char does when that is a whole character (a code point
// that is not NUL), and stops before it otherwise; every code point up to U+10000 writes in a
// block as ucs4_to_inc and output_char write it, and stops before one they have no form for or
// that the room does not take. Returns the byte pairs the block reader took.
inline size_t check_blocks_agree_with_characters(const encoding_desc& d) {
    const codec_blocks& b = *d.blocks;
    codec_state s(d);
    size_t taken = 0;
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        const std::string pair = two_bytes(code);
        for (size_t len = 1; len <= 2; ++len) {
            uint32_t inc = 0;
            s.st._errno = 0;
            const int read = d.read_char(&s.st, pair.data(), len, &inc);
            uint32_t ucs4[4] = {};
            size_t ucs4_len = 0;
            const bool character = s.st._errno == 0 && read > 0 &&
                                   d.inc_to_ucs4(ucs4, &ucs4_len, inc) > 0 && ucs4_len == 4 &&
                                   ucs4[0] != 0;
            uint32_t cps[2] = {};
            size_t consumed = 0;
            const auto* in = reinterpret_cast<const unsigned char*>(pair.data());
            const size_t n = b.read(s.st.from_enc_udata, in, len, cps, 1, &consumed);
            if (!character) {
                EXPECT_EQ(n, 0u) << hex(pair.substr(0, len));
                continue;
            }
            EXPECT_EQ(n, 1u) << hex(pair.substr(0, len));
            EXPECT_EQ(cps[0], ucs4[0]) << hex(pair.substr(0, len));
            EXPECT_EQ(consumed, static_cast<size_t>(read)) << hex(pair.substr(0, len));
            EXPECT_EQ(b.bytes_of(s.st.from_enc_udata, in, len, cps, 1), consumed);
            taken += len == 2;
        }
    }
    for (uint32_t cp = 1; cp <= 0x10000; ++cp) {
        bool has_form = false;
        const std::string want = s.write(cp, 2, &has_form);
        for (size_t room = 0; room <= 2; ++room) {
            unsigned char out[3] = {0x5E, 0x5E, 0x5E};
            size_t written = 0;
            const size_t n = b.write(s.st.to_enc_udata, &cp, 1, out, room, &written);
            const bool fits = has_form && want.size() <= room;
            EXPECT_EQ(n, fits ? 1u : 0u) << std::hex << cp << " in " << room;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), written), fits ? want : "")
                << std::hex << cp;
            EXPECT_EQ(out[written], 0x5E) << std::hex << cp;
        }
    }
    return taken;
}

// The block reader over texts of the codec's characters with now and then a byte that may be
// none (NUL among them), read in blocks of several sizes: the same code points, in the same
// bytes, as reading one character at a time (which check_blocks_agree_with_characters holds
// to the slots), up to the first that is not a character. Returns the characters compared.
inline size_t check_blocks_read_as_one_by_one(const encoding_desc& d, uint32_t seed) {
    const codec_blocks& b = *d.blocks;
    codec_state s(d);
    const void* const udata = s.st.from_enc_udata;
    const auto read = [&](const std::string& text, size_t at, uint32_t* cps, size_t most,
                          size_t* consumed) {
        const auto* in = reinterpret_cast<const unsigned char*>(text.data());
        return b.read(udata, in + at, text.size() - at, cps, most, consumed);
    };
    std::vector<std::string> characters;
    for (uint32_t code = 1; code <= 0xFFFF; ++code) {
        const std::string piece = code < 0x80 ? std::string(1, static_cast<char>(code))
                                              : two_bytes(code);
        uint32_t cp = 0;
        size_t consumed = 0;
        if (read(piece, 0, &cp, 1, &consumed) == 1 && consumed == piece.size())
            characters.push_back(piece);
    }
    std::mt19937 rng(seed);
    size_t compared = 0;
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (size_t i = rng() % 400; i > 0; --i)
            text += rng() % 50 == 0 ? std::string(1, static_cast<char>(rng()))
                                    : characters[rng() % characters.size()];
        std::vector<uint32_t> one_by_one;
        std::vector<size_t> ends;
        for (size_t at = 0; at < text.size();) {
            uint32_t cp = 0;
            size_t consumed = 0;
            if (read(text, at, &cp, 1, &consumed) != 1) break;
            one_by_one.push_back(cp);
            at += consumed;
            ends.push_back(at);
        }
        for (size_t most : {size_t{2}, size_t{4}, size_t{7}, size_t{64}, BLOCK_CHARACTERS}) {
            size_t taken = 0;
            size_t at = 0;
            uint32_t cps[BLOCK_CHARACTERS];
            size_t consumed = 0;
            const auto failed = [&](const char* what) {
                ADD_FAILURE() << what << " in blocks of " << most << " after " << taken
                              << " characters of " << hex(text);
                return size_t{0};
            };
            for (size_t n; (n = read(text, at, cps, most, &consumed)) != 0;) {
                if (taken + n > one_by_one.size()) return failed("more characters");
                for (size_t i = 0; i < n; ++i)
                    if (cps[i] != one_by_one[taken + i]) return failed("another code point");
                taken += n;
                at += consumed;
                if (at != ends[taken - 1]) return failed("other bytes taken");
            }
            if (taken != one_by_one.size()) return failed("fewer characters");
            compared += taken;
        }
    }
    return compared;
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_DOUBLE_BYTE_REPERTOIRE_H

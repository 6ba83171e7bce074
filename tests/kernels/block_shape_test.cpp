// SPDX-License-Identifier: LGPL-2.1-or-later
// The mask arithmetic that tells the vector kernels where a 64-byte block of ISO-2022-KR has its
// characters and pairs, and whether they may take it, against a walk over the block's bytes one at
// a time. A block called irregular goes to the scalar steps, so a wrong mask only makes the kernels
// slower and the equivalence tests cannot see it; this test holds the arithmetic to taking every
// block that the walk takes, with the same masks, and no other.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "kernels/scalar_steps.h"

namespace {

using icv::kernels::block_shape;
using icv::kernels::shape_of_block;

constexpr unsigned char SO = 0x0E, SI = 0x0F, ESC = 0x1B;

bool is_plain(unsigned char b) {
    return b >= 0x01 && b <= 0x7F && b != SO && b != SI && b != ESC;
}

// The block as the scalar steps read it: SO only while shifted in and SI only while shifted out,
// each shifted-out byte either a pair's first byte or the one after it, plain bytes while shifted
// in. `carry`: the first byte ends a pair of the block before.
block_shape walk(const unsigned char* block, unsigned mode, unsigned carry) {
    block_shape shape{0, 0, 0, true};
    bool second = carry != 0;
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned char b = block[i];
        const uint64_t bit = uint64_t{1} << i;
        if (second) {
            if (b == SO || b == SI) shape.regular = false;
            second = false;
        } else if (b == SO) {
            if (mode == 1) shape.regular = false;
            mode = 1;
        } else if (b == SI) {
            if (mode == 0) shape.regular = false;
            mode = 0;
        } else if (mode == 1) {
            shape.firsts |= bit;
            shape.characters |= bit;
            second = true;
        } else {
            if (!is_plain(b)) shape.regular = false;
            shape.characters |= bit;
        }
        if (mode == 1) shape.shifted_out |= bit;
    }
    return shape;
}

block_shape by_masks(const unsigned char* block, unsigned mode, unsigned carry) {
    uint64_t so = 0, si = 0, plain = 0;
    for (unsigned i = 0; i < 64; ++i) {
        so |= uint64_t{block[i] == SO} << i;
        si |= uint64_t{block[i] == SI} << i;
        plain |= uint64_t{is_plain(block[i])} << i;
    }
    return shape_of_block(so, si, plain, mode, carry);
}

// A block as writers write ISO-2022-KR: shifted-out stretches of pairs between plain text, entered
// in either mode and possibly inside a pair, cut wherever 64 bytes end. Now and then a byte is
// replaced by a shift, an ESC, a byte above 0x7F or another cell, which may make the block
// irregular (an extra shift, a stretch of odd length) or not (a cell for a cell).
struct random_block {
    std::string bytes;
    unsigned mode;
    unsigned carry;
};

random_block make_block(std::mt19937& rng) {
    random_block r{"", static_cast<unsigned>(rng() % 2), 0};
    if (r.mode == 1) r.carry = rng() % 2;
    auto cell = [&] { return static_cast<char>(0x21 + rng() % 94); };
    if (r.carry) r.bytes += cell();
    bool out = r.mode == 1;
    while (r.bytes.size() < 64) {
        if (out) {
            for (unsigned n = rng() % 6; n > 0; --n) r.bytes += {cell(), cell()};
            r.bytes += static_cast<char>(SI);
        } else {
            for (unsigned n = rng() % 4; n > 0; --n)
                r.bytes += static_cast<char>(0x20 + rng() % 95);
            r.bytes += static_cast<char>(SO);
        }
        out = !out;
    }
    r.bytes.resize(64);
    const char troubles[] = {static_cast<char>(SO), static_cast<char>(SI), static_cast<char>(ESC),
                             static_cast<char>(0x80), 0x41};
    for (unsigned n = rng() % 8 == 0 ? 1 + rng() % 2 : 0; n > 0; --n)
        r.bytes[rng() % 64] = troubles[rng() % std::size(troubles)];
    return r;
}

std::string described(const random_block& r) {
    std::string s = "mode " + std::to_string(r.mode) + " carry " + std::to_string(r.carry) + ":";
    for (unsigned char b : r.bytes) {
        static const char digits[] = "0123456789ABCDEF";
        s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

TEST(block_shape, the_masks_take_the_blocks_the_walk_takes) {
    std::mt19937 rng(1557);
    unsigned regular = 0, irregular = 0;
    for (int i = 0; i < 200000; ++i) {
        const random_block r = make_block(rng);
        const auto* block = reinterpret_cast<const unsigned char*>(r.bytes.data());
        const block_shape expected = walk(block, r.mode, r.carry);
        const block_shape got = by_masks(block, r.mode, r.carry);
        ASSERT_EQ(got.regular, expected.regular) << described(r);
        if (!expected.regular) {
            ++irregular;
            continue;
        }
        ++regular;
        ASSERT_EQ(got.characters, expected.characters) << described(r);
        ASSERT_EQ(got.firsts, expected.firsts) << described(r);
        ASSERT_EQ(got.shifted_out, expected.shifted_out) << described(r);
    }
    // The generator must give both kinds in quantity for the comparison to mean anything.
    EXPECT_GT(regular, 100000u);
    EXPECT_GT(irregular, 10000u);
}

// Blocks whose bytes are all one kind, and the edges where a shift or a stretch meets the block's
// ends.
TEST(block_shape, edges_of_the_block) {
    struct edge_case {
        const char* name;
        std::string bytes;
        unsigned mode, carry;
        bool regular;
    };
    auto pairs = [](size_t n) { return std::string(2 * n, '\x30'); };
    const edge_case cases[] = {
        {"all plain", std::string(64, 'a'), 0, 0, true},
        {"all pairs", pairs(32), 1, 0, true},
        {"all pairs after a carried second byte", "\x21" + pairs(31) + "\x30", 1, 1, true},
        {"SO at the last byte", std::string(63, 'a') + "\x0E", 0, 0, true},
        {"SI at the first byte", "\x0F" + std::string(63, 'a'), 1, 0, true},
        {"SI after a carried second byte", "\x21\x0F" + std::string(62, 'a'), 1, 1, true},
        {"SO then SI at once", "\x0E\x0F" + std::string(62, 'a'), 0, 0, true},
        {"a stretch open at the end", std::string(31, 'a') + "\x0E" + pairs(16), 0, 0, true},
        {"a pair across the end", std::string(30, 'a') + "\x0E" + pairs(16) + "\x30", 0, 0, true},
        {"odd stretch", "\x0E\x30\x30\x30\x0F" + std::string(59, 'a'), 0, 0, false},
        {"SO while shifted out", "\x0E" + pairs(31) + "\x30", 1, 0, false},
        {"SI while shifted in", "\x0F" + std::string(63, 'a'), 0, 0, false},
        {"SO in place of a second byte", "\x30\x0E" + pairs(31), 1, 0, false},
        {"ESC shifted in", std::string(10, 'a') + "\x1B" + std::string(53, 'a'), 0, 0, false},
    };
    for (const edge_case& e : cases) {
        ASSERT_EQ(e.bytes.size(), 64u) << e.name;
        const auto* block = reinterpret_cast<const unsigned char*>(e.bytes.data());
        const block_shape expected = walk(block, e.mode, e.carry);
        const block_shape got = by_masks(block, e.mode, e.carry);
        EXPECT_EQ(expected.regular, e.regular) << e.name;
        EXPECT_EQ(got.regular, e.regular) << e.name;
        if (expected.regular) {
            EXPECT_EQ(got.characters, expected.characters) << e.name;
            EXPECT_EQ(got.firsts, expected.firsts) << e.name;
            EXPECT_EQ(got.shifted_out, expected.shifted_out) << e.name;
        }
    }
}

}  // namespace

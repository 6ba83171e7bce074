// SPDX-License-Identifier: LGPL-2.1-or-later
// Twin descriptors of one module driven with the same calls, one through the module's own
// conversion (_icv_iconv: the pair's fast path or the block path, then the per-character loop
// instantiated for it) and one through the engine's loop over the descriptors' slots
// (_generic_iconv): every call must give the same bytes, result, errno, pointers, counts and
// state, the codecs' snapshots included. The drivers here make the calls; the tests choose the
// texts.
#ifndef ICV_TESTS_SUPPORT_TWIN_DESCRIPTORS_H
#define ICV_TESTS_SUPPORT_TWIN_DESCRIPTORS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "generic_iconv/iconv_common_impl.h"
#include "tests/support/bytes.h"
#include "tests/support/module_under_test.h"
#include "tests/support/visible_state.h"

namespace icv_test {

// Which texts a pair is driven with, and how its state is compared.
struct pair_side {
    std::function<std::string(const iconv_state*)> state;
    std::function<std::string(std::mt19937&, size_t)> random_text;  // of that many pieces
    std::function<std::string(std::mt19937&, size_t)> long_text;    // of about that many bytes;
                                                                     // empty: none
};

// The visible state of a pair whose codecs have private data of these kinds.
inline std::function<std::string(const iconv_state*)> states_of(partner_state from,
                                                                partner_state to) {
    return [from, to](const iconv_state* st) { return visible_state(st, from, to); };
}

inline constexpr uint32_t flag_choices[] = {
    0,
    CONV_ILLEGAL_DISCARD,
    STR_REPLACE_INVALID,
    CONV_ILLEGAL_REPLACE_HEX,
    CONV_NON_ID_DISCARD,
    CONV_NON_ID_REPLACE_HEX,
    CONV_NON_ID_TRANSLITERATE,
    CONV_ILLEGAL_REPLACE_HEX | CONV_NON_ID_REPLACE_HEX,
    CONV_ILLEGAL_RESTORE_HEX | CONV_ILLEGAL_DISCARD,
    CONV_NON_ID_RESTORE_HEX | CONV_ILLEGAL_RESTORE_HEX | CONV_ILLEGAL_REPLACE_HEX,
    CONV_ILLEGAL_DISCARD | CONV_NON_ID_TRANSLITERATE | STR_IGNORE_NULL,
};

struct call_trace {
    std::string output;
    size_t result;
    int error;
    size_t consumed;
    size_t room_left;
    std::string state;
    bool rest_of_room_untouched;  // no byte of the room past the output changed (a run
                                  // converter's promise; the loop may write past it)
};

constexpr auto own_pair = conversion_function::icv_iconv;
constexpr auto general = conversion_function::generic_iconv;

inline call_trace call(const module_under_test& m, conversion_function f, void* cd,
                const std::string* input, size_t room, const pair_side& side) {
    // The room filled with one byte, to see that no byte past the output is written.
    constexpr char untouched = static_cast<char>(0xA5);
    std::vector<char> out(room + 1, untouched);
    const char* in = input != nullptr ? input->data() : nullptr;
    size_t in_left = input != nullptr ? input->size() : 0;
    char* o = out.data();
    size_t o_left = room;
    errno = EDOM;
    call_trace t;
    t.result = call_conversion(m, f, cd, input != nullptr ? &in : nullptr, &in_left, &o, &o_left);
    t.error = errno;
    t.consumed = input != nullptr ? input->size() - in_left : 0;
    t.room_left = o_left;
    t.output.assign(out.data(), static_cast<size_t>(o - out.data()));
    t.rest_of_room_untouched =
        std::all_of(o, out.data() + room, [](char c) { return c == untouched; });
    t.state = side.state(static_cast<iconv_state*>(cd));
    return t;
}

inline void expect_same(const call_trace& fast, const call_trace& general,
                        const std::string& where) {
    ASSERT_TRUE(fast.output == general.output)
        << where << "\n  fast:    " << hex(fast.output) << "\n  general: " << hex(general.output);
    ASSERT_EQ(fast.result, general.result) << where;
    ASSERT_EQ(fast.error, general.error) << where;
    ASSERT_EQ(fast.consumed, general.consumed) << where;
    ASSERT_EQ(fast.room_left, general.room_left) << where;
    ASSERT_TRUE(fast.state == general.state) << where << ": state\n  fast:    " << hex(fast.state)
                                             << "\n  general: " << hex(general.state);
}

// Between two conversion calls, now and then: a flush with little or no room, which fails when
// something is pending (and ends the stream when not), or new flags through _icv_iconvctl,
// among them the same flags without the restoration bits. Both twins get the same; the
// description goes into failure messages.
inline std::string interlude(const module_under_test& m, std::mt19937& rng, void* fast,
                             void* slow, const pair_side& side) {
    // Flag changes come more often while codes are held, where they decide what becomes of them.
    const bool holding = static_cast<const iconv_state*>(fast)->restore_count != 0;
    const unsigned what = rng() % (holding ? 3 : 8);
    if (what == 0) {
        const size_t room = rng() % 4 == 0 ? 1 + rng() % 2 : 0;
        const call_trace a = call(m, own_pair, fast, nullptr, room, side);
        const call_trace b = call(m, general, slow, nullptr, room, side);
        const std::string where = " flush in " + std::to_string(room);
        expect_same(a, b, where);
        return where;
    }
    if (what == 1) {
        int flags = 0;
        EXPECT_EQ(m.iconvctl(fast, CTL_GET_BEHAVIOR, &flags), 0);
        flags = rng() % 2 ? static_cast<int>(flag_choices[rng() % std::size(flag_choices)])
                          : flags & ~static_cast<int>(CONV_ILLEGAL_RESTORE_HEX |
                                                      CONV_NON_ID_RESTORE_HEX);
        EXPECT_EQ(m.iconvctl(fast, CTL_SET_BEHAVIOR, &flags), 0);
        EXPECT_EQ(m.iconvctl(slow, CTL_SET_BEHAVIOR, &flags), 0);
        return " flags to " + std::to_string(flags);
    }
    return "";
}

// Drives twin descriptors, one through each conversion function, with the same calls, as a
// correct caller: unconsumed input is presented again with more, illegal input is stepped over,
// and every stream ends with a flush, repeated while it reports E2BIG. Between calls come the
// interludes above. Long texts are presented in pieces of up to 4 kB, with up to 8 kB of room,
// so that the kernels' blocks meet every end of the input and of the room.
inline void run_twins(const module_under_test& m, const pair_side& side, uint32_t seed,
                      int rounds, bool long_texts = false) {
    std::mt19937 rng(seed);
    const size_t most_presented = long_texts ? 4096 : 24;
    for (int round = 0; round < rounds; ++round) {
        const uint32_t flags = flag_choices[rng() % std::size(flag_choices)];
        const bool one_shot = rng() % 8 == 0;
        const size_t length = long_texts ? 200 + rng() % 6000 : 0;
        const std::string text = long_texts ? side.long_text(rng, length)
                                            : side.random_text(rng, 1 + rng() % 40);
        descriptor fast(m, static_cast<int>(flags));
        descriptor slow(m, static_cast<int>(flags));
        fast.state()->via_iconvstr = slow.state()->via_iconvstr = one_shot;
        const std::string where_round = "seed " + std::to_string(seed) + " round " +
                                        std::to_string(round) + " flags " + std::to_string(flags) +
                                        " text " + hex(text);
        size_t pos = 0;
        size_t presented = 0;
        std::string interludes;
        for (int step = 0; step < 4000 && pos < text.size(); ++step) {
            const std::string event = interlude(m, rng, fast.cd(), slow.cd(), side);
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << where_round << interludes << " step " << step << event;
                return;
            }
            if (!event.empty()) interludes += " | step " + std::to_string(step) + event;
            presented =
                std::min(text.size(), std::max(presented, pos) + 1 + rng() % most_presented);
            const std::string piece = text.substr(pos, presented - pos);
            const size_t room = rng() % 3 == 0   ? rng() % 8
                                : long_texts && rng() % 2 ? 1 + rng() % 8192
                                                          : 1 + rng() % 64;
            const std::string where = where_round + interludes + " step " + std::to_string(step);
            const call_trace a = call(m, own_pair, fast.cd(), &piece, room, side);
            const call_trace b = call(m, general, slow.cd(), &piece, room, side);
            expect_same(a, b, where);
            if (::testing::Test::HasFatalFailure()) return;
            pos += a.consumed;
            if (a.result == failed && a.error == EILSEQ) pos += 1 + rng() % 2;  // step over it
        }
        for (int step = 0; step < 8; ++step) {
            const size_t room = rng() % 4;
            const call_trace a = call(m, own_pair, fast.cd(), nullptr, room, side);
            const call_trace b = call(m, general, slow.cd(), nullptr, room, side);
            expect_same(a, b, where_round + interludes + " flush " + std::to_string(step));
            if (::testing::Test::HasFatalFailure() || a.result == 0) break;
        }
    }
}

// `text` on two descriptors in calls of `room`, each given the rest of it, until a call takes
// nothing.
inline void in_calls_of_room(const module_under_test& m, const pair_side& side,
                             const std::string& text, size_t room, const std::string& where) {
    descriptor fast(m);
    descriptor slow(m);
    size_t pos = 0;
    while (pos < text.size()) {
        const std::string piece = text.substr(pos);
        const call_trace a = call(m, own_pair, fast.cd(), &piece, room, side);
        const call_trace b = call(m, general, slow.cd(), &piece, room, side);
        expect_same(a, b, where + " room " + std::to_string(room) + " at " + std::to_string(pos));
        if (::testing::Test::HasFatalFailure() || a.consumed == 0) return;
        pos += a.consumed;
    }
}

// Long runs of ASCII and Korean, where the run converters do most of the work, with room
// small enough to end runs at every possible point, and room around what the kernels' blocks
// need (96 bytes for 32 code units, 128 for 64 bytes of ISO-2022-KR; with AVX2, 64 for 16 code
// units and 144 for 64 bytes, the 16 bytes its stores reach past the output included).
inline std::vector<size_t> rooms_to_try() {
    std::vector<size_t> rooms;
    for (size_t room = 1; room <= 40; ++room) rooms.push_back(room);
    for (size_t centre : {64, 96, 128, 144, 192, 256})
        for (size_t room = centre - 4; room <= centre + 4; ++room) rooms.push_back(room);
    return rooms;
}

inline void run_with_every_room(const module_under_test& m, const std::string& text,
                                const pair_side& side) {
    for (size_t room : rooms_to_try()) {
        in_calls_of_room(m, side, text, room, "");
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_TWIN_DESCRIPTORS_H

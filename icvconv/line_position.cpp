// SPDX-License-Identifier: LGPL-2.1-or-later
#include "line_position.h"

#include <cstring>

#include "character_steps.h"
#include "output_decoder.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace icvconv {
namespace {

// The walker's flags: illegal input stops it, so that a call never reads past it (see
// walk_one_character); under the replacement it is then read one piece at a time.
constexpr int walking_flags = 0;
constexpr int illegal_replaced = ICV_STR_REPLACE_INVALID;

bool is_line_feed(const unsigned char* unit, std::string_view line_feed) {
    return std::memcmp(unit, line_feed.data(), line_feed.size()) == 0;
}

// Line feeds in [from, to), at distances of their size from `from`. Sixteen bytes at a time where
// SSE2 is there (every x86-64, little-endian), so that the count costs little next to the
// conversion.
std::uint64_t count_line_feeds(const unsigned char* bytes, std::size_t from, std::size_t to,
                               std::string_view line_feed) {
    const std::size_t unit = line_feed.size();
    std::uint64_t found = 0;
    std::size_t i = from;
#ifdef __SSE2__
    if (unit == 1 || unit == 2 || unit == 4) {
        std::uint32_t value = 0;
        std::memcpy(&value, line_feed.data(), unit);
        const __m128i pattern = unit == 1   ? _mm_set1_epi8(static_cast<char>(value))
                                : unit == 2 ? _mm_set1_epi16(static_cast<short>(value))
                                            : _mm_set1_epi32(static_cast<int>(value));
        std::uint64_t matching_bytes = 0;
        while (to - i >= 16) {
            // Per-lane counters of 8 bits, emptied before they can overflow.
            __m128i counters = _mm_setzero_si128();
            for (int round = 0; round < 255 && to - i >= 16; ++round, i += 16) {
                const __m128i data = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
                const __m128i equal = unit == 1   ? _mm_cmpeq_epi8(data, pattern)
                                      : unit == 2 ? _mm_cmpeq_epi16(data, pattern)
                                                  : _mm_cmpeq_epi32(data, pattern);
                counters = _mm_sub_epi8(counters, equal);
            }
            const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
            matching_bytes += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
                              static_cast<std::uint64_t>(_mm_extract_epi16(sums, 4));
        }
        found = matching_bytes / unit;  // a matching unit set each of its bytes
    }
#endif
    for (; i + unit <= to; i += unit) found += is_line_feed(bytes + i, line_feed);
    return found;
}

}  // namespace

line_position::line_position(icv_t walker, std::size_t unit, std::string_view target)
    : walker_(walker), unit_(unit == 0 ? 1 : unit), target_(target) {
    int flags = walking_flags;
    icv_ctl(walker_, ICV_SET_BEHAVIOR, &flags);
}

void line_position::restart() {
    input_started_ = false;
    line_feed_.clear();  // in the new input's byte order
    stream_start_.clear();
    counted_ = 0;
    lines_ = 0;
    line_start_ = 0;
    walker_line_ = no_line;
    walked_ = 0;
    last_step_ = 0;
    characters_ = 0;
}

void line_position::start_block(char* block, std::size_t available, std::uint64_t block_offset,
                                std::string_view stream_start, bool begins_stream) {
    block_ = block;
    block_offset_ = block_offset;
    block_end_ = block_offset + available;
    if (!input_started_) {
        input_started_ = true;
        input_begins_stream_ = begins_stream;
    }
    if (line_feed_.empty()) stream_start_.assign(stream_start);  // found on the first count
}

// The source's line feed, as the walker reads it after the stream's start: the value 0x0A in
// one, two or four bytes (no fewer than a code unit), least significant byte first or last,
// the first that the walker takes whole and writes as text that reads back as a line feed.
// When the target cannot be read back, the first that it takes whole.
void line_position::find_line_feed() {
    output_decoder decoder(target_);
    std::string taken_whole;
    for (const std::size_t size : {1, 2, 4}) {
        if (size < unit_ || size % unit_ != 0) continue;
        for (const bool least_significant_first : {true, false}) {
            std::string candidate(size, '\0');
            (least_significant_first ? candidate.front() : candidate.back()) = '\n';
            char scratch[character_output_room];
            start_walker_stream();
            decoder.restart();
            std::string text;
            decoder.decode(read_stream_start(walker_, stream_start_, scratch), &text);
            char unit[4];
            std::memcpy(unit, candidate.data(), size);
            const character_call done = call_into(walker_, unit, size, scratch, sizeof scratch);
            if (done.failed() || done.taken != size) continue;
            text.clear();
            if (decoder.decode(std::string_view(scratch, done.written), &text) && text == "\n") {
                line_feed_ = candidate;
                walker_ready_ = false;
                return;
            }
            if (taken_whole.empty()) taken_whole = candidate;
        }
    }
    if (taken_whole.empty()) {  // nothing to go by: a code unit, least significant byte first
        taken_whole.assign(unit_, '\0');
        taken_whole.front() = '\n';
    }
    line_feed_ = taken_whole;
    walker_ready_ = false;
}

void line_position::end_block(std::uint64_t offset) {
    advance(offset);
    if (walked_ < offset) {
        // The walker stopped inside what the converter took (it cannot tell a character
        // apart there): what it did not read counts as one character, since the block goes.
        walked_ = offset;
        ++characters_;
        walker_ready_ = false;
    }
}

text_position line_position::at(std::uint64_t offset) {
    advance(offset);
    text_position position;
    position.line = lines_ + 1;
    // An offset inside what the walker read as one piece (a byte of an illegal sequence)
    // stands at that piece's column.
    const bool inside_last_step = last_step_ < offset && offset < walked_;
    position.column = characters_ - (inside_last_step && last_step_counted_) + 1;
    return position;
}

void line_position::advance(std::uint64_t offset) {
    if (offset > counted_) {
        if (line_feed_.empty()) find_line_feed();
        const auto* bytes = reinterpret_cast<const unsigned char*>(block_);
        const std::size_t from = static_cast<std::size_t>(counted_ - block_offset_);
        const std::size_t to = static_cast<std::size_t>(offset - block_offset_);
        const std::uint64_t found = count_line_feeds(bytes, from, to, line_feed_);
        if (found > 0) {  // the last line feed, from the end
            const std::size_t size = line_feed_.size();
            std::size_t i = from + ((to - from) / size - 1) * size;
            while (!is_line_feed(bytes + i, line_feed_)) i -= size;
            line_start_ = block_offset_ + i + size;
            lines_ += found;
        }
        counted_ = offset;
    }
    walk_to(offset);
}

void line_position::walk_to(std::uint64_t offset) {
    if (walker_line_ != line_start_) {
        walker_line_ = line_start_;
        walked_ = line_start_;
        last_step_ = line_start_;
        characters_ = 0;
        walker_ready_ = false;
    }
    if (!walker_ready_) prepare_walker();
    while (walked_ < offset) {
        bool character = false;
        // The whole block is offered, for the unit after illegal input (walk_one_character).
        const std::size_t taken =
            walk_one_character(block_ + (walked_ - block_offset_),
                               static_cast<std::size_t>(block_end_ - walked_), &character);
        if (taken == 0) break;  // a character the block cuts: the rest comes with the next
        last_step_ = walked_;
        last_step_counted_ = character;
        walked_ += taken;
        characters_ += character;
    }
}

// The walker reads what the module reads before the line, or before the place on it where
// the walker lost its place.
void line_position::prepare_walker() {
    walker_ready_ = true;
    start_walker_stream();
    if (walked_ == 0 && input_begins_stream_) return;  // the stream's first character
    // A line comes after a line feed. A shift state that the stream's start leaves and a line
    // feed cannot follow is none a line begins in: then the walker starts afresh.
    char scratch[character_output_room];
    read_stream_start(walker_, stream_start_, scratch);
    char line_feed[8];
    std::memcpy(line_feed, line_feed_.data(), std::min(line_feed_.size(), sizeof line_feed));
    if (call_into(walker_, line_feed, line_feed_.size(), scratch, sizeof scratch).failed())
        start_walker_stream();
}

void line_position::start_walker_stream() {
    char scratch[character_output_room];
    char* out = scratch;
    std::size_t room = sizeof scratch;
    icv(walker_, nullptr, nullptr, &out, &room);
}

// Illegal input stops the walker before it; replaced, it is read one piece at a time, with
// the output room just large enough for its replacement, so that the call stops before the
// character after it.
std::size_t line_position::walk_one_character(char* input, std::size_t length,
                                              bool* character) {
    char scratch[character_output_room];
    const auto call = [&](std::size_t offered, std::size_t room) {
        return call_into(walker_, input, offered, scratch, room);
    };
    character_call done = offer_one_character(call, length, unit_, sizeof scratch, false);
    if (done.taken == 0 && done.failed() && done.error == EILSEQ) {
        int flags = illegal_replaced;
        icv_ctl(walker_, ICV_SET_BEHAVIOR, &flags);
        done = offer_one_character(call, length, unit_, sizeof scratch, true);
        flags = walking_flags;
        icv_ctl(walker_, ICV_SET_BEHAVIOR, &flags);
    }
    *character = done.written > 0;
    return done.taken;
}

}  // namespace icvconv

#include "line_position.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace icvconv {

void line_position::restart() {
    counted_ = 0;
    lines_ = 0;
    line_start_ = 0;
}

namespace {

// Line feeds in [from, to): the code unit 0A 00 at even distances from `from` when `unit` is
// 2, the byte 0A otherwise. Sixteen bytes at a time where SSE2 is there (every x86-64), so
// that the count costs little next to the conversion.
std::uint64_t count_line_feeds(const unsigned char* bytes, std::size_t from, std::size_t to,
                               std::size_t unit) {
    std::uint64_t found = 0;
    std::size_t i = from;
#ifdef __SSE2__
    const __m128i line_feed = unit == 2 ? _mm_set1_epi16(0x000A) : _mm_set1_epi8(0x0A);
    while (to - i >= 16) {
        // Per-lane counters of 8 bits, emptied before they can overflow.
        __m128i counters = _mm_setzero_si128();
        for (int round = 0; round < 255 && to - i >= 16; ++round, i += 16) {
            const __m128i data = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const __m128i equal =
                unit == 2 ? _mm_cmpeq_epi16(data, line_feed) : _mm_cmpeq_epi8(data, line_feed);
            counters = _mm_sub_epi8(counters, equal);
        }
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        found += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::uint64_t>(_mm_extract_epi16(sums, 4));
    }
    if (unit == 2) found /= 2;  // a matching code unit set both of its bytes
#endif
    if (unit == 2) {
        for (; i + 1 < to; i += 2) found += (bytes[i] == 0x0A) & (bytes[i + 1] == 0);
    } else {
        for (; i < to; ++i) found += bytes[i] == 0x0A;
    }
    return found;
}

}  // namespace

void line_position::advance(const char* block, std::uint64_t block_offset, std::uint64_t offset) {
    if (offset <= counted_) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(block);
    const std::size_t from = static_cast<std::size_t>(counted_ - block_offset);
    const std::size_t to = static_cast<std::size_t>(offset - block_offset);
    const std::uint64_t found = count_line_feeds(bytes, from, to, unit_);
    if (found > 0) {  // the last line feed, from the end
        std::size_t i = from + ((to - from) / unit_ - 1) * unit_;
        while (!(bytes[i] == 0x0A && (unit_ != 2 || bytes[i + 1] == 0))) i -= unit_;
        line_start_ = block_offset + i + unit_;
        lines_ += found;
    }
    counted_ = offset;
}

text_position line_position::at(std::uint64_t offset) const {
    text_position position;
    position.line = lines_ + 1;
    position.column = (offset - line_start_) / (unit_ == 2 ? 2 : 1) + 1;
    return position;
}

}  // namespace icvconv

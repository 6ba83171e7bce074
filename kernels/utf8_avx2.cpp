// The AVX2 UTF-8 reader: 32 bytes at a time without a branch per sequence. Compares and
// movemasks tell a block's lead and continuation bytes apart; the block is well formed when each
// continuation byte stands where a lead byte before it expects one, and every sequence is
// checked for the narrow second bytes after E0 and ED. Each byte is then read with the two after
// it (the block moved on by one and two bytes) as the unit of the sequence it may begin: its
// low and high bytes are made from the three bytes' bits with 16-bit shifts and byte masks, and
// interleaved into 16-bit lanes. The lanes of the bytes that begin sequences, packed by byte
// shuffles looked up by eight bits of the mask at a time (kernels/avx2_target.h), are the
// output. A sequence the block's end cuts off starts the next block. A block with anything else
// in it (C0, C1, a four-byte lead, a stray or missing continuation byte) goes to the scalar
// steps, which stop exactly there.
#include "kernels/avx2_target.h"
#include "kernels/scalar_steps.h"
#include "kernels/utf8_reader.h"
#include "kernels/utf8_steps.h"

namespace icv::kernels {

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
namespace {

constexpr size_t block = 32;

ICV_AVX2_STEP uint32_t bits_of(__m256i bytes) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(bytes));
}

// A vector of the byte `b` (0..0xFF) in every place; compared as signed bytes.
ICV_AVX2_STEP __m256i bytes_of(int b) { return _mm256_set1_epi8(static_cast<char>(b)); }

// The bits of `x` in `mask`, after a shift in 16-bit lanes: the bits it moved across from the
// other byte of the lane are not in the mask.
ICV_AVX2_STEP __m256i masked(__m256i x, int mask) { return _mm256_and_si256(x, bytes_of(mask)); }

// The unit each byte begins, read with the two bytes after it as a one-, two- or three-byte
// sequence, in 16-bit lanes: those of bytes 0..15 in `first`, of 16..31 in `second`.
struct begun_units {
    __m256i first, second;
};

ICV_AVX2_STEP begun_units units_begun(__m256i bytes, __m256i two_byte, __m256i three_byte) {
    // The block moved on by one and by two bytes, zeros coming in past its end.
    const __m256i upper = _mm256_permute2x128_si256(bytes, bytes, 0x81);
    const __m256i next = _mm256_alignr_epi8(upper, bytes, 1);
    const __m256i after_next = _mm256_alignr_epi8(upper, bytes, 2);
    // Two bytes 110abcde 10fghijk: abcdefghijk, the low byte dehijk.. as de|fghijk, the high abc.
    const __m256i low_of_two = _mm256_or_si256(masked(_mm256_slli_epi16(bytes, 6), 0xC0),
                                               masked(next, 0x3F));
    const __m256i high_of_two = masked(_mm256_srli_epi16(bytes, 2), 0x07);
    // Three bytes 1110abcd 10efghij 10klmnop: the low byte ij|klmnop, the high abcd|efgh.
    const __m256i low_of_three = _mm256_or_si256(masked(_mm256_slli_epi16(next, 6), 0xC0),
                                                 masked(after_next, 0x3F));
    const __m256i high_of_three = _mm256_or_si256(masked(_mm256_slli_epi16(bytes, 4), 0xF0),
                                                  masked(_mm256_srli_epi16(next, 2), 0x0F));
    const __m256i low = _mm256_blendv_epi8(_mm256_blendv_epi8(bytes, low_of_two, two_byte),
                                           low_of_three, three_byte);
    const __m256i high = _mm256_or_si256(_mm256_and_si256(high_of_two, two_byte),
                                         _mm256_and_si256(high_of_three, three_byte));
    // Interleaved, each half of the block by itself: bytes 0..7 and 16..23, then 8..15 and
    // 24..31.
    const __m256i lower_eighths = _mm256_unpacklo_epi8(low, high);
    const __m256i upper_eighths = _mm256_unpackhi_epi8(low, high);
    return {_mm256_permute2x128_si256(lower_eighths, upper_eighths, 0x20),
            _mm256_permute2x128_si256(lower_eighths, upper_eighths, 0x31)};
}

}  // namespace

ICV_AVX2 utf8_result read_utf8_avx2(const utf8_job& job) {
    utf8_cursor c(job);
    for (;;) {
        while (c.in_end - c.in >= static_cast<ptrdiff_t>(block)) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.in));
            const uint32_t ascii = ~bits_of(bytes);
            if (ascii == ~uint32_t{0}) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.out),
                                    _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.out + 32),
                                    _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
                c.in += block;
                c.out += 2 * block;
                continue;
            }
            // Signed, 0x80..0xBF are the bytes below -64 (0xC0), C2..DF those from -62 to -33,
            // E0..EF those from -32 to -17.
            const __m256i continuation_bytes = _mm256_cmpgt_epi8(bytes_of(0xC0), bytes);
            const __m256i two_byte = _mm256_and_si256(_mm256_cmpgt_epi8(bytes, bytes_of(0xC1)),
                                                      _mm256_cmpgt_epi8(bytes_of(0xE0), bytes));
            const __m256i three_byte = _mm256_and_si256(_mm256_cmpgt_epi8(bytes, bytes_of(0xDF)),
                                                        _mm256_cmpgt_epi8(bytes_of(0xF0), bytes));
            const uint32_t continuation = bits_of(continuation_bytes);
            const uint32_t two = bits_of(two_byte);
            const uint32_t three = bits_of(three_byte);
            if ((ascii | continuation | two | three) != ~uint32_t{0}) break;
            const uint32_t leads = two | three;
            if (continuation != ((leads << 1) | (three << 2))) break;
            const uint32_t low_second = bits_of(_mm256_cmpgt_epi8(bytes_of(0xA0), bytes));
            const uint32_t after_e0 = bits_of(_mm256_cmpeq_epi8(bytes, bytes_of(0xE0))) << 1;
            const uint32_t after_ed = bits_of(_mm256_cmpeq_epi8(bytes, bytes_of(0xED))) << 1;
            // Overlong forms after E0, surrogates after ED.
            if (((after_e0 & low_second) | (after_ed & ~low_second)) != 0) break;
            // A sequence begun in the last two bytes may go on past the block.
            const unsigned end = (three >> 30) & 1 ? 30 : (leads >> 31) != 0 ? 31 : 32;
            const uint32_t starts = (ascii | leads) & _bzhi_u32(~0u, end);
            const begun_units units = units_begun(bytes, two_byte, three_byte);
            c.out += 2 * put_kept_lanes(units.first, starts & 0xFF, (starts >> 8) & 0xFF, c.out);
            c.out += 2 * put_kept_lanes(units.second, (starts >> 16) & 0xFF, starts >> 24, c.out);
            c.in += end;
        }
        // A block the vectors left, or the last bytes.
        if (!read_utf8_until(c, stretch_end(c.in, c.in_end, block)) || c.in == c.in_end) break;
    }
    return c.result(job);
}

#else
// Without SIMD the kernel never runs; its reader is the scalar steps.
utf8_result read_utf8_avx2(const utf8_job& job) { return read_utf8_scalar(job); }
#endif

}  // namespace icv::kernels

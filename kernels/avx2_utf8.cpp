// SPDX-License-Identifier: LGPL-2.1-or-later
// The AVX2 UTF-8 reader: 32 bytes at a time without a branch per sequence. Compares and
// movemasks tell a block's lead and continuation bytes apart; the block is well formed when each
// continuation byte stands where a lead byte before it expects one, and every sequence is
// checked for the narrow second bytes after E0 and ED. Each byte is then read with the two after
// it (the block moved on by one and two bytes) as the unit of the sequence it may begin: its
// low and high bytes are made from the three bytes' bits with 16-bit shifts and byte masks, and
// interleaved into 16-bit lanes. The lanes of the bytes that begin sequences, packed by byte
// shuffles looked up by eight bits of the mask at a time (kernels/avx2_target.h), are the
// output. A sequence the block's end cuts off starts the next block; the last bytes of a
// reading, fewer than a block, are read in the block that ends where the input ends, from the
// first byte not read yet. A block with anything else in it (C0, C1, a four-byte lead, a stray
// or missing continuation byte) goes to the scalar steps, which stop exactly there.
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

// A vector of the byte `B` in every place (bytes compare as signed ones). The compiler would
// make each such constant again in every block, three instructions each: made opaque to it,
// it is made once, and kept in a register or on the stack, where a load folds into the
// instruction that uses it.
template <uint8_t B>
ICV_AVX2_STEP __m256i bytes_of() {
    __m256i v = _mm256_set1_epi8(static_cast<char>(B));
    __asm__("" : "+x"(v));
    return v;
}

// The bits of `x` in `mask`, after a shift in 16-bit lanes: the bits it moved across from the
// other byte of the lane are not in the mask.
ICV_AVX2_STEP __m256i masked(__m256i x, __m256i mask) { return _mm256_and_si256(x, mask); }

// The block loop's constants.
struct reader_constants {
    __m256i c0, c1, df, e0, ed, f0, a0, low_six, low_three, low_four;
};

ICV_AVX2_STEP reader_constants make_reader_constants() {
    return {bytes_of<0xC0>(), bytes_of<0xC1>(), bytes_of<0xDF>(),     bytes_of<0xE0>(),
            bytes_of<0xED>(), bytes_of<0xF0>(), bytes_of<0xA0>(),     bytes_of<0x3F>(),
            bytes_of<0x07>(), bytes_of<0x0F>()};
}

// The unit each byte begins, read with the two bytes after it as a one-, two- or three-byte
// sequence, in 16-bit lanes: those of bytes 0..15 in `first`, of 16..31 in `second`.
struct begun_units {
    __m256i first, second;
};

ICV_AVX2_STEP begun_units units_begun(__m256i bytes, __m256i two_byte, __m256i three_byte,
                                      const reader_constants& k) {
    // The block moved on by one and by two bytes, zeros coming in past its end.
    const __m256i upper = _mm256_permute2x128_si256(bytes, bytes, 0x81);
    const __m256i next = _mm256_alignr_epi8(upper, bytes, 1);
    const __m256i after_next = _mm256_alignr_epi8(upper, bytes, 2);
    // Two bytes 110abcde 10fghijk: the low byte de|fghijk, the high abc.
    const __m256i low_of_two = _mm256_or_si256(masked(_mm256_slli_epi16(bytes, 6), k.c0),
                                               masked(next, k.low_six));
    const __m256i high_of_two = masked(_mm256_srli_epi16(bytes, 2), k.low_three);
    // Three bytes 1110abcd 10efghij 10klmnop: the low byte ij|klmnop, the high abcd|efgh.
    const __m256i low_of_three = _mm256_or_si256(masked(_mm256_slli_epi16(next, 6), k.c0),
                                                 masked(after_next, k.low_six));
    const __m256i high_of_three = _mm256_or_si256(masked(_mm256_slli_epi16(bytes, 4), k.f0),
                                                  masked(_mm256_srli_epi16(next, 2), k.low_four));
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

// The sequences of the 32 bytes at `at` from byte `skip` on (the bytes before it are read
// already), as far as they go inside the block; false, with nothing read, when the block has
// something else in them.
ICV_AVX2_STEP bool read_block(utf8_cursor& c, const unsigned char* at, unsigned skip,
                              const reader_constants& k) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const uint32_t read = ~uint32_t{0} << skip;
    // Signed, 0x80..0xBF are the bytes below -64 (0xC0), C2..DF those from -62 to -33, E0..EF
    // those from -32 to -17.
    const __m256i two_byte = _mm256_and_si256(_mm256_cmpgt_epi8(bytes, k.c1),
                                              _mm256_cmpgt_epi8(k.e0, bytes));
    const __m256i three_byte = _mm256_and_si256(_mm256_cmpgt_epi8(bytes, k.df),
                                                _mm256_cmpgt_epi8(k.f0, bytes));
    const uint32_t ascii = ~bits_of(bytes) & read;
    const uint32_t continuation = bits_of(_mm256_cmpgt_epi8(k.c0, bytes)) & read;
    const uint32_t two = bits_of(two_byte) & read;
    const uint32_t three = bits_of(three_byte) & read;
    if ((ascii | continuation | two | three) != read) return false;
    const uint32_t leads = two | three;
    if (continuation != ((leads << 1) | (three << 2))) return false;
    const uint32_t low_second = bits_of(_mm256_cmpgt_epi8(k.a0, bytes));
    const uint32_t after_e0 = (bits_of(_mm256_cmpeq_epi8(bytes, k.e0)) & read) << 1;
    const uint32_t after_ed = (bits_of(_mm256_cmpeq_epi8(bytes, k.ed)) & read) << 1;
    // Overlong forms after E0, surrogates after ED.
    if (((after_e0 & low_second) | (after_ed & ~low_second)) != 0) return false;
    // A sequence begun in the last two bytes may go on past the block.
    const unsigned end = (three >> 30) & 1 ? 30 : (leads >> 31) != 0 ? 31 : 32;
    const uint32_t starts = (ascii | leads) & _bzhi_u32(~0u, end);
    const begun_units units = units_begun(bytes, two_byte, three_byte, k);
    c.out += 2 * put_kept_lanes(units.first, starts & 0xFF, (starts >> 8) & 0xFF, c.out);
    c.out += 2 * put_kept_lanes(units.second, (starts >> 16) & 0xFF, starts >> 24, c.out);
    c.in = at + end;
    return true;
}

}  // namespace

ICV_AVX2 utf8_result read_utf8_avx2(const utf8_job& job) {
    utf8_cursor c(job);
    const reader_constants k = make_reader_constants();
    for (;;) {
        while (c.in_end - c.in >= static_cast<ptrdiff_t>(block)) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.in));
            if (_mm256_movemask_epi8(bytes) == 0) {  // ASCII only
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.out),
                                    _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(c.out + 32),
                                    _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
                c.in += block;
                c.out += 2 * block;
                continue;
            }
            if (!read_block(c, c.in, 0, k)) break;
        }
        // The last bytes, in the block that ends where the input ends.
        const auto left = static_cast<size_t>(c.in_end - c.in);
        if (left < block && left != 0 && c.in_end - job.in >= static_cast<ptrdiff_t>(block))
            read_block(c, c.in_end - block, static_cast<unsigned>(block - left), k);
        // A block the vectors left, or a sequence the input's end cuts off.
        if (!read_utf8_until(c, stretch_end(c.in, c.in_end, block)) || c.in == c.in_end) break;
    }
    return c.result(job);
}

#else
// Without SIMD the kernel never runs; its reader is the scalar steps.
utf8_result read_utf8_avx2(const utf8_job& job) { return read_utf8_scalar(job); }
#endif

}  // namespace icv::kernels

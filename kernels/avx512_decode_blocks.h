// SPDX-License-Identifier: LGPL-2.1-or-later
// The blocks of the AVX-512 kernel from ISO-2022-KR (kernels/avx512_decode.cpp, to UCS-2LE, and
// kernels/avx512_utf8_decode.cpp, to UTF-8): a 64-byte block's SO, SI and plain bytes found by
// compares, and the code points of its pairs, looked up one by one into vector registers (a
// gather of sixteen costs more on the CPUs this kernel is for). The masks give the characters
// (kernels/scalar_steps.h); the block loop is the same for both, each writing its own output.
// Included by those two files only: everything here runs on a CPU
// with the kernel's instruction sets.
#ifndef ICV_KERNELS_AVX512_DECODE_BLOCKS_H
#define ICV_KERNELS_AVX512_DECODE_BLOCKS_H

#include "kernels/avx512_target.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include "kernels/kernel.h"
#include "kernels/run_tables.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

struct block_bytes {
    __m512i bytes;
    block_classes classes;
};

ICV_AVX512_STEP block_bytes classify(const unsigned char* in) {
    const __m512i bytes = _mm512_loadu_si512(in);
    const uint64_t so = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(ISO2022KR_SO));
    const uint64_t si = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(ISO2022KR_SI));
    const uint64_t esc = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(ISO2022KR_ESC));
    // 0x01..0x7F: byte - 1 below 0x7F.
    const uint64_t ascii = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(1)),
                                                  _mm512_set1_epi8(0x7F));
    return {bytes, {so, si, ascii & ~(so | si | esc)}};
}

// The index of the lowest set bit of `x`, 64 for none: TZCNT as it stands, with a 64-bit
// result. Compilers put a dependency-breaking XOR before each TZCNT for the older CPUs whose
// TZCNT waits for its destination, none of which has AVX-512. In the lookups below, those XORs
// and the zero-extensions of a 32-bit index were one instruction in seven of the decode loop,
// whose speed is bound by how many instructions it has.
ICV_AVX512_STEP uint64_t first_bit(uint64_t x) {
    uint64_t at;
    __asm__("tzcnt %1, %0" : "=r"(at) : "r"(x) : "cc");
    return at;
}

// The code points of the first four pairs of `firsts`, in the low four words; the upper four
// are left undefined (lookups past the last pair read the two bytes after the block). Each is
// loaded from the table straight into a vector register, with the word after it, which the
// table's padding keeps inside: a move from a general register would cost an operation more.
ICV_AVX512_STEP __m128i four_pairs(const unsigned char* in, uint64_t firsts) {
    auto next = [&]() ICV_AVX512 {
        const uint64_t at = first_bit(firsts);
        firsts = _blsr_u64(firsts);
        return _mm_loadu_si32(iso2022kr_ucs2le_pair.code_point + pair_word(in + at));
    };
    const __m128i a = next(), b = next(), c = next(), d = next();
    return _mm_unpacklo_epi32(_mm_unpacklo_epi16(a, b), _mm_unpacklo_epi16(c, d));
}

// `firsts` from its (n + 1)th pair on.
ICV_AVX512_STEP uint64_t from_pair(uint64_t firsts, unsigned n) {
    return firsts & (0 - _pdep_u64(uint64_t{1} << n, firsts));
}

// The code points of the eight pairs of `firsts` from its (n + 1)th on, the second four only
// when there are more than n + 4.
ICV_AVX512_STEP __m128i eight_pairs(const unsigned char* in, uint64_t firsts,
                                           unsigned n, unsigned pairs) {
    const __m128i first_four = four_pairs(in, from_pair(firsts, n));
    if (pairs <= n + 4) return first_four;
    return _mm_unpacklo_epi64(first_four, four_pairs(in, from_pair(firsts, n + 4)));
}

// The code points of a block's pairs, in order, in registers: a vector loaded from where they
// were put one by one would wait for all of them to reach the cache. Each four are found apart
// from the others, so that the lookups do not wait for each other; the first sixteen always.
ICV_AVX512_STEP __m512i pair_code_points(const unsigned char* in, uint64_t firsts) {
    const unsigned pairs = static_cast<unsigned>(_mm_popcnt_u64(firsts));
    __m512i code_points = _mm512_castsi128_si512(
        _mm_unpacklo_epi64(four_pairs(in, firsts), four_pairs(in, from_pair(firsts, 4))));
    code_points = _mm512_inserti32x4(
        code_points,
        _mm_unpacklo_epi64(four_pairs(in, from_pair(firsts, 8)),
                           four_pairs(in, from_pair(firsts, 12))),
        1);
    if (pairs > 16) {
        code_points = _mm512_inserti32x4(code_points, eight_pairs(in, firsts, 16, pairs), 2);
        if (pairs > 24)
            code_points = _mm512_inserti32x4(code_points, eight_pairs(in, firsts, 24, pairs), 3);
    }
    return code_points;
}

// Whole blocks while they are regular and hold two characters at least, and the input and the
// room reach; plain ASCII a shorter way. The Output writes them: put_plain() a block of plain
// ASCII shifted in, plain_block_bytes, and put() a regular block's characters, returning the
// bytes written (0, with nothing written, when a pair has no character); steps() is its
// decode_scalar_until (kernels/scalar_steps.h).
template <class Output>
ICV_AVX512_STEP void decode_blocks(decode_cursor& c) {
    decode_progress progress(c);
    auto& [in, out, mode, carry, last_block, last] = progress;
    const unsigned char* const in_last = c.in_end - decode_block_reach;  // the last block's
    unsigned char* const out_last = c.out_end - decode_block_room;
    while (in <= in_last && out <= out_last) {
        const block_bytes b = classify(in);
        // This block and the plain ASCII blocks after it, in a loop of their own. (The mode,
        // which varies from block to block in prose, is asked second.)
        if (b.classes.plain == ~uint64_t{0} && (mode | carry) == 0) {
            __m512i bytes = b.bytes;
            for (;;) {
                Output::put_plain(bytes, out);
                in += decode_block;
                out += Output::plain_block_bytes;
                if (in > in_last || out > out_last) break;
                const block_bytes next = classify(in);
                if (next.classes.plain != ~uint64_t{0}) break;
                bytes = next.bytes;
            }
            last_block = in - decode_block;
            last = {~uint64_t{0}, 0, 0, true};
            continue;
        }
        const block_shape shape =
            shape_of_block(b.classes.so, b.classes.si, b.classes.plain, mode, carry);
        if (!shape.regular || (shape.characters & (shape.characters - 1)) == 0) break;
        const size_t written = Output::put(in, b.bytes, shape, out);
        if (written == 0) break;
        progress.took(shape, written);
    }
    progress.leave(c);
}

// Blocks, and the Output's steps() one character at a time where they stop (a block the vectors
// left, or the last bytes), to the end of the input or of the run. `start` is where the
// conversion began.
template <class Output>
ICV_AVX512_STEP void decode_with_blocks(decode_cursor& c, const unsigned char* start) {
    for (;;) {
        decode_blocks<Output>(c);
        if (!Output::steps(c, stretch_end(c.in, c.in_end, decode_block), start) ||
            c.in == c.in_end)
            break;
    }
}

}  // namespace
}  // namespace icv::kernels

#endif  // defined(__x86_64__) && !defined(ICV_NO_SIMD)

#endif  // ICV_KERNELS_AVX512_DECODE_BLOCKS_H

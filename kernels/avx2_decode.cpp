// SPDX-License-Identifier: LGPL-2.1-or-later
// The AVX2 kernel from ISO-2022-KR to UCS-2LE: blocks of 64 bytes, without a branch per
// character and without a gather.
//
// Compares and movemasks find a block's SO, SI and plain bytes; the mask arithmetic of
// kernels/scalar_steps.h tells from them where the characters and the pairs begin. Blocks of
// plain ASCII while shifted in are their bytes widened. Otherwise the block's bytes, widened
// to 16 bits, are put in a scratch block, the code point of each pair (looked up by ordinary
// loads, one after the other, in the direct index of kernels/run_tables.h) over the pair's
// first byte, and the scratch block read back: each character's code unit then stands where the
// character begins, and the lanes of the characters, packed by byte shuffles looked up by eight
// bits of the mask at a time (kernels/avx2_target.h), are the output. Only the loads of the
// code points wait on memory; the next block's masks do not wait for them. A block shifted out
// throughout, 32 pairs, is their code points, each loaded straight into its lane.
//
// A block with anything else in it (a byte that ends the run, repeated shifts, an ESC, a pair
// with no character), or with fewer than eight characters, goes to the scalar steps, which stop
// exactly where the run ends.
#include "kernels/avx2_target.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

// The block's output, 2 bytes per byte at most, and the 16 bytes its last store may write past.
constexpr size_t block_room = decode_block_room + 16;
// A block writes at least 16 bytes (kernels/avx2_target.h, tail_keeper): one with fewer
// characters goes to the scalar steps.
constexpr unsigned fewest_characters = 8;

// Where a block's SO, SI and plain bytes are, 32 bytes at a time.
ICV_AVX2_STEP block_classes classify(const unsigned char* in) {
    const __m256i so = _mm256_set1_epi8(ISO2022KR_SO);
    const __m256i si = _mm256_set1_epi8(ISO2022KR_SI);
    const __m256i esc = _mm256_set1_epi8(ISO2022KR_ESC);
    block_classes b{0, 0, 0};
    for (unsigned k = 0; k < decode_block; k += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k));
        const __m256i is_so = _mm256_cmpeq_epi8(bytes, so);
        const __m256i is_si = _mm256_cmpeq_epi8(bytes, si);
        // Signed: bytes of 0x80 and above are negative, so "above zero" takes them out.
        const __m256i plain = _mm256_andnot_si256(
            _mm256_or_si256(_mm256_or_si256(is_so, is_si), _mm256_cmpeq_epi8(bytes, esc)),
            _mm256_cmpgt_epi8(bytes, _mm256_setzero_si256()));
        b.so |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(is_so))} << k;
        b.si |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(is_si))} << k;
        b.plain |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(plain))} << k;
    }
    return b;
}

// A block's bytes widened to 16-bit code units, with room for the lookups past the last pair
// (at the byte after the block).
struct scratch_block {
    alignas(32) uint16_t units[decode_block + 16];
};

// The code points of the pairs at `firsts` of the block at `in`, each over its first byte's
// unit; eight at a time, the lookups past the last pair at the byte after the block.
ICV_AVX2_STEP void put_pairs(const unsigned char* in, uint64_t firsts, scratch_block& scratch) {
    do {
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            const auto at = static_cast<unsigned>(_tzcnt_u64(firsts));
            firsts = _blsr_u64(firsts);
            scratch.units[at] = iso2022kr_ucs2le_pair.code_point[pair_word(in + at)];
        }
    } while (firsts != 0);
}

// The block's bytes, widened, into the scratch block.
ICV_AVX2_STEP void put_widened(const unsigned char* in, scratch_block& scratch) {
    for (unsigned k = 0; k < decode_block; k += 16)
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(scratch.units + k),
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k))));
}

// Writes the code units of a regular block's characters; the bytes written, 0 when a pair
// has no character (nothing is written then).
template <unit_order Order>
ICV_AVX2_STEP size_t put_characters(const unsigned char* in, const block_shape& shape,
                                    scratch_block& scratch, tail_keeper& tail,
                                    unsigned char* out) {
    put_widened(in, scratch);
    put_pairs(in, shape.firsts, scratch);
    __m256i units[decode_block / 16];
    __m256i missing = _mm256_setzero_si256();
    for (unsigned k = 0; k < decode_block / 16; ++k) {
        units[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(scratch.units + 16 * k));
        // Every byte of a regular block is non-zero, and so is every pair's code point but
        // that of a pair with no character.
        missing = _mm256_or_si256(missing, _mm256_cmpeq_epi16(units[k], _mm256_setzero_si256()));
    }
    if (!_mm256_testz_si256(missing, missing)) return 0;
    const size_t written = 2 * static_cast<size_t>(_mm_popcnt_u64(shape.characters));
    tail.before_block(out, written);
    uint64_t characters = shape.characters;
    for (unsigned k = 0; k < decode_block / 16; ++k) {
        const auto keep_low = static_cast<unsigned>(characters & 0xFF);
        const auto keep_high = static_cast<unsigned>((characters >> 8) & 0xFF);
        out += 2 * put_kept_lanes(in_order<Order>(units[k]), keep_low, keep_high, out);
        characters >>= 16;
    }
    return written;
}

// The 32 pairs from `in` (a block of pairs only), written; false, with nothing written, when
// one of them has no character.
template <unit_order Order>
ICV_AVX2_STEP bool put_pairs_only(const unsigned char* in, unsigned char* out) {
    const uint16_t* const table = iso2022kr_ucs2le_pair.code_point;
    // Pairs are looked up by their first byte as the low one, in either order of the output.
    const __m256i code_points[2] = {sixteen_entries<unit_order::little>(table, in),
                                    sixteen_entries<unit_order::little>(table, in + 32)};
    const __m256i missing =
        _mm256_or_si256(_mm256_cmpeq_epi16(code_points[0], _mm256_setzero_si256()),
                        _mm256_cmpeq_epi16(code_points[1], _mm256_setzero_si256()));
    if (!_mm256_testz_si256(missing, missing)) return false;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), in_order<Order>(code_points[0]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), in_order<Order>(code_points[1]));
    return true;
}

// Plain ASCII while shifted in, as long as the blocks are: the bytes widened. The first block is
// known to be one.
template <unit_order Order>
ICV_AVX2_STEP void put_ascii_blocks(decode_progress& p, const unsigned char* in_last,
                                    const unsigned char* out_last) {
    for (;;) {
        for (unsigned k = 0; k < decode_block; k += 16)
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(p.out + 2 * k),
                in_order<Order>(_mm256_cvtepu8_epi16(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.in + k)))));
        p.in += decode_block;
        p.out += 2 * decode_block;
        if (p.in > in_last || p.out > out_last) break;
        const block_classes next = classify(p.in);
        if (next.plain != ~uint64_t{0}) break;
    }
    p.last_block = p.in - decode_block;
    p.last = {~uint64_t{0}, 0, 0, true};
}

// Whole blocks while they are regular and hold enough characters, and the input and the room
// reach; plain ASCII a shorter way.
template <unit_order Order>
ICV_AVX2_STEP void decode_blocks(decode_cursor& c) {
    decode_progress progress(c);
    tail_keeper tail;
    scratch_block scratch;
    const unsigned char* const in_last = c.in_end - decode_block_reach;  // the last block's
    unsigned char* const out_last = c.out_end - block_room;
    while (progress.in <= in_last && progress.out <= out_last) {
        const block_classes b = classify(progress.in);
        if (b.plain == ~uint64_t{0} && (progress.mode | progress.carry) == 0) {
            put_ascii_blocks<Order>(progress, in_last, out_last);
            tail.exact_block();
            continue;
        }
        const block_shape shape =
            shape_of_block(b.so, b.si, b.plain, progress.mode, progress.carry);
        if ((b.so | b.si) == 0 && progress.mode == 1) {
            // Shifted out throughout: 32 pairs, from the first byte or, when it ends a pair of the
            // block before, from the second.
            if (!put_pairs_only<Order>(progress.in + progress.carry, progress.out)) break;
            tail.exact_block();
            progress.took(shape, decode_block);  // 32 code units
            continue;
        }
        if (!shape.regular || _mm_popcnt_u64(shape.characters) < fewest_characters) break;
        const size_t written =
            put_characters<Order>(progress.in, shape, scratch, tail, progress.out);
        if (written == 0) break;
        progress.took(shape, written);
    }
    tail.restore(progress.out);
    progress.leave(c);
}

template <unit_order Order>
ICV_AVX2 decode_result decode_in(const decode_job& job) {
    if (job.len < decode_block_reach || job.room < block_room) return decode_scalar(job);
    decode_cursor c(job);
    for (;;) {
        decode_blocks<Order>(c);
        // A block the vectors left, or the last bytes.
        if (!decode_scalar_until<Order>(c, stretch_end(c.in, c.in_end, decode_block), job.in) ||
            c.in == c.in_end)
            break;
    }
    return c.result(job);
}

}  // namespace

decode_result avx2_decode(const decode_job& job) {
    return job.order == unit_order::big ? decode_in<unit_order::big>(job)
                                        : decode_in<unit_order::little>(job);
}

}  // namespace icv::kernels

#endif  // defined(__x86_64__) && !defined(ICV_NO_SIMD)

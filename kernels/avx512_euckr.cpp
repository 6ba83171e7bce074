// SPDX-License-Identifier: LGPL-2.1-or-later
// The AVX-512 kernel between EUC-KR (or CP949) and ISO-2022-KR: blocks of 64 bytes at once, in
// both directions, without a branch per character.
//
// From EUC-KR: the masks of a block's ASCII and high bytes (0xA1..0xFE) tell where the codes
// begin and where the kind of character changes (kernels/euckr_steps.h). Each byte becomes a
// lane [shift byte, the byte with its high bit cleared], the shift byte there only where the
// kind changes; the lanes' non-zero bytes, compressed, are the output. Back: the masks of a
// block's SO, SI and plain bytes tell where the characters and pairs are
// (kernels/scalar_steps.h); the characters' bytes, the pairs' with their high bits set,
// compressed, are the output. Either way a code that straddles the block's end is written by
// the block it begins in.
//
// A code is taken when its row holds a character in every cell (looked up in a byte permute
// over the 128 first bytes), or, one by one, when the bitmap of kernels/euckr_tables.h has it.
// A block with anything else in it goes to the scalar steps, which stop exactly where the run
// ends.
#include "kernels/avx512_target.h"
#include "kernels/euckr_kernels.h"
#include "kernels/euckr_steps.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

constexpr size_t block = 64;
// A block reads the byte after it: a code may begin at its last byte.
constexpr size_t block_reach = block + 1;
// From EUC-KR, a block writes a byte and at most one shift byte for each of its bytes, and the
// trail of a code that straddles its end.
constexpr size_t from_euckr_room = 2 * block + 1;
constexpr size_t to_euckr_room = block + 1;
constexpr size_t lead_in_bytes = 16;  // as the other directions' lead-ins

// Which of the block's bytes `v` lie in [first, first + count).
ICV_AVX512_STEP uint64_t bytes_within(__m512i v, uint8_t first, uint8_t count) {
    return _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(first))),
                                  _mm512_set1_epi8(static_cast<char>(count)));
}

// Which of the block's bytes `v` begin a row whose every cell is taken, read by their low seven
// bits.
ICV_AVX512_STEP uint64_t in_full_rows(__m512i v) {
    const __m512i rows = _mm512_permutex2var_epi8(
        _mm512_loadu_si512(ksx1001_plain.full_rows), v,
        _mm512_loadu_si512(ksx1001_plain.full_rows + 64));
    return _mm512_test_epi8_mask(rows, rows);
}

// The codes that begin at `leads` of the block at `in` (its bytes `v`) are all taken.
ICV_AVX512_STEP bool codes_taken(const unsigned char* in, __m512i v, uint64_t leads) {
    const uint64_t full = in_full_rows(v) & leads;
    return full == leads || rest_of_codes_plain(in, leads, full);
}

// Lane 2k of the first vector is byte k of the shift bytes, 2k + 1 byte k of the data (64 + k);
// the second vector the same from byte 32 on.
struct interleave_indexes {
    uint8_t index[2][64];
};

constexpr interleave_indexes make_interleave_indexes() {
    interleave_indexes t{};
    for (unsigned v = 0; v < 2; ++v)
        for (unsigned k = 0; k < 32; ++k) {
            t.index[v][2 * k] = static_cast<uint8_t>(32 * v + k);
            t.index[v][2 * k + 1] = static_cast<uint8_t>(64 + 32 * v + k);
        }
    return t;
}

inline constexpr interleave_indexes interleaved = make_interleave_indexes();

// Writes the non-zero bytes of `lanes`, compressed, with a store whose mask is taken from those
// bytes themselves (as the encoder's put_lanes).
ICV_AVX512_STEP void put_non_zero(__m512i lanes, unsigned char* out) {
    const __m512i packed = _mm512_maskz_compress_epi8(_mm512_test_epi8_mask(lanes, lanes), lanes);
    _mm512_mask_storeu_epi8(out, _mm512_test_epi8_mask(packed, packed), packed);
}

// Writes the last byte of `v` at `at` when `when` is 1, without a branch (half the blocks end in
// a code that straddles their end, at random) and without writing another byte.
ICV_AVX512_STEP void put_last_byte_if(__m512i v, unsigned when, unsigned char* at) {
    const __m512i last = _mm512_permutexvar_epi8(_mm512_set1_epi8(63), v);
    _mm_mask_storeu_epi8(at, static_cast<__mmask16>(when), _mm512_castsi512_si128(last));
}

// The index of the highest set bit of `x`, which has one.
ICV_AVX512_STEP unsigned highest_bit(uint64_t x) { return 63 - static_cast<unsigned>(_lzcnt_u64(x)); }

// Blocks from EUC-KR while they take no decision, and the input and the room reach.
ICV_AVX512_STEP void from_euckr_blocks(euckr_encode_cursor& c) {
    const unsigned char* in = c.in;
    unsigned char* out = c.out;
    unsigned shift = c.shift;
    unsigned shift_before_last = c.shift_before_last;
    unsigned carry = 0;  // the block's first byte is the trail of a code the block before wrote
    const __m512i low_seven = _mm512_set1_epi8(0x7F);
    const __m512i shift_in = _mm512_set1_epi8(ISO2022KR_SI);
    const __m512i shift_out = _mm512_set1_epi8(ISO2022KR_SO);
    while (c.in_end - in >= static_cast<ptrdiff_t>(block_reach) &&
           c.out_end - out >= static_cast<ptrdiff_t>(from_euckr_room)) {
        const __m512i v = _mm512_loadu_si512(in);
        const uint64_t ascii = bytes_within(v, 0x01, 0x7F);
        if (ascii == ~uint64_t{0} && (shift | carry) == 0) {
            _mm512_storeu_si512(out, v);  // ASCII only, shifted in: the bytes themselves
            in += block;
            out += block;
            shift_before_last = 0;
            continue;
        }
        const uint64_t high = bytes_within(v, 0xA1, 0xFE - 0xA1 + 1);
        // The block moved on by one: its last byte is the one after the block.
        const __m512i after = _mm512_loadu_si512(in + 1);
        const bool high_after = bytes_within(after, 0xA1, 0xFE - 0xA1 + 1) >> 63;
        const euckr_block_shape shape = shape_of_euckr_block(ascii, high, high_after, carry, shift);
        if (!shape.regular || (shape.leads != 0 && c.designated == 0) ||
            !codes_taken(in, v, shape.leads))
            break;
        // The data bytes, but for a trail the block before wrote, and the shift bytes.
        const __m512i own = _mm512_maskz_mov_epi8(~uint64_t{carry}, _mm512_and_si512(v, low_seven));
        const __m512i shifts =
            _mm512_maskz_mov_epi8(shape.changes, _mm512_mask_blend_epi8(high, shift_in, shift_out));
        // Ahead of the stores: a masked store whose line is not in the cache waits for it.
        _mm_prefetch(reinterpret_cast<const char*>(out + 512), _MM_HINT_T0);
        const size_t first_half =
            32 - carry + static_cast<size_t>(_mm_popcnt_u32(static_cast<uint32_t>(shape.changes)));
        put_non_zero(_mm512_permutex2var_epi8(shifts, _mm512_loadu_si512(interleaved.index[0]), own),
                     out);
        put_non_zero(_mm512_permutex2var_epi8(shifts, _mm512_loadu_si512(interleaved.index[1]), own),
                     out + first_half);
        const size_t written = block - carry + bits_in(shape.changes);
        // The trail of a code begun at the block's last byte.
        carry = static_cast<unsigned>(shape.leads >> 63);
        put_last_byte_if(_mm512_and_si512(after, low_seven), carry, out + written);
        // The shift state before the last character is the kind of the byte before it.
        const unsigned last = highest_bit(ascii | shape.leads);
        shift_before_last = static_cast<unsigned>((((high << 1) | shift) >> last) & 1);
        shift = static_cast<unsigned>(high >> 63);
        in += block;
        out += written + carry;
    }
    c.in = in + carry;
    c.out = out;
    c.shift = shift;
    c.shift_before_last = shift_before_last;
}

// Blocks from ISO-2022-KR while they are regular and hold two characters at least, and the
// input and the room reach; plain ASCII a shorter way.
ICV_AVX512_STEP void to_euckr_blocks(decode_cursor& c) {
    decode_progress progress(c);
    auto& [in, out, mode, carry, last_block, last] = progress;
    const __m512i cell_span = _mm512_set1_epi8(0x7E - 0x21 + 1);
    const __m512i first_cell = _mm512_set1_epi8(0x21);
    while (c.in_end - in >= static_cast<ptrdiff_t>(decode_block_reach) &&
           c.out_end - out >= static_cast<ptrdiff_t>(to_euckr_room)) {
        const __m512i v = _mm512_loadu_si512(in);
        const uint64_t so = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(ISO2022KR_SO));
        const uint64_t si = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(ISO2022KR_SI));
        const uint64_t esc = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(ISO2022KR_ESC));
        const uint64_t plain = bytes_within(v, 0x01, 0x7F) & ~(so | si | esc);
        if (plain == ~uint64_t{0} && (mode | carry) == 0) {
            _mm512_storeu_si512(out, v);  // plain ASCII, shifted in: the bytes themselves
            in += decode_block;
            out += decode_block;
            last_block = in - decode_block;
            last = {~uint64_t{0}, 0, 0, true};
            continue;
        }
        const block_shape shape = shape_of_block(so, si, plain, mode, carry);
        if (!shape.regular || (shape.characters & (shape.characters - 1)) == 0) break;
        // Both bytes of each pair are 0x21..0x7E, its row is taken whole or the pair is.
        const __m512i after = _mm512_loadu_si512(in + 1);
        const uint64_t cells =
            _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, first_cell), cell_span) &
            _mm512_cmplt_epu8_mask(_mm512_sub_epi8(after, first_cell), cell_span);
        if ((shape.firsts & ~cells) != 0 || !codes_taken(in, v, shape.firsts)) break;
        const uint64_t seconds = shape.firsts << 1;
        const __m512i bytes = _mm512_mask_mov_epi8(
            v, shape.firsts | seconds,
            _mm512_or_si512(v, _mm512_set1_epi8(static_cast<char>(0x80))));
        const uint64_t written_bytes = shape.characters | seconds;
        const __m512i packed = _mm512_maskz_compress_epi8(written_bytes, bytes);
        // Ahead of the stores: a masked store whose line is not in the cache waits for it.
        _mm_prefetch(reinterpret_cast<const char*>(out + 512), _MM_HINT_T0);
        _mm512_mask_storeu_epi8(out, _mm512_test_epi8_mask(packed, packed), packed);
        // The second byte of a pair begun at the block's last byte.
        const size_t written = bits_in(written_bytes);
        const auto straddles = static_cast<unsigned>(shape.firsts >> 63);
        put_last_byte_if(_mm512_or_si512(after, _mm512_set1_epi8(static_cast<char>(0x80))),
                         straddles, out + written);
        progress.took(shape, written + straddles);
    }
    progress.leave(c);
}

}  // namespace

ICV_AVX512 encode_result from_euckr_avx512(const euckr_encode_job& job) {
    if (job.len < block_reach || job.room < from_euckr_room) return from_euckr_scalar(job);
    euckr_encode_cursor c(job);
    // A lead-in one by one: a run that ends early is over before the vector state is set up.
    if (!from_euckr_until(c, c.in + lead_in_bytes)) return c.result(job);
    for (;;) {
        from_euckr_blocks(c);
        // A block the vectors left, or the last bytes.
        if (!from_euckr_until(c, stretch_end(c.in, c.in_end, block)) || c.in == c.in_end) break;
    }
    return c.result(job);
}

ICV_AVX512 decode_result to_euckr_avx512(const decode_job& job) {
    if (job.len < decode_block_reach || job.room < to_euckr_room) return to_euckr_scalar(job);
    decode_cursor c(job);
    if (!to_euckr_until(c, c.in + lead_in_bytes, job.in)) return c.result(job);
    for (;;) {
        to_euckr_blocks(c);
        // A block the vectors left, or the last bytes.
        if (!to_euckr_until(c, stretch_end(c.in, c.in_end, decode_block), job.in) ||
            c.in == c.in_end)
            break;
    }
    return c.result(job);
}

}  // namespace icv::kernels

#else
namespace icv::kernels {

// Without SIMD the kernel is scalar; so are its directions.
encode_result from_euckr_avx512(const euckr_encode_job& job) { return from_euckr_scalar(job); }
decode_result to_euckr_avx512(const decode_job& job) { return to_euckr_scalar(job); }

}  // namespace icv::kernels
#endif  // defined(__x86_64__) && !defined(ICV_NO_SIMD)

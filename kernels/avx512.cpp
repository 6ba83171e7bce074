// The AVX-512 kernel (with VBMI and VBMI2): blocks of 32 code units or 64 bytes at once, in
// both directions, without a branch per character.
//
// UCS-2LE to ISO-2022-KR: the run codes of a block are gathered from the direct index; each
// unit becomes a 4-byte lane [shift byte, first byte, second byte, 0] in which the shift byte is
// there only where the kind of character changes and the second byte only for a double-byte
// character; the lanes' non-zero bytes, compressed, are the output.
//
// ISO-2022-KR to UCS-2LE: the masks of a block's SO, SI and plain bytes give the characters
// (kernels/scalar_steps.h); their own bytes, compressed and widened, with the pairs' code points
// expanded into their places, are the output. The pairs are looked up one by one: a gather of
// sixteen costs more on the CPUs this kernel is for.
//
// A block with anything else in it (a unit or byte that ends the run, repeated shifts, an ESC)
// goes to the scalar steps, which stop exactly where the run ends.
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include <immintrin.h>
#endif

// gcc 12 takes the deliberately undefined start values inside its AVX-512 intrinsics for
// uninitialised variables.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace icv::kernels {

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
namespace {

#define ICV_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt,lzcnt")))

// --- UCS-2LE to ISO-2022-KR --------------------------------------------------------------

constexpr size_t encode_block_units = 32;
constexpr size_t encode_block_room = 3 * encode_block_units;
constexpr size_t lead_in_units = 8;

// Writes sixteen units' run codes (one per 32-bit lane, none 0 or RUN_UNMAPPABLE) with their
// shifts; returns the bytes written.
ICV_AVX512 inline size_t emit_codes(__m512i codes, unsigned& shift, unsigned& shift_before_last,
                                    unsigned char* out) {
    const __mmask16 double_byte = _mm512_test_epi32_mask(codes, _mm512_set1_epi32(0xFF));
    const __mmask16 before = static_cast<__mmask16>((double_byte << 1) | shift);
    const __mmask16 changes = double_byte ^ before;
    const __m512i shift_byte = _mm512_maskz_mov_epi32(
        changes, _mm512_mask_blend_epi32(double_byte, _mm512_set1_epi32(ISO2022KR_SI),
                                         _mm512_set1_epi32(ISO2022KR_SO)));
    // Per lane: byte 1 the code's high byte, byte 2 its low byte (0 for ASCII).
    const __m512i order = _mm512_set4_epi32(static_cast<int>(0x800C0D80), 0x80080980,
                                            0x80040580, static_cast<int>(0x80000180));
    const __m512i lanes = _mm512_or_si512(shift_byte, _mm512_shuffle_epi8(codes, order));
    const __mmask64 keep = _mm512_test_epi8_mask(lanes, lanes);
    const size_t written = static_cast<size_t>(_mm_popcnt_u64(keep));
    _mm512_mask_storeu_epi8(out, _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(written)),
                            _mm512_maskz_compress_epi8(keep, lanes));
    shift_before_last = (before >> 15) & 1;
    shift = (double_byte >> 15) & 1;
    return written;
}

// The run codes of sixteen units, zero-extended in 32-bit lanes.
ICV_AVX512 inline __m512i gather_codes(__m256i units) {
    const __m512i gathered =
        _mm512_i32gather_epi32(_mm512_cvtepu16_epi32(units), ucs2le_iso2022kr_run_code.code, 2);
    return _mm512_and_si512(gathered, _mm512_set1_epi32(0xFFFF));
}

// Whole blocks while they take no decision and the room holds their longest output. The
// cursor's fields are worked on in locals, which stay in registers.
ICV_AVX512 inline void encode_blocks(encode_cursor& c) {
    const __m512i one16 = _mm512_set1_epi16(1);
    const __m512i ascii_span = _mm512_set1_epi16(0x7F);
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i first_special = _mm512_set1_epi32(RUN_UNMAPPABLE - 1);  // after "- 1"
    const __m512i unmappable = _mm512_set1_epi32(RUN_UNMAPPABLE);
    const __m512i question_mark = _mm512_set1_epi32(RUN_QUESTION_MARK);
    const __m512i second_byte = _mm512_set1_epi32(0xFF);
    const unsigned char* in = c.in;
    unsigned char* out = c.out;
    unsigned shift = c.shift;
    unsigned shift_before_last = c.shift_before_last;
    size_t replaced = c.replaced;
    while (static_cast<size_t>(c.in_end - in) >= 2 * encode_block_units &&
           static_cast<size_t>(c.out_end - out) >= encode_block_room) {
        const __m512i units = _mm512_loadu_si512(in);
        // 0x01..0x7F: units - 1 below 0x7F (NUL wraps around).
        const __mmask32 ascii = _mm512_cmplt_epu16_mask(_mm512_sub_epi16(units, one16), ascii_span);
        if (ascii == 0xFFFFFFFF && shift == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvtepi16_epi8(units));
            in += 2 * encode_block_units;
            out += encode_block_units;
            shift_before_last = 0;
            continue;
        }
        const size_t replaced_before = replaced;
        __m512i low = gather_codes(_mm512_castsi512_si256(units));
        __m512i high = gather_codes(_mm512_extracti64x4_epi64(units, 1));
        // 0 (the unit ends the run) or RUN_UNMAPPABLE: code - 1 at or above RUN_UNMAPPABLE - 1.
        const __mmask16 low_special =
            _mm512_cmpge_epu32_mask(_mm512_sub_epi32(low, one), first_special);
        const __mmask16 high_special =
            _mm512_cmpge_epu32_mask(_mm512_sub_epi32(high, one), first_special);
        if ((low_special | high_special) != 0) {
            const __mmask16 low_unmappable = _mm512_cmpeq_epi32_mask(low, unmappable);
            const __mmask16 high_unmappable = _mm512_cmpeq_epi32_mask(high, unmappable);
            if (!c.question_marks || low_unmappable != low_special ||
                high_unmappable != high_special)
                break;
            low = _mm512_mask_mov_epi32(low, low_unmappable, question_mark);
            high = _mm512_mask_mov_epi32(high, high_unmappable, question_mark);
            replaced += static_cast<size_t>(_mm_popcnt_u32(low_unmappable) +
                                            _mm_popcnt_u32(high_unmappable));
        }
        if (!c.designated && (_mm512_test_epi32_mask(low, second_byte) |
                              _mm512_test_epi32_mask(high, second_byte)) != 0) {
            replaced = replaced_before;  // the scalar steps take the block and count again
            break;
        }
        out += emit_codes(low, shift, shift_before_last, out);
        out += emit_codes(high, shift, shift_before_last, out);
        in += 2 * encode_block_units;
    }
    c.in = in;
    c.out = out;
    c.shift = shift;
    c.shift_before_last = shift_before_last;
    c.replaced = replaced;
}

ICV_AVX512 encode_result encode(const encode_job& job) {
    // Too short for one block: no vector state to set up.
    if (job.units < encode_block_units || job.room < encode_block_room)
        return scalar_kernel.encode(job);
    encode_cursor c(job);
    // A lead-in one by one: a run that ends early (text with many characters the loop decides
    // on) is over before the vector state is set up.
    if (!encode_scalar_until(c, c.in + 2 * lead_in_units)) return c.result(job);
    for (;;) {
        encode_blocks(c);
        // A block the vectors left, or the last units.
        const unsigned char* const stop =
            static_cast<size_t>(c.in_end - c.in) > 2 * encode_block_units
                ? c.in + 2 * encode_block_units
                : c.in_end;
        if (!encode_scalar_until(c, stop) || c.in == c.in_end) break;
    }
    return c.result(job);
}

// --- ISO-2022-KR to UCS-2LE --------------------------------------------------------------

// The same with PCLMULQDQ, for the prefix XOR.
#define ICV_AVX512_DECODE                                                              \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt," \
                          "lzcnt,pclmul")))

constexpr size_t lead_in_bytes = 16;  // as in the other direction

// Bit i: the XOR of bits 0..i, as a carry-less multiplication by all ones.
ICV_AVX512_DECODE inline uint64_t multiplied_prefix_xor(uint64_t x) {
    return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_clmulepi64_si128(
        _mm_cvtsi64_si128(static_cast<long long>(x)), _mm_set1_epi8(-1), 0)));
}

struct block_bytes {
    __m512i bytes;
    block_classes classes;
};

ICV_AVX512_DECODE inline block_bytes classify(const unsigned char* in) {
    const __m512i bytes = _mm512_loadu_si512(in);
    const uint64_t so = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(ISO2022KR_SO));
    const uint64_t si = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(ISO2022KR_SI));
    const uint64_t esc = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(ISO2022KR_ESC));
    // 0x01..0x7F: byte - 1 below 0x7F.
    const uint64_t ascii = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(1)),
                                                  _mm512_set1_epi8(0x7F));
    return {bytes, {so, si, ascii & ~(so | si | esc)}};
}

// The code points of the first four pairs of `firsts`, in the low four words (lookups past the
// last pair read the two bytes after the block).
ICV_AVX512_DECODE inline __m128i four_pairs(const unsigned char* in, uint64_t firsts) {
    auto next = [&]() ICV_AVX512_DECODE {
        const unsigned at = static_cast<unsigned>(_tzcnt_u64(firsts));
        firsts = _blsr_u64(firsts);
        return static_cast<short>(iso2022kr_ucs2le_pair.code_point[pair_word(in + at)]);
    };
    const short a = next(), b = next(), c = next(), d = next();
    return _mm_setr_epi16(a, b, c, d, 0, 0, 0, 0);
}

// `firsts` from its (n + 1)th pair on.
ICV_AVX512_DECODE inline uint64_t from_pair(uint64_t firsts, unsigned n) {
    return firsts & (0 - _pdep_u64(uint64_t{1} << n, firsts));
}

// The code points of the eight pairs of `firsts` from its (n + 1)th on, the second four only
// when there are more than n + 4.
ICV_AVX512_DECODE inline __m128i eight_pairs(const unsigned char* in, uint64_t firsts,
                                             unsigned n, unsigned pairs) {
    const __m128i first_four = four_pairs(in, from_pair(firsts, n));
    if (pairs <= n + 4) return first_four;
    return _mm_unpacklo_epi64(first_four, four_pairs(in, from_pair(firsts, n + 4)));
}

// The code points of a block's pairs, in order, in registers: a vector loaded from where they
// were put one by one would wait for all of them to reach the cache. Each four are found apart
// from the others, so that the lookups do not wait for each other; the first sixteen always.
ICV_AVX512_DECODE inline __m512i pair_code_points(const unsigned char* in, uint64_t firsts) {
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

// The code units of a regular block's characters: their own bytes compressed into order and
// widened, and the pairs' code points expanded into the pairs' places. The bytes written; 0
// when a pair has no character (nothing is written then).
ICV_AVX512_DECODE inline size_t put_characters(const unsigned char* in, __m512i bytes,
                                        const block_shape& shape, unsigned char* out) {
    const __m512i code_points = pair_code_points(in, shape.firsts);
    const __m512i own = _mm512_maskz_compress_epi8(shape.characters, bytes);
    // Which of the characters, in order, are pairs.
    const uint64_t pair_slots = _pext_u64(shape.firsts, shape.characters);
    const auto pairs_low = static_cast<__mmask32>(pair_slots);
    const auto pairs_high = static_cast<__mmask32>(pair_slots >> 32);
    // The pairs of the upper 32 characters follow those of the lower ones.
    const __m512i after_low = _mm512_add_epi16(
        _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                         13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
        _mm512_set1_epi16(static_cast<short>(_mm_popcnt_u32(pairs_low))));
    const __m512i low = _mm512_mask_expand_epi16(
        _mm512_cvtepu8_epi16(_mm512_castsi512_si256(own)), pairs_low, code_points);
    const __m512i high = _mm512_mask_expand_epi16(
        _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(own, 1)), pairs_high,
        _mm512_permutexvar_epi16(after_low, code_points));
    if ((_mm512_mask_testn_epi16_mask(pairs_low, low, low) |
         _mm512_mask_testn_epi16_mask(pairs_high, high, high)) != 0)
        return 0;
    const unsigned count = static_cast<unsigned>(_mm_popcnt_u64(shape.characters));
    const uint64_t written = _bzhi_u64(~uint64_t{0}, count);
    _mm512_mask_storeu_epi16(out, static_cast<__mmask32>(written), low);
    _mm512_mask_storeu_epi16(out + 64, static_cast<__mmask32>(written >> 32), high);
    return 2 * count;
}

// Whole blocks while they are regular and hold two characters at least, and the input and the
// room reach; plain ASCII a shorter way.
ICV_AVX512_DECODE inline void decode_blocks(decode_cursor& c) {
    const unsigned char* in = c.in;
    const unsigned char* const in_last = c.in_end - decode_block_reach;  // the last block's
    unsigned char* out = c.out;
    unsigned char* const out_last = c.out_end - decode_block_room;
    unsigned mode = c.mode;
    unsigned carry = 0;
    const unsigned char* last_block = nullptr;
    block_shape last{};
    while (in <= in_last && out <= out_last) {
        const block_bytes b = classify(in);
        // This block and the plain ASCII blocks after it, in a loop of their own. (The mode,
        // which varies from block to block in prose, is asked second.)
        if (b.classes.plain == ~uint64_t{0} && (mode | carry) == 0) {
            __m512i bytes = b.bytes;
            for (;;) {
                _mm512_storeu_si512(out, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes)));
                _mm512_storeu_si512(out + 64,
                                    _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1)));
                in += decode_block;
                out += 2 * decode_block;
                if (in > in_last || out > out_last) break;
                const block_bytes next = classify(in);
                if (next.classes.plain != ~uint64_t{0}) break;
                bytes = next.bytes;
            }
            last_block = in - decode_block;
            last = {~uint64_t{0}, 0, 0, true};
            continue;
        }
        const uint64_t shifts = b.classes.so | b.classes.si;
        const uint64_t shift_parity = multiplied_prefix_xor(shifts);
        const block_shape shape = shape_of_block(
            b.classes.so, b.classes.si, b.classes.plain,
            {shift_parity, multiplied_prefix_xor(~shifts & shift_parity)}, mode, carry);
        if (!shape.regular || (shape.characters & (shape.characters - 1)) == 0) break;
        const size_t written = put_characters(in, b.bytes, shape, out);
        if (written == 0) break;
        out += written;
        last_block = in;
        last = shape;
        mode = static_cast<unsigned>(shape.shifted_out >> 63);
        carry = static_cast<unsigned>(shape.firsts >> 63);
        in += decode_block;
    }
    leave_blocks(c, in, mode, carry, last_block, last, out);
}

ICV_AVX512_DECODE decode_result decode(const decode_job& job) {
    if (job.len < decode_block_reach || job.room < decode_block_room)
        return scalar_kernel.decode(job);
    decode_cursor c(job);
    if (!decode_scalar_until(c, c.in + lead_in_bytes, job.in)) return c.result(job);
    for (;;) {
        decode_blocks(c);
        // A block the vectors left, or the last bytes.
        if (!decode_scalar_until(c, stretch_end(c.in, c.in_end, decode_block), job.in) ||
            c.in == c.in_end)
            break;
    }
    return c.result(job);
}

}  // namespace

const kernel avx512_kernel = {"avx512", encode, decode};
#else
const kernel avx512_kernel = {"avx512", encode_scalar, decode_scalar};
#endif

}  // namespace icv::kernels

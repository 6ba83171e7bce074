// The AVX-512 kernel (with VBMI and VBMI2): blocks of 32 code units or 64 bytes at once, in
// both directions, without a branch per character.
//
// UCS-2LE to ISO-2022-KR: the run codes of a block are gathered from the direct index; each
// unit becomes a 4-byte lane [shift byte, first byte, second byte, 0] in which the shift byte is
// there only where the kind of character changes and the second byte only for a double-byte
// character; the lanes' non-zero bytes, compressed, are the output.
//
// ISO-2022-KR to UCS-2LE: the shift bytes of a block give the mode of every byte (a prefix XOR,
// where SO and SI alternate as every writer writes them), the parity within each shifted-out
// stretch pairs its bytes, the pairs' code points are gathered, and the code units of the
// characters, compressed, are the output.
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

constexpr size_t decode_block = 64;
constexpr size_t lead_in_bytes = 16;  // as in the other direction
// Characters start in the first 63 bytes; the last is seen only as the second of a pair.
constexpr uint64_t starts = ~uint64_t{0} >> 1;

ICV_AVX512 inline uint64_t prefix_xor(uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// The code units of the characters that begin at 32 positions, in order: a plain byte stands
// for itself, and the first byte of a pair for the pair's code point, 0 when it has none. The
// pairs are looked up together: at most 16 begin in 32 positions, so one gather takes them all.
ICV_AVX512 inline __m512i character_units(__m256i bytes, __m256i next, __mmask32 characters,
                                          __mmask32 pair_firsts) {
    const __m512i own = _mm512_cvtepu8_epi16(bytes);
    const __m512i pair = _mm512_or_si512(_mm512_slli_epi16(own, 8), _mm512_cvtepu8_epi16(next));
    const __m512i dense_pairs = _mm512_maskz_compress_epi16(pair_firsts, pair);
    const __m256i cps = _mm512_cvtepi32_epi16(_mm512_i32gather_epi32(
        _mm512_cvtepu16_epi32(_mm512_castsi512_si256(dense_pairs)),
        iso2022kr_ucs2le_pair.code_point, 2));
    // Which of the characters, in order, are pairs.
    const auto pair_slots = static_cast<__mmask32>(_pext_u32(pair_firsts, characters));
    return _mm512_mask_expand_epi16(_mm512_maskz_compress_epi16(characters, own), pair_slots,
                                    _mm512_castsi256_si512(cps));
}

// Whole blocks while their bytes are all of the common kinds and the room holds their longest
// output. The cursor's fields are worked on in locals, which stay in registers. `start` is
// where the whole conversion began.
ICV_AVX512 inline void decode_blocks(decode_cursor& c, const unsigned char* start) {
    const __m512i so = _mm512_set1_epi8(ISO2022KR_SO);
    const __m512i si = _mm512_set1_epi8(ISO2022KR_SI);
    const __m512i esc = _mm512_set1_epi8(ISO2022KR_ESC);
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i plain_span = _mm512_set1_epi8(0x7F);   // 0x01..0x7F: byte - 1 below it
    const __m512i pair_low = _mm512_set1_epi8(0x21);
    const __m512i pair_span = _mm512_set1_epi8(0x7E - 0x21 + 1);
    // Byte i + 1 at position i.
    const __m512i next_index = _mm512_add_epi8(
        _mm512_set_epi64(0x3F3E3D3C3B3A3938, 0x3736353433323130, 0x2F2E2D2C2B2A2928,
                         0x2726252423222120, 0x1F1E1D1C1B1A1918, 0x1716151413121110,
                         0x0F0E0D0C0B0A0908, 0x0706050403020100),
        one);
    const unsigned char* in = c.in;
    unsigned char* out = c.out;
    unsigned mode = c.mode;
    bool converted = false;  // a block converted characters
    bool previous = c.previous;
    unsigned previous_mode = c.previous_mode;
    while (static_cast<size_t>(c.in_end - in) >= decode_block &&
           static_cast<size_t>(c.out_end - out) >= 2 * decode_block) {
        const __m512i bytes = _mm512_loadu_si512(in);
        // The mode of the character before this block's, when it has one only.
        const unsigned mode_at_block = converted ? mode : c.done_mode;
        const uint64_t so_at = _mm512_cmpeq_epi8_mask(bytes, so);
        const uint64_t shift_bytes = so_at | _mm512_cmpeq_epi8_mask(bytes, si);
        const uint64_t esc_at = _mm512_cmpeq_epi8_mask(bytes, esc);
        const uint64_t shifts = shift_bytes & starts;
        const uint64_t plain_range =
            _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, one), plain_span);
        const uint64_t pair_range =
            _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, pair_low), pair_span);
        if ((esc_at & starts) != 0) break;
        if (mode == 0 && (plain_range & ~shift_bytes & ~esc_at) == ~uint64_t{0}) {
            _mm512_storeu_si512(out, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes)));
            _mm512_storeu_si512(out + 64,
                                _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1)));
            in += decode_block;
            out += 2 * decode_block;
            previous = true;
            previous_mode = 0;
            converted = true;
            continue;
        }
        // SO and SI must alternate, the first one changing the mode.
        const unsigned shift_count = static_cast<unsigned>(_mm_popcnt_u64(shifts));
        const uint64_t alternation = mode ? 0xAAAAAAAAAAAAAAAA : 0x5555555555555555;
        if (_pext_u64(so_at, shifts) != _bzhi_u64(alternation, shift_count)) break;
        const uint64_t shifted_out = prefix_xor(shifts) ^ (mode ? ~uint64_t{0} : 0);
        const uint64_t data = ~shift_bytes;
        const uint64_t pair_bytes = data & shifted_out;
        const uint64_t plain = data & ~shifted_out & starts;
        const uint64_t firsts = pair_bytes & prefix_xor(pair_bytes) & starts;
        const uint64_t pairs = firsts | (firsts << 1);
        if ((pairs & ~pair_bytes) != 0 || ((pair_bytes & starts) & ~pairs) != 0) break;
        if ((pairs & ~pair_range) != 0 || (plain & ~plain_range) != 0) break;
        const uint64_t characters = plain | firsts;
        if (characters == 0) break;

        const __m512i next = _mm512_permutexvar_epi8(next_index, bytes);
        const auto characters_low = static_cast<__mmask32>(characters);
        const auto characters_high = static_cast<__mmask32>(characters >> 32);
        const unsigned count_low = static_cast<unsigned>(_mm_popcnt_u32(characters_low));
        const unsigned count_high = static_cast<unsigned>(_mm_popcnt_u32(characters_high));
        const __m512i units_low =
            character_units(_mm512_castsi512_si256(bytes), _mm512_castsi512_si256(next),
                            characters_low, static_cast<__mmask32>(firsts));
        const __m512i units_high = character_units(
            _mm512_extracti64x4_epi64(bytes, 1), _mm512_extracti64x4_epi64(next, 1),
            characters_high, static_cast<__mmask32>(firsts >> 32));
        const __mmask32 no_character =
            (_mm512_testn_epi16_mask(units_low, units_low) & _bzhi_u32(~0u, count_low)) |
            (_mm512_testn_epi16_mask(units_high, units_high) & _bzhi_u32(~0u, count_high));
        if (no_character != 0) break;

        _mm512_mask_storeu_epi16(out, _bzhi_u32(~0u, count_low), units_low);
        _mm512_mask_storeu_epi16(out + 2 * count_low, _bzhi_u32(~0u, count_high),
                                 units_high);
        const unsigned last = 63 - static_cast<unsigned>(_lzcnt_u64(characters));
        const unsigned end = last + 1 + static_cast<unsigned>((firsts >> last) & 1);
        const uint64_t before_last = characters & ~(uint64_t{1} << last);
        const unsigned previous_at = 63 - static_cast<unsigned>(_lzcnt_u64(before_last));
        const unsigned last_mode = static_cast<unsigned>((shifted_out >> last) & 1);
        previous = before_last != 0 || converted || c.done != start;
        previous_mode = before_last != 0
                            ? static_cast<unsigned>((shifted_out >> previous_at) & 1)
                            : mode_at_block;
        converted = true;
        in += end;
        out += 2 * (count_low + count_high);
        mode = last_mode;
    }
    if (converted) {
        c.in = c.done = in;
        c.mode = c.done_mode = mode;
        c.out = out;
        c.previous = previous;
        c.previous_mode = previous_mode;
    }
}

ICV_AVX512 decode_result decode(const decode_job& job) {
    if (job.len < decode_block || job.room < 2 * decode_block) return scalar_kernel.decode(job);
    decode_cursor c(job);
    if (!decode_scalar_until(c, c.in + lead_in_bytes, job.in)) return c.result(job);
    for (;;) {
        decode_blocks(c, job.in);
        // A block the vectors left, or the last bytes.
        const unsigned char* const stop = static_cast<size_t>(c.in_end - c.in) > decode_block
                                              ? c.in + decode_block
                                              : c.in_end;
        if (!decode_scalar_until(c, stop, job.in) || c.in == c.in_end) break;
    }
    return c.result(job);
}

}  // namespace

const kernel avx512_kernel = {"avx512", encode, decode};
#else
const kernel avx512_kernel = {"avx512", encode_scalar, decode_scalar};
#endif

}  // namespace icv::kernels

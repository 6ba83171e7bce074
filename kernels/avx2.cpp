// The AVX2 kernel: ASCII sixteen code units at a time and mixed text eight at a time (UCS-2LE to
// ISO-2022-KR); back, thirty-two plain bytes at a time, and mixed text in blocks whose masks of
// shift and plain bytes tell where the characters are (kernels/scalar_steps.h), written one by
// one without a branch on their kinds; everything else as the scalar kernel does it.
#include "kernels/cpu_features.h"
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include <immintrin.h>
#endif

namespace icv::kernels {
namespace {

// cpuid leaf 7: EBX bit 5, with the YMM registers saved by the operating system.
bool runs_on(const cpu_features& cpu) {
    return cpu.saves_ymm() && cpu.leaf7_ebx_bit(5);
}

}  // namespace

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
namespace {

#define ICV_AVX2 __attribute__((target("avx2")))

constexpr size_t scalar_stretch = 32;

// Mixed blocks of eight code units: each unit becomes a 4-byte lane [shift byte, first byte,
// second byte, 0], and a byte shuffle per four units keeps the shift byte where the kind of
// character changes and the second byte of a double-byte character. The shuffle for four units
// is looked up by their changes (bits 0..3) and double-byte flags (bits 4..7).
constexpr size_t mixed_block_units = 8;
constexpr size_t mixed_block_room = 3 * mixed_block_units;

struct compaction {
    unsigned char order[16];
    unsigned char length;
};

struct compaction_table {
    compaction entry[256];
};

constexpr compaction_table make_compaction_table() {
    compaction_table t{};
    for (unsigned index = 0; index < 256; ++index) {
        compaction& e = t.entry[index];
        unsigned n = 0;
        for (unsigned k = 0; k < 4; ++k) {
            if ((index >> k) & 1) e.order[n++] = static_cast<unsigned char>(4 * k);
            e.order[n++] = static_cast<unsigned char>(4 * k + 1);
            if ((index >> (4 + k)) & 1) e.order[n++] = static_cast<unsigned char>(4 * k + 2);
        }
        e.length = static_cast<unsigned char>(n);
        while (n < 16) e.order[n++] = 0x80;
    }
    return t;
}

inline constexpr compaction_table compactions = make_compaction_table();

// Writes the first `length` bytes of `bytes`, 4 to 12 of them, and not one more.
ICV_AVX2 inline void put_exactly(unsigned char* out, __m128i bytes, size_t length) {
    alignas(16) unsigned char staged[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(staged), bytes);
    if (length >= 8) {
        std::memcpy(out, staged, 8);
        std::memcpy(out + length - 8, staged + length - 8, 8);
    } else {
        std::memcpy(out, staged, 4);
        std::memcpy(out + length - 4, staged + length - 4, 4);
    }
}

// Blocks of eight units that take no decision of the loop, while the room holds their longest
// output.
ICV_AVX2 inline void encode_mixed_blocks(encode_cursor& c) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i unmappable = _mm256_set1_epi32(RUN_UNMAPPABLE);
    const __m256i question_mark = _mm256_set1_epi32(RUN_QUESTION_MARK);
    const __m256i second_byte = _mm256_set1_epi32(0xFF);
    const __m256i low_word = _mm256_set1_epi32(0xFFFF);
    const __m256i shift_out = _mm256_set1_epi32(ISO2022KR_SO);
    // Per lane: byte 1 the code's high byte, byte 2 its low byte (0 for ASCII).
    const __m256i order = _mm256_set_epi32(
        static_cast<int>(0x800C0D80), 0x80080980, 0x80040580, static_cast<int>(0x80000180),
        static_cast<int>(0x800C0D80), 0x80080980, 0x80040580, static_cast<int>(0x80000180));
    const auto* table = reinterpret_cast<const int*>(ucs2le_iso2022kr_run_code.code);
    encode_progress progress(c);
    auto& [in, out, shift, shift_before_last, replaced] = progress;
    while (static_cast<size_t>(c.in_end - in) >= 2 * mixed_block_units &&
           static_cast<size_t>(c.out_end - out) >= mixed_block_room) {
        const __m256i units =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
        __m256i codes = _mm256_and_si256(_mm256_i32gather_epi32(table, units, 2), low_word);
        const __m256i ends = _mm256_cmpeq_epi32(codes, zero);
        const __m256i lacking = _mm256_cmpeq_epi32(codes, unmappable);
        if (!_mm256_testz_si256(ends, ends)) break;
        if (!_mm256_testz_si256(lacking, lacking)) {
            if (!c.question_marks) break;
            codes = _mm256_blendv_epi8(codes, question_mark, lacking);
        }
        const __m256i single = _mm256_cmpeq_epi32(_mm256_and_si256(codes, second_byte), zero);
        const unsigned double_byte =
            ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(single))) & 0xFF;
        if (double_byte != 0 && !c.designated) break;
        replaced += static_cast<size_t>(
            __builtin_popcount(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(lacking)))));
        const unsigned before = ((double_byte << 1) | shift) & 0xFF;
        const unsigned changes = double_byte ^ before;
        // SO for a double-byte character, SI (SO + 1) for a single-byte one.
        const __m256i lanes = _mm256_or_si256(_mm256_sub_epi32(shift_out, single),
                                              _mm256_shuffle_epi8(codes, order));
        const compaction& low = compactions.entry[(changes & 0xF) | ((double_byte & 0xF) << 4)];
        const compaction& high = compactions.entry[(changes >> 4) | (double_byte & 0xF0)];
        put_exactly(out, _mm_shuffle_epi8(_mm256_castsi256_si128(lanes),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(low.order))),
                    low.length);
        out += low.length;
        put_exactly(out, _mm_shuffle_epi8(_mm256_extracti128_si256(lanes, 1),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(high.order))),
                    high.length);
        out += high.length;
        shift_before_last = (before >> 7) & 1;
        shift = (double_byte >> 7) & 1;
        in += 2 * mixed_block_units;
    }
    progress.leave(c);
}

ICV_AVX2 encode_result encode(const encode_job& job) {
    if (job.units < 16 || job.room < 16) return scalar_kernel.encode(job);  // too short for a block
    encode_cursor c(job);
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i last_ascii = _mm256_set1_epi16(0x7E);  // units - 1 above it leave the block
    for (;;) {
        while (c.shift == 0 && c.in_end - c.in >= 32 && c.out_end - c.out >= 16) {
            const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.in));
            // 0x01..0x7F: units - 1 is 0..0x7E; NUL wraps to 0xFFFF and fails too.
            const __m256i low = _mm256_sub_epi16(units, one);
            const __m256i plain = _mm256_cmpeq_epi16(_mm256_min_epu16(low, last_ascii), low);
            if (_mm256_movemask_epi8(plain) != -1) break;
            const __m128i packed = _mm_packus_epi16(_mm256_castsi256_si128(units),
                                                    _mm256_extracti128_si256(units, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c.out), packed);
            c.in += 32;
            c.out += 16;
            c.shift_before_last = 0;
        }
        encode_mixed_blocks(c);
        const unsigned char* const stop =
            c.in_end - c.in > static_cast<ptrdiff_t>(2 * mixed_block_units)
                ? c.in + 2 * mixed_block_units
                : c.in_end;
        if (!encode_scalar_until(c, stop) || c.in == c.in_end) break;
    }
    return c.result(job);
}

// Where a block's SO, SI and plain bytes are, thirty-two bytes at a time.
ICV_AVX2 block_classes classify(const unsigned char* in) {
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

// Plain ASCII while shifted in, thirty-two bytes at a time, worked on in locals, which stay in
// registers.
ICV_AVX2 void take_ascii(decode_cursor& c, const unsigned char* start) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i so = _mm256_set1_epi8(ISO2022KR_SO);
    const __m256i si = _mm256_set1_epi8(ISO2022KR_SI);
    const __m256i esc = _mm256_set1_epi8(ISO2022KR_ESC);
    const unsigned char* in = c.in;
    unsigned char* out = c.out;
    while (c.mode == 0 && c.in_end - in >= 32 && c.out_end - out >= 64) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        // Signed: bytes of 0x80 and above are negative, so "above zero" takes them out.
        const __m256i special = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(bytes, so), _mm256_cmpeq_epi8(bytes, si)),
            _mm256_cmpeq_epi8(bytes, esc));
        const __m256i plain = _mm256_andnot_si256(special, _mm256_cmpgt_epi8(bytes, zero));
        if (_mm256_movemask_epi8(plain) != -1) break;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
        in += 32;
        out += 64;
    }
    if (in != c.in) c.advance(start, in, 0, static_cast<size_t>(out - c.out), true, 0);
}

ICV_AVX2 decode_result decode(const decode_job& job) {
    if (job.len < 32 || job.room < 64) return scalar_kernel.decode(job);  // too short for a block
    return decode_ascii_and_blocks(job, scalar_stretch, take_ascii, classify);
}

}  // namespace

const kernel avx2_kernel = {"avx2", runs_on, encode, decode};
#else
const kernel avx2_kernel = {"avx2", runs_on, encode_scalar, decode_scalar};
#endif

}  // namespace icv::kernels

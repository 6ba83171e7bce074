// SPDX-License-Identifier: LGPL-2.1-or-later
// The SSE2 kernel: ASCII eight code units at a time (UCS-2LE to ISO-2022-KR) and sixteen plain
// bytes at a time (back). SSE2 has no byte shuffle: from UCS-2LE, Korean text, which shifts
// every few characters, goes through the scalar kernel's own conversion, in stretches that grow
// while they meet no ASCII block, so that it costs what it costs there; back, the masks of a
// block's shift and plain bytes tell where its characters are (kernels/scalar_steps.h), and
// they are written one by one without a branch on their kinds.
#include "kernels/cpu_features.h"
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include <emmintrin.h>
#endif

namespace icv::kernels {
namespace {

// cpuid leaf 1: EDX bit 26.
bool runs_on(const cpu_features& cpu) {
    return cpu.leaf1_edx_bit(26);
}

}  // namespace

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
namespace {

// Characters per scalar stretch between two tries of a vector block.
constexpr size_t scalar_stretch = 32;
// From UCS-2LE, each try that finds no plain ASCII doubles the stretch up to this: in Korean
// text the tries would cost more than the blocks they find save (at 1024 units, Korean prose
// still converted 2% slower than with the scalar kernel).
constexpr size_t longest_scalar_stretch = 8192;

// The 16-bit lanes of `units` with their two bytes in `Order`, or back: code units loaded from a
// job's buffer become numbers, numbers become what a store writes into it.
template <unit_order Order>
__m128i in_order(__m128i units) {
    if constexpr (Order == unit_order::big)
        return _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
    return units;
}

// A stretch of `units` by the scalar kernel's own conversion (called through the kernel, so that
// no copy of it is inlined here), which is quicker than its steps inlined into the loop below;
// true when all of them are converted.
bool encode_stretch(encode_cursor& c, size_t units, unit_order order) {
    const encode_job stretch = {c.in,
                                units,
                                c.out,
                                static_cast<size_t>(c.out_end - c.out),
                                c.shift,
                                c.designated,
                                c.question_marks,
                                order};
    const encode_result r = scalar_kernel.encode(stretch);
    c.in += 2 * r.units;
    c.out += r.written;
    if (r.units != 0) c.shift_before_last = r.shifted_out_before;
    c.shift = r.shifted_out;
    c.replaced += r.replaced;
    return r.units == units;
}

template <unit_order Order>
encode_result encode_in(const encode_job& job) {
    if (job.units < 8 || job.room < 8) return scalar_kernel.encode(job);  // too short for a block
    encode_cursor c(job);
    // As signed 16-bit values, the plain ASCII units are those above 0 and below 0x80.
    const __m128i zero = _mm_setzero_si128();
    const __m128i first_non_ascii = _mm_set1_epi16(0x80);
    size_t stretch = scalar_stretch;
    for (;;) {
        const unsigned char* const tried = c.in;
        while (c.shift == 0 && c.in_end - c.in >= 16 && c.out_end - c.out >= 8) {
            const __m128i units =
                in_order<Order>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c.in)));
            const __m128i plain = _mm_and_si128(_mm_cmpgt_epi16(units, zero),
                                                _mm_cmplt_epi16(units, first_non_ascii));
            if (_mm_movemask_epi8(plain) != 0xFFFF) break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(c.out), _mm_packus_epi16(units, units));
            c.in += 16;
            c.out += 8;
            c.shift_before_last = 0;
        }
        stretch = c.in != tried ? scalar_stretch : std::min(2 * stretch, longest_scalar_stretch);
        const size_t units = std::min(stretch, static_cast<size_t>(c.in_end - c.in) / 2);
        if (!encode_stretch(c, units, Order) || c.in == c.in_end) break;
    }
    return c.result(job);
}

encode_result encode(const encode_job& job) {
    return job.order == unit_order::big ? encode_in<unit_order::big>(job)
                                        : encode_in<unit_order::little>(job);
}

// Where a block's SO, SI and plain bytes are, sixteen bytes at a time.
block_classes classify(const unsigned char* in) {
    const __m128i so = _mm_set1_epi8(ISO2022KR_SO);
    const __m128i si = _mm_set1_epi8(ISO2022KR_SI);
    const __m128i esc = _mm_set1_epi8(ISO2022KR_ESC);
    block_classes b{0, 0, 0};
    for (unsigned k = 0; k < decode_block; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
        const __m128i is_so = _mm_cmpeq_epi8(bytes, so);
        const __m128i is_si = _mm_cmpeq_epi8(bytes, si);
        // Signed: bytes of 0x80 and above are negative, so "above zero" takes them out.
        const __m128i plain = _mm_andnot_si128(_mm_or_si128(_mm_or_si128(is_so, is_si),
                                                            _mm_cmpeq_epi8(bytes, esc)),
                                               _mm_cmpgt_epi8(bytes, _mm_setzero_si128()));
        b.so |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(is_so))} << k;
        b.si |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(is_si))} << k;
        b.plain |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(plain))} << k;
    }
    return b;
}

// Plain ASCII while shifted in, sixteen bytes at a time, worked on in locals, which stay in
// registers.
template <unit_order Order>
void take_ascii(decode_cursor& c, const unsigned char* start) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i so = _mm_set1_epi8(ISO2022KR_SO);
    const __m128i si = _mm_set1_epi8(ISO2022KR_SI);
    const __m128i esc = _mm_set1_epi8(ISO2022KR_ESC);
    const unsigned char* in = c.in;
    unsigned char* out = c.out;
    while (c.mode == 0 && c.in_end - in >= 16 && c.out_end - out >= 32) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        // Signed: bytes of 0x80 and above are negative, so "above zero" takes them out.
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, so), _mm_cmpeq_epi8(bytes, si)),
            _mm_cmpeq_epi8(bytes, esc));
        const __m128i plain = _mm_andnot_si128(special, _mm_cmpgt_epi8(bytes, zero));
        if (_mm_movemask_epi8(plain) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         in_order<Order>(_mm_unpacklo_epi8(bytes, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         in_order<Order>(_mm_unpackhi_epi8(bytes, zero)));
        in += 16;
        out += 32;
    }
    if (in != c.in) c.advance(start, in, 0, static_cast<size_t>(out - c.out), true, 0);
}

decode_result decode(const decode_job& job) {
    if (job.len < 16 || job.room < 32) return scalar_kernel.decode(job);  // too short for a block
    return job.order == unit_order::big
               ? decode_ascii_and_blocks<unit_order::big>(job, scalar_stretch,
                                                          take_ascii<unit_order::big>, classify)
               : decode_ascii_and_blocks<unit_order::little>(
                     job, scalar_stretch, take_ascii<unit_order::little>, classify);
}

}  // namespace

const kernel sse2_kernel = {"sse2", runs_on, encode, decode};
#else
const kernel sse2_kernel = {"sse2", runs_on, encode_scalar, decode_scalar};
#endif

}  // namespace icv::kernels

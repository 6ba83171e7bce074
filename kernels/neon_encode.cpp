// SPDX-License-Identifier: LGPL-2.1-or-later
// The NEON kernel from UCS-2LE to ISO-2022-KR: plain ASCII sixteen code units at a time while
// shifted in, and mixed text in blocks of eight without a branch per character. NEON has no
// gather: a block's eight run codes are looked up one by one into the lanes of a vector, where
// the checks, the "?" of a character the codec lacks and the shift bytes are done for all eight
// at once. Each half block's output bytes (its codes' bytes and the shift bytes where the kind of
// character changes) are picked by one byte lookup (TBL) whose indexes a table gives for the
// half's changes and double-byte flags, and written exactly, as three words that overlap.
//
// A block with anything else in it (a unit that ends the run) goes to the scalar steps, which
// stop exactly where the run ends.
#include "kernels/neon_target.h"

#if defined(ICV_NEON_KERNEL)
#include <cstring>
#include <utility>

#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

constexpr size_t block_units = 8;
constexpr size_t block_room = 3 * block_units;  // its longest output

// The output of half a block, four units and 4 to 12 bytes, as indexes into the block's 32
// bytes: its eight run codes (unit u's first byte at 2u + 1, its second byte at 2u) and the
// shift byte each unit would need (unit u's at 16 + u). Indexed by the half's changes of kind
// (bits 0..3) and double-byte flags (bits 4..7). The output is written as three words of 4
// bytes, which overlap where it is shorter than 12: index[0..3] picks output bytes 0..3,
// index[4..7] the bytes from `middle` on and index[8..11] the last four; unused places hold
// 0xFF, which TBL reads as 0.
struct half_block_order {
    unsigned char index[16];
    unsigned char length;
    unsigned char middle;
};

struct half_block_orders {
    half_block_order half[2][256];
};

constexpr half_block_orders make_half_block_orders() {
    half_block_orders t{};
    for (unsigned h = 0; h < 2; ++h) {
        for (unsigned flags = 0; flags < 256; ++flags) {
            unsigned char output[12] = {};
            unsigned n = 0;
            for (unsigned k = 0; k < 4; ++k) {
                const unsigned u = 4 * h + k;
                if ((flags >> k) & 1) output[n++] = static_cast<unsigned char>(16 + u);
                output[n++] = static_cast<unsigned char>(2 * u + 1);
                if ((flags >> (4 + k)) & 1) output[n++] = static_cast<unsigned char>(2 * u);
            }
            half_block_order& o = t.half[h][flags];
            o.length = static_cast<unsigned char>(n);
            o.middle = static_cast<unsigned char>(n >= 8 ? 4 : n - 4);
            for (unsigned i = 0; i < 4; ++i) {
                o.index[i] = output[i];
                o.index[4 + i] = output[o.middle + i];
                o.index[8 + i] = output[n - 4 + i];
                o.index[12 + i] = 0xFF;
            }
        }
    }
    return t;
}

inline constexpr half_block_orders half_block_order_table = make_half_block_orders();

// Writes the output of a half block, picked from `bytes` by `order`, and not one byte more.
inline size_t put_half_block(unsigned char* out, const uint8x16x2_t& bytes,
                             const half_block_order& order) {
    const uint32x4_t words = vreinterpretq_u32_u8(vqtbl2q_u8(bytes, vld1q_u8(order.index)));
    const uint32_t first = vgetq_lane_u32(words, 0);
    const uint32_t middle = vgetq_lane_u32(words, 1);
    const uint32_t last = vgetq_lane_u32(words, 2);
    std::memcpy(out, &first, 4);
    std::memcpy(out + order.middle, &middle, 4);
    std::memcpy(out + order.length - 4, &last, 4);
    return order.length;
}

// The run codes of the block's eight units, each looked up in the direct index.
template <unit_order Order, int... lane>
uint16x8_t run_codes(const unsigned char* in, std::integer_sequence<int, lane...>) {
    const uint16_t* const table = ucs2le_iso2022kr_run_code.code;
    uint16x8_t codes = vdupq_n_u16(0);
    ((codes = vsetq_lane_u16(table[unit_at<Order>(in + 2 * lane)], codes, lane)), ...);
    return codes;
}

// Plain ASCII (0x01..0x7F) while shifted in, sixteen units at a time.
template <unit_order Order>
void encode_ascii(encode_cursor& c) {
    const uint16x8_t one = vdupq_n_u16(1);
    while (c.shift == 0 && c.in_end - c.in >= 32 && c.out_end - c.out >= 16) {
        const uint16x8_t low = vreinterpretq_u16_u8(in_order<Order>(vld1q_u8(c.in)));
        const uint16x8_t high = vreinterpretq_u16_u8(in_order<Order>(vld1q_u8(c.in + 16)));
        // unit - 1 below 0x7F; NUL wraps to 0xFFFF and fails too.
        if (vmaxvq_u16(vmaxq_u16(vsubq_u16(low, one), vsubq_u16(high, one))) >= 0x7F) break;
        vst1q_u8(c.out, vcombine_u8(vmovn_u16(low), vmovn_u16(high)));
        c.in += 32;
        c.out += 16;
        c.shift_before_last = 0;
    }
}

// Blocks of eight units that take no decision of the loop, while the room holds their longest
// output.
template <unit_order Order>
void encode_mixed_blocks(encode_cursor& c) {
    const uint16x8_t unmappable = vdupq_n_u16(RUN_UNMAPPABLE);
    const uint16x8_t question_mark = vdupq_n_u16(RUN_QUESTION_MARK);
    const uint16x8_t second_byte = vdupq_n_u16(0xFF);
    const uint8x8_t shift_in = vdup_n_u8(ISO2022KR_SI);
    encode_progress progress(c);
    auto& [in, out, shift, shift_before_last, replaced] = progress;
    while (static_cast<size_t>(c.in_end - in) >= 2 * block_units &&
           static_cast<size_t>(c.out_end - out) >= block_room) {
        uint16x8_t codes = run_codes<Order>(in, std::make_integer_sequence<int, block_units>{});
        if (vminvq_u16(codes) == 0) break;
        const uint16x8_t lacking = vceqq_u16(codes, unmappable);
        const unsigned lacking_bits = bits_of(lacking);
        if (lacking_bits != 0) {
            if (!c.question_marks) break;
            codes = vbslq_u16(lacking, question_mark, codes);
        }
        const uint16x8_t double_byte = vtstq_u16(codes, second_byte);
        const unsigned double_bits = bits_of(double_byte);
        if (double_bits != 0 && !c.designated) break;
        replaced += static_cast<size_t>(__builtin_popcount(lacking_bits));
        const unsigned before = ((double_bits << 1) | shift) & 0xFF;
        const unsigned changes = double_bits ^ before;
        // SO (SI - 1) before a double-byte character, SI before a single-byte one.
        const uint8x8_t shifts = vadd_u8(shift_in, vmovn_u16(double_byte));
        const uint8x16x2_t bytes = {{vreinterpretq_u8_u16(codes), vcombine_u8(shifts, shifts)}};
        out += put_half_block(
            out, bytes, half_block_order_table.half[0][(changes & 0xF) | ((double_bits & 0xF) << 4)]);
        out += put_half_block(
            out, bytes, half_block_order_table.half[1][(changes >> 4) | (double_bits & 0xF0)]);
        shift_before_last = (before >> 7) & 1;
        shift = (double_bits >> 7) & 1;
        in += 2 * block_units;
    }
    progress.leave(c);
}

template <unit_order Order>
encode_result encode_in(const encode_job& job) {
    if (job.units < 2 * block_units || job.room < 2 * block_units) return encode_scalar(job);
    encode_cursor c(job);
    for (;;) {
        encode_ascii<Order>(c);
        encode_mixed_blocks<Order>(c);
        // A block the vectors left, or the last units.
        const unsigned char* const stop = stretch_end(c.in, c.in_end, 2 * block_units);
        if (!encode_scalar_until<Order>(c, stop) || c.in == c.in_end) break;
    }
    return c.result(job);
}

}  // namespace

encode_result neon_encode(const encode_job& job) {
    return job.order == unit_order::big ? encode_in<unit_order::big>(job)
                                        : encode_in<unit_order::little>(job);
}

}  // namespace icv::kernels

#endif  // defined(ICV_NEON_KERNEL)

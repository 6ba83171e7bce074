// SPDX-License-Identifier: LGPL-2.1-or-later
// The AVX-512 kernel from UTF-8 to ISO-2022-KR (kernels/utf8_directions.h), in one pass: the
// input is read 64 bytes at a time into UCS-2 code units held in a buffer of the first-level
// cache, a chunk at a time, and the units are written as the UCS-2LE pair's blocks write them
// (kernels/avx512_encode_blocks.h), 64 at a time; the units a chunk leaves, fewer than a block,
// begin the next one.
//
// The 64-byte blocks follow each other at a fixed stride, so that the next one's work does not
// wait for this one's: a sequence begun near a block's end is read with the two bytes after
// the block, and its continuation bytes at the next block's start are marked as taken (the
// carry). A block is well formed when each continuation byte stands where a lead byte before it
// expects one, each lead byte has the continuation bytes it expects, and the narrow second bytes
// after E0 and ED are kept. Each byte is read with the two after it as the unit of the sequence
// it may begin: its low and high bytes are made with 16-bit shifts and bit selects, interleaved
// into 16-bit lanes, and the lanes of the bytes that begin sequences, compressed, are the
// units. A block with anything else in it (C0, C1, a four-byte lead, a stray or missing
// continuation byte), and the last bytes, go to the scalar steps of the UTF-8 readers
// (kernels/utf8_steps.h), which stop exactly where the run ends.
//
// Chunks begin short and double while they are taken whole, and the first one is written whole
// (the last units one by one), so that a run that ends early reads little ahead of it. Where the
// writing stops before the chunk's end, the input it took is found by counting the sequences
// back from the chunk's end.
#include "kernels/avx512_encode_blocks.h"
#include "kernels/utf8_directions.h"
#include "kernels/utf8_reader.h"
#include "kernels/utf8_steps.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include <algorithm>
#include <cstring>

#include "kernels/kernel.h"
#include "kernels/run_tables.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

constexpr size_t utf8_block = 64;
// A block reads the two bytes after it too.
constexpr size_t utf8_block_reach = utf8_block + 2;
// Input bytes read ahead of the writing: the first chunk of a call, and the longest.
constexpr size_t first_chunk = 64;
constexpr size_t longest_chunk = 2048;
// The units of the longest chunk and the block it may read past its end, those a chunk leaves
// before it, and room for a vector store past them.
constexpr size_t buffer_units = longest_chunk + utf8_block_reach + encode_block_units + utf8_block;

// A vector of the byte `B` in every place. The compiler would make each such constant again
// in every block, two instructions each: made opaque to it, it is made once per call and kept
// in a register.
template <uint8_t B>
ICV_AVX512_STEP __m512i bytes_of() {
    __m512i v = _mm512_set1_epi8(static_cast<char>(B));
    __asm__("" : "+v"(v));
    return v;
}

// The reading's constants.
struct reader_constants {
    __m512i c0, c2, e0, ed, a0, f0, seven, lead_span, three_byte_span, first_units, last_units;
};

ICV_AVX512_STEP reader_constants make_reader_constants() {
    // Byte k of the units: low byte k / 2 (from the first vector) or high byte k / 2 (64 + k / 2).
    const __m512i first_units = _mm512_set_epi64(
        0x5F1F5E1E5D1D5C1C, 0x5B1B5A1A59195818, 0x5717561655155414, 0x5313521251115010,
        0x4F0F4E0E4D0D4C0C, 0x4B0B4A0A49094808, 0x4707460645054404, 0x4303420241014000);
    return {bytes_of<0xC0>(), bytes_of<0xC2>(), bytes_of<0xE0>(), bytes_of<0xED>(),
            bytes_of<0xA0>(), bytes_of<0xF0>(), bytes_of<0x07>(), bytes_of<0xDF - 0xC2 + 1>(),
            bytes_of<0x10>(), first_units, _mm512_add_epi8(first_units, bytes_of<32>())};
}

// Bit selects: the bits of `mask` from `a`, the others from `b`.
ICV_AVX512_STEP __m512i select_bits(__m512i mask, __m512i a, __m512i b) {
    return _mm512_ternarylogic_epi64(mask, a, b, 0xCA);
}

// The unit each of 64 bytes begins, read with the two bytes after it as a one-, two- or
// three-byte sequence, in 16-bit lanes: bytes 0..31 in `low`, 32..63 in `high`.
struct begun_units {
    __m512i low, high;
};

ICV_AVX512_STEP begun_units units_begun(__m512i bytes, __m512i next, __m512i after_next,
                                        __mmask64 two_byte, __mmask64 three_byte,
                                        const reader_constants& k) {
    // Two bytes 110abcde 10fghijk: the low byte de|fghijk, the high abc. Three bytes 1110abcd
    // 10efghij 10klmnop: the low byte ij|klmnop, the high abcd|efgh. (A 16-bit shift moves bits
    // across from the lane's other byte only where the select does not take them.)
    const __m512i low_of_two = select_bits(k.c0, _mm512_slli_epi16(bytes, 6), next);
    const __m512i low_of_three = select_bits(k.c0, _mm512_slli_epi16(next, 6), after_next);
    const __m512i high_of_two = _mm512_and_si512(_mm512_srli_epi16(bytes, 2), k.seven);
    const __m512i high_of_three =
        select_bits(k.f0, _mm512_slli_epi16(bytes, 4), _mm512_srli_epi16(next, 2));
    const __m512i low =
        _mm512_mask_mov_epi8(_mm512_mask_mov_epi8(bytes, two_byte, low_of_two), three_byte,
                             low_of_three);
    const __m512i high = _mm512_mask_mov_epi8(_mm512_maskz_mov_epi8(two_byte, high_of_two),
                                              three_byte, high_of_three);
    return {_mm512_permutex2var_epi8(low, k.first_units, high),
            _mm512_permutex2var_epi8(low, k.last_units, high)};
}

// A block's bytes, each with the one and the two after it, and where its sequences begin.
struct checked_block {
    __m512i bytes, next, after_next;
    uint64_t ascii, two_byte, three_byte;
};

// Checks the 64-byte block at `in` (66 bytes readable): false where it has something the vectors
// do not take. `carry` has the block's first bytes that a sequence of the block before takes
// (bit 0, bit 1), and gets the next block's.
ICV_AVX512_STEP bool check_block(const unsigned char* in, uint64_t& carry,
                                 const reader_constants& k, checked_block& b) {
    b.bytes = _mm512_loadu_si512(in);
    b.ascii = ~_mm512_movepi8_mask(b.bytes);
    // Signed, 0x80..0xBF are the bytes below -64.
    const uint64_t continuation = _mm512_cmplt_epi8_mask(b.bytes, k.c0);
    b.two_byte = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(b.bytes, k.c2), k.lead_span);
    b.three_byte = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(b.bytes, k.e0), k.three_byte_span);
    if ((b.ascii | continuation | b.two_byte | b.three_byte) != ~uint64_t{0}) return false;
    const uint64_t leads = b.two_byte | b.three_byte;
    b.next = _mm512_loadu_si512(in + 1);
    b.after_next = _mm512_loadu_si512(in + 2);
    // Each continuation byte where a lead byte expects one, and each lead byte's own, which for
    // the last two lie past the block.
    const uint64_t expected = (leads << 1) | (b.three_byte << 2) | carry;
    const uint64_t next_continues = _mm512_cmplt_epi8_mask(b.next, k.c0);
    const uint64_t after_next_continues = _mm512_cmplt_epi8_mask(b.after_next, k.c0);
    // Overlong forms after E0, surrogates after ED.
    const uint64_t low_second = _mm512_cmplt_epu8_mask(b.next, k.a0);
    const uint64_t after_e0 = _mm512_cmpeq_epi8_mask(b.bytes, k.e0);
    const uint64_t after_ed = _mm512_cmpeq_epi8_mask(b.bytes, k.ed);
    const uint64_t wrong = (continuation ^ expected) | (leads & ~next_continues) |
                           (b.three_byte & ~after_next_continues) | (after_e0 & low_second) |
                           (after_ed & ~low_second);
    if (wrong != 0) return false;
    carry = (leads >> 63) | (b.three_byte >> 62);
    return true;
}

// Reads the 64-byte block at `in` (66 bytes readable) into units at `units`, of which it may
// write 64 past those it reads (`carry` as for check_block). The units read, or -1, with
// nothing read, where the block has something the vectors do not take.
ICV_AVX512_STEP ptrdiff_t read_block(const unsigned char* in, uint64_t& carry,
                                     unsigned char* units, const reader_constants& k) {
    const __m512i bytes = _mm512_loadu_si512(in);
    if (_mm512_movepi8_mask(bytes) == 0 && carry == 0) {
        _mm512_storeu_si512(units, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes)));
        _mm512_storeu_si512(units + 64, _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1)));
        return static_cast<ptrdiff_t>(utf8_block);
    }
    checked_block b;
    if (!check_block(in, carry, k, b)) return -1;
    const begun_units begun =
        units_begun(b.bytes, b.next, b.after_next, b.two_byte, b.three_byte, k);
    const uint64_t starts = b.ascii | b.two_byte | b.three_byte;
    const auto starts_low = static_cast<__mmask32>(starts);
    _mm512_storeu_si512(units, _mm512_maskz_compress_epi16(starts_low, begun.low));
    _mm512_storeu_si512(units + 2 * bits_in(starts_low),
                        _mm512_maskz_compress_epi16(static_cast<__mmask32>(starts >> 32), begun.high));
    return static_cast<ptrdiff_t>(bits_in(starts));
}

// A chunk of the input read into units.
struct chunk_reading {
    const unsigned char* end;  // after the last sequence read
    size_t units;
    bool last;  // the reading can go no further: the run ends at `end`, or the input does
};

// Reads the sequences that begin from `from` on into `units`, whole blocks while they begin before
// `limit`: the reading ends at most a block and two bytes past it.
ICV_AVX512_STEP chunk_reading read_chunk(const unsigned char* from, const unsigned char* limit,
                                         const unsigned char* in_end, unsigned char* units) {
    utf8_cursor c({from, static_cast<size_t>(in_end - from), units});
    const reader_constants k = make_reader_constants();
    for (;;) {
        uint64_t carry = 0;
        const unsigned char* in = c.in;
        while (in < limit && in_end - in >= static_cast<ptrdiff_t>(utf8_block_reach)) {
            const ptrdiff_t read = read_block(in, carry, c.out, k);
            if (read < 0) break;
            c.out += 2 * read;
            in += utf8_block;
        }
        // The bytes the last block's sequences take at the next one's start (carry is 0, 1 or 3).
        c.in = in + _mm_popcnt_u64(carry);
        // A block the vectors left, or the chunk's last bytes.
        if (c.in >= limit) break;
        if (!read_utf8_until(c, std::min(limit, c.in + utf8_block)))
            return {c.in, static_cast<size_t>(c.out - units) / 2, true};
        if (c.in >= limit) break;
    }
    return {c.in, static_cast<size_t>(c.out - units) / 2, c.in == in_end};
}

// Where the last `count` sequences before `end` begin, none of them before `start` (the
// sequences are whole and well formed: each has one byte that is no continuation byte).
ICV_AVX512_STEP const unsigned char* back_over_sequences(const unsigned char* start,
                                                         const unsigned char* end, size_t count) {
    while (count != 0) {
        const size_t window = std::min(static_cast<size_t>(end - start), utf8_block);
        const unsigned char* const from = end - window;
        const __mmask64 in_window = _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(window));
        const __m512i bytes = _mm512_maskz_loadu_epi8(in_window, from);
        // Signed, 0x80..0xBF are the bytes below -64.
        const uint64_t firsts =
            _mm512_cmpge_epi8_mask(bytes, _mm512_set1_epi8(-64)) & in_window;
        const size_t found = bits_in(firsts);
        if (found >= count)
            return from + _tzcnt_u64(_pdep_u64(uint64_t{1} << (found - count), firsts));
        count -= found;
        end = from;
    }
    return end;
}

// The input bytes of the units in [from, to) that the writing put as "?".
size_t replaced_bytes_of(const unsigned char* from, const unsigned char* to) {
    size_t bytes = 0;
    for (; from != to; from += 2) {
        const uint32_t unit = unit_at<unit_order::little>(from);
        if (ucs2le_iso2022kr_run_code.code[unit] == RUN_UNMAPPABLE) bytes += unit < 0x800 ? 2 : 3;
    }
    return bytes;
}

}  // namespace

// The kernel's UTF-8 reader (kernels/utf8_reader.h): the input read as one chunk.
ICV_AVX512 utf8_result read_utf8_avx512(const utf8_job& job) {
    const unsigned char* const end = job.in + job.len;
    const chunk_reading reading = read_chunk(job.in, end, end, job.units);
    return {static_cast<size_t>(reading.end - job.in), reading.units};
}

ICV_AVX512 utf8_encode_result avx512_utf8_encode(const utf8_encode_job& job) {
    alignas(64) unsigned char units[2 * buffer_units];
    const unsigned char* const in_end = job.in + job.len;
    const unsigned char* in = job.in;  // where the units in the buffer begin
    const unsigned char* read = job.in;  // where the reading goes on
    size_t pending = 0;                  // units in the buffer from an earlier chunk
    unsigned char* out = job.out;
    unsigned char* const out_end = job.out + job.room;
    unsigned shift = job.shifted_out;
    unsigned shift_before_last = job.shifted_out;
    size_t replaced_bytes = 0;
    for (size_t chunk = first_chunk;; chunk = std::min(2 * chunk, longest_chunk)) {
        const chunk_reading reading =
            read_chunk(read, read + std::min(chunk, static_cast<size_t>(in_end - read)), in_end,
                       units + 2 * pending);
        read = reading.end;
        const size_t count = pending + reading.units;
        const encode_job writing = {units, count, out, static_cast<size_t>(out_end - out),
                                    shift, job.designated, job.question_marks};
        encode_cursor c(writing);
        c.shift_before_last = shift_before_last;
        // Whole blocks while more chunks may follow. All of the units after the last chunk,
        // where a whole block is left (the room or the run ends in it), and after the first
        // chunk, so that a run that ends early ends there.
        encode_blocks<unit_order::little>(c, false);
        const bool ends = reading.last || reading.units == 0;
        const bool all = ends || chunk == first_chunk ||
                         static_cast<size_t>(c.in_end - c.in) / 2 >= encode_block_units;
        if (all) encode_units<unit_order::little>(c);
        const size_t done = static_cast<size_t>(c.in - units) / 2;
        if (c.replaced != 0) replaced_bytes += replaced_bytes_of(units, c.in);
        out = c.out;
        shift = c.shift;
        shift_before_last = c.shift_before_last;
        const size_t remaining = count - done;
        in = back_over_sequences(in, read, remaining);
        if (ends || (all && remaining != 0)) break;
        // The units left, if any, begin the next chunk's.
        const __m512i first = _mm512_loadu_si512(c.in);
        const __m512i second = _mm512_loadu_si512(c.in + 64);
        _mm512_store_si512(units, first);
        _mm512_store_si512(units + 64, second);
        pending = remaining;
    }
    return {static_cast<size_t>(in - job.in), static_cast<size_t>(out - job.out), shift,
            shift_before_last, replaced_bytes};
}

}  // namespace icv::kernels

#endif  // defined(__x86_64__) && !defined(ICV_NO_SIMD)

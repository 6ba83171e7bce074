// The common case of UCS-2LE to ISO-2022-KR, converted a run at a time: ASCII and KS X 1001
// characters, with the shift bytes they need, and under the default policy the "?" for a
// character the codec lacks, exactly as the per-character loop would write them. The run stops
// before anything else that takes a decision of that loop: the first Korean character before
// the designator, NUL (its treatment depends on the one-shot rules), a byte-order mark, illegal
// input, a character the codec lacks under another policy, a cut-off code unit, or a character
// whose bytes might not fit.
//
// Prose switches between Korean and ASCII every few characters (spaces, punctuation), so the
// shift bytes are written without branching on them; long ASCII runs go eight units at a time.
// The writer's state and its snapshot are left as the loop leaves them: the snapshot is the
// state before the last character written.
#ifndef ICV_MODULES_UCS2LE_ISO2022KR_RUNS_H
#define ICV_MODULES_UCS2LE_ISO2022KR_RUNS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>


#include "encodings/ISO2022-KR.h"
#include "encodings/UCS-2.h"
#include "encodings/ksx1001.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/simd.h"

// What a run writes for each code unit, after the shift it may need: an ASCII character as
// c * 256 (one byte, c, and a zero), a KS X 1001 character as its two bytes, 0 for a unit that
// leaves the run. Double-byte codes have a non-zero second byte, ASCII ones a zero one.
// A character the codec lacks is RUN_UNMAPPABLE: under the default policy the run writes the
// "?" the loop would write, and counts it.
inline constexpr uint16_t RUN_UNMAPPABLE = 0xFFFF;  // above every code, ASCII or KS X 1001
inline constexpr uint32_t RUN_QUESTION_MARK = uint32_t{'?'} << 8;

struct ucs2le_iso2022kr_run_codes {
    uint16_t code[0x10000];
};

constexpr ucs2le_iso2022kr_run_codes make_ucs2le_iso2022kr_run_codes() {
    ucs2le_iso2022kr_run_codes table{};
    for (uint32_t c = 0x01; c < 0x80; ++c) table.code[c] = static_cast<uint16_t>(c << 8);
    for (uint32_t c = 0x80; c < 0x10000; ++c) {
        const bool illegal = is_ucs2_noncharacter_or_surrogate(c) || c == UCS2_BYTE_ORDER_MARK;
        table.code[c] = ksx1001_encode.inc[c] != 0 ? ksx1001_encode.inc[c]
                        : illegal                  ? 0
                                                   : RUN_UNMAPPABLE;
    }
    return table;
}

inline constexpr ucs2le_iso2022kr_run_codes ucs2le_iso2022kr_run_code =
    make_ucs2le_iso2022kr_run_codes();

struct ucs2le_iso2022kr_runs {
    static constexpr bool available = true;
    // At most one shift byte and two character bytes per unit.
    static constexpr size_t max_bytes_per_unit = 3;
    static constexpr size_t chunk_units = 32;

    static uint32_t unit_at(const unsigned char* in) {
        return in[0] | (static_cast<uint32_t>(in[1]) << 8);
    }

    // Shifted in: copies plain ASCII, eight units at a time, while at least eight are.
    static void copy_ascii_blocks(const unsigned char*& in, unsigned char*& out, size_t count) {
#if ICV_USE_SSE2
        // As signed 16-bit values, the plain ASCII units are those above 0 and below 0x80.
        const __m128i zero = _mm_setzero_si128();
        const __m128i first_non_ascii = _mm_set1_epi16(0x80);
        for (; count >= 8; count -= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            const __m128i plain = _mm_and_si128(_mm_cmpgt_epi16(units, zero),
                                                _mm_cmplt_epi16(units, first_non_ascii));
            if (_mm_movemask_epi8(plain) != 0xFFFF) return;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
            in += 16;
            out += 8;
        }
#else
        (void)in;
        (void)out;
        (void)count;
#endif
    }

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        // The first read of a stream assigns the byte order: leave it to the reader.
        if (!unicode_byte_order_assigned(st->from_enc_udata)) return false;
        // Before the designator the first Korean character goes the ordinary way, which
        // writes it; ASCII runs on.
        const uint32_t designated = iso2022kr_writer_designated(st->to_enc_udata) ? 1 : 0;

        const auto* const in_start = reinterpret_cast<const unsigned char*>(*inbuf);
        const unsigned char* in = in_start;
        const unsigned char* const in_end = in + (*inbytesleft & ~size_t{1});
        auto* const out_start = reinterpret_cast<unsigned char*>(*outbuf);
        unsigned char* out = out_start;
        unsigned char* const out_end = out + *outbytesleft;
        uint32_t shift = iso2022kr_writer_shift(st->to_enc_udata);
        uint32_t shift_before_last = shift;  // the shift state before the last unit written
        // Characters the codec lacks become "?" here only when nothing else would be done
        // with them: no discard, no hexadecimal text, no transliteration library to ask.
        const uint32_t flags = st->flags;
        const bool question_marks =
            (flags & (CONV_NON_ID_DISCARD | CONV_NON_ID_REPLACE_HEX)) == 0 &&
            !((flags & CONV_NON_ID_TRANSLITERATE) && st->translit_func != nullptr);
        size_t unmappable = 0;

        for (;;) {
            // Units that surely fit, whatever they are: no room check per unit below.
            size_t count = std::min(static_cast<size_t>(in_end - in) / 2,
                                    static_cast<size_t>(out_end - out) / max_bytes_per_unit);
            if (count == 0) break;
            if (shift == 0) {
                const unsigned char* const block_start = in;
                copy_ascii_blocks(in, out, count);
                count -= static_cast<size_t>(in - block_start) / 2;
                if (in != block_start) shift_before_last = 0;
            }
            // Then unit by unit, without a branch on the kind of character: the shift byte is
            // written always and kept only when the state changes, and two character bytes,
            // the second of an ASCII character being a zero that the next unit writes over.
            // After the last unit nothing does: the bytes the chunk may reach are kept first,
            // and the one past the output is put back.
            const size_t chunk = std::min(count, chunk_units);
            unsigned char kept[chunk_units * max_bytes_per_unit];
            unsigned char* const chunk_out = out;
            std::memcpy(kept, chunk_out, chunk * max_bytes_per_unit);
            const unsigned char* const stop = in + 2 * chunk;
            bool left_run = false;
            while (in != stop) {
                uint32_t code = ucs2le_iso2022kr_run_code.code[unit_at(in)];
                if (code - 1 >= RUN_UNMAPPABLE - 1) {  // 0 or RUN_UNMAPPABLE
                    if (code == 0 || !question_marks) {
                        left_run = true;
                        break;
                    }
                    code = RUN_QUESTION_MARK;
                    ++unmappable;
                }
                const uint32_t double_byte = (code & 0xFF) != 0;
                if (double_byte > designated) {
                    left_run = true;
                    break;
                }
                out[0] = static_cast<unsigned char>(ISO2022KR_SI - double_byte);  // SO = SI - 1
                out += double_byte ^ shift;
                out[0] = static_cast<unsigned char>(code >> 8);
                out[1] = static_cast<unsigned char>(code);
                out += 1 + double_byte;
                shift_before_last = shift;
                shift = double_byte;
                in += 2;
            }
            // Only after an ASCII character (shifted in at the end) lies a byte written too
            // many; after a Korean one the output may end at the end of the room.
            if (out != chunk_out && shift == 0) *out = kept[out - chunk_out];
            if (left_run) break;
        }

        const size_t consumed = static_cast<size_t>(in - in_start);
        if (consumed == 0) return false;
        iso2022kr_writer_after_characters(st->to_enc_udata, shift_before_last, shift);
        st->non_id_count += unmappable * 2;  // counted by the bytes each one took
        st->raw_len = 0;  // as the loop leaves it after each character
        const size_t written = static_cast<size_t>(out - out_start);
        *inbuf += consumed;
        *inbytesleft -= consumed;
        *outbuf += written;
        *outbytesleft -= written;
        return *inbytesleft == 0 || *outbytesleft == 0;
    }
};

#endif  // ICV_MODULES_UCS2LE_ISO2022KR_RUNS_H

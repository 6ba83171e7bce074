// The common case of UCS-2LE to ISO-2022-KR, converted a run at a time: ASCII and KS X 1001
// characters, with the shift and designator bytes they need, exactly as the writer would put
// them. The run stops before anything that takes a decision of the per-character loop: NUL
// (its treatment depends on the one-shot rules), a byte-order mark, illegal input, a character
// the codec lacks, a cut-off code unit, or a character whose bytes do not fit.
//
// Within a run the writer's state changes only at the boundaries between ASCII and Korean, so
// the run is two tight loops, one per shift state, with the shift written between them. The
// target's snapshot is left alone: the loop takes a new one before every write that could
// need it.
#ifndef ICV_MODULES_UCS2LE_ISO2022KR_RUNS_H
#define ICV_MODULES_UCS2LE_ISO2022KR_RUNS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "encodings/ISO2022-KR.h"
#include "encodings/UCS-2.h"
#include "encodings/ksx1001.h"
#include "generic_iconv/generic_iconv.h"

struct ucs2le_iso2022kr_runs {
    static constexpr bool available = true;

    static uint32_t unit_at(const unsigned char* in) {
        return in[0] | (static_cast<uint32_t>(in[1]) << 8);
    }
    static bool is_plain_ascii(uint32_t c) { return c - 1 < 0x7F; }  // 0x01..0x7F
    // The internal code of a KS X 1001 character, 0 for anything else.
    static uint32_t double_byte_inc(uint32_t c) { return c < 0x80 ? 0 : ksx1001_encode.inc[c]; }

    // Shifted in: copies plain ASCII characters, up to `count` of them.
    static void copy_ascii(const unsigned char*& in, unsigned char*& out, size_t count) {
        const unsigned char* const stop = in + 2 * count;
#if defined(__SSE2__)
        // Eight units at a time while all of them are 0x01..0x7F.
        // As signed 16-bit values, the plain ASCII units are those above 0 and below 0x80.
        const __m128i zero = _mm_setzero_si128();
        const __m128i first_non_ascii = _mm_set1_epi16(0x80);
        while (stop - in >= 16) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            const __m128i plain = _mm_and_si128(_mm_cmpgt_epi16(units, zero),
                                                _mm_cmplt_epi16(units, first_non_ascii));
            if (_mm_movemask_epi8(plain) != 0xFFFF) break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
            in += 16;
            out += 8;
        }
#endif
        while (in != stop) {
            const uint32_t c = unit_at(in);
            if (!is_plain_ascii(c)) return;
            *out++ = static_cast<unsigned char>(c);
            in += 2;
        }
    }

    // Shifted out: writes KS X 1001 characters as their two bytes, up to `count` of them.
    static void copy_double_byte(const unsigned char*& in, unsigned char*& out, size_t count) {
        const unsigned char* const stop = in + 2 * count;
        while (in != stop) {
            const uint32_t inc = double_byte_inc(unit_at(in));
            if (inc == 0) return;
            out[0] = static_cast<unsigned char>(inc >> 8);
            out[1] = static_cast<unsigned char>(inc);
            out += 2;
            in += 2;
        }
    }

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        // The first read of a stream assigns the byte order: leave it to the reader.
        if (static_cast<const unicode_udata*>(st->from_enc_udata)->setup == 0) return false;
        auto* ust = static_cast<iso2022kr_udata*>(st->to_enc_udata);

        const auto* const in_start = reinterpret_cast<const unsigned char*>(*inbuf);
        const unsigned char* in = in_start;
        const unsigned char* const in_end = in + (*inbytesleft & ~size_t{1});
        auto* const out_start = reinterpret_cast<unsigned char*>(*outbuf);
        unsigned char* out = out_start;
        unsigned char* const out_end = out + *outbytesleft;
        unsigned shift = ust->curr_states._shift_state;
        unsigned designated = ust->curr_states._designated;

        while (in != in_end) {
            const size_t units = static_cast<size_t>(in_end - in) / 2;
            const size_t room = static_cast<size_t>(out_end - out);
            if (shift == 0) {
                copy_ascii(in, out, units < room ? units : room);
                if (in == in_end) break;
                // A KS X 1001 character: shift out, announcing the set first if need be.
                const uint32_t inc = double_byte_inc(unit_at(in));
                const size_t need = (designated ? 0 : sizeof(ISO2022KR_DESIGNATOR)) + 3;
                if (inc == 0 || static_cast<size_t>(out_end - out) < need) break;
                if (!designated) {
                    std::memcpy(out, ISO2022KR_DESIGNATOR, sizeof(ISO2022KR_DESIGNATOR));
                    out += sizeof(ISO2022KR_DESIGNATOR);
                    designated = 1;
                }
                out[0] = ISO2022KR_SO;
                out[1] = static_cast<unsigned char>(inc >> 8);
                out[2] = static_cast<unsigned char>(inc);
                out += 3;
                shift = 1;
            } else {
                copy_double_byte(in, out, units < room / 2 ? units : room / 2);
                if (in == in_end) break;
                // An ASCII character: shift in.
                const uint32_t c = unit_at(in);
                if (!is_plain_ascii(c) || out_end - out < 2) break;
                out[0] = ISO2022KR_SI;
                out[1] = static_cast<unsigned char>(c);
                out += 2;
                shift = 0;
            }
            in += 2;
        }

        const size_t consumed = static_cast<size_t>(in - in_start);
        if (consumed == 0) return false;
        ust->curr_states._shift_state = shift;
        ust->curr_states._designated = designated;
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

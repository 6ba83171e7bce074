// The common case of ISO-2022-KR to UCS-2LE, converted a run at a time: the reader's side is
// modules/iso2022kr_source_runs.h; here, what the pair's run writes and the table of the
// code point of each pair.
#ifndef ICV_MODULES_ISO2022KR_UCS2LE_RUNS_H
#define ICV_MODULES_ISO2022KR_UCS2LE_RUNS_H

#include <cstddef>
#include <cstdint>


#include "encodings/ISO2022-KR.h"
#include "encodings/UCS-2.h"
#include "encodings/ksx1001.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/simd.h"
#include "modules/iso2022kr_source_runs.h"

// The code point of each two-byte pair as it stands in the input while shifted out, 0 for a
// pair that is no KS X 1001 character (a byte outside 0x21..0x7E included): one lookup per
// pair, no range checks.
struct iso2022kr_ucs2le_pair_table {
    uint16_t code_point[0x10000];
};

constexpr iso2022kr_ucs2le_pair_table make_iso2022kr_ucs2le_pair_table() {
    iso2022kr_ucs2le_pair_table table{};
    for (uint32_t pair = 0; pair < 0x10000; ++pair)
        if (ksx1001_decode_index::covers(pair))
            table.code_point[pair] = ksx1001_decode.code_point[ksx1001_decode_index::slot(pair)];
    return table;
}

inline constexpr iso2022kr_ucs2le_pair_table iso2022kr_ucs2le_pair =
    make_iso2022kr_ucs2le_pair_table();

// How the run writes UCS-2LE: two bytes per character.
struct iso2022kr_ucs2le_writer {
    static constexpr size_t least_bytes = 2;

    // The first write of a stream assigns the byte order: leave it to the writer.
    static bool ready(const iconv_state* st) {
        return unicode_byte_order_assigned(st->to_enc_udata);
    }

    // Shifted in: widens plain bytes to UCS-2LE sixteen at a time while all sixteen are.
    static void widen_plain_blocks(const unsigned char*& in, const unsigned char* in_end,
                                   unsigned char*& out, const unsigned char* out_end) {
#if ICV_USE_SSE2
        const __m128i zero = _mm_setzero_si128();
        const __m128i so = _mm_set1_epi8(ISO2022KR_SO);
        const __m128i si = _mm_set1_epi8(ISO2022KR_SI);
        const __m128i esc = _mm_set1_epi8(ISO2022KR_ESC);
        while (in_end - in >= 16 && out_end - out >= 32) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            // Signed: bytes of 0x80 and above are negative, so "above zero" takes them out.
            const __m128i special = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, so), _mm_cmpeq_epi8(bytes, si)),
                _mm_cmpeq_epi8(bytes, esc));
            const __m128i plain = _mm_andnot_si128(special, _mm_cmpgt_epi8(bytes, zero));
            if (_mm_movemask_epi8(plain) != 0xFFFF) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(bytes, zero));
            in += 16;
            out += 32;
        }
#else
        (void)in;
        (void)in_end;
        (void)out;
        (void)out_end;
#endif
    }

    // Shifted in: plain bytes one by one, and in blocks once a run of them is long; the
    // number of characters written.
    static size_t plain(const unsigned char*& in, const unsigned char* in_end,
                        unsigned char*& out, const unsigned char* out_end) {
        const unsigned char* const start = in;
        for (int i = 0; i < 16; ++i) {
            if (in == in_end || out_end - out < 2 || !iso2022kr_plain_byte(*in))
                return static_cast<size_t>(in - start);
            out[0] = *in++;
            out[1] = 0;
            out += 2;
        }
        widen_plain_blocks(in, in_end, out, out_end);
        while (in != in_end && out_end - out >= 2 && iso2022kr_plain_byte(*in)) {
            out[0] = *in++;
            out[1] = 0;
            out += 2;
        }
        return static_cast<size_t>(in - start);
    }

    // Shifted out: KS X 1001 pairs; the number of characters written.
    static size_t pairs(const unsigned char*& in, const unsigned char* in_end,
                        unsigned char*& out, const unsigned char* out_end) {
        const unsigned char* const start = in;
        while (in_end - in >= 2 && out_end - out >= 2) {
            const uint32_t cp = iso2022kr_ucs2le_pair.code_point[(in[0] << 8) | in[1]];
            if (cp == 0) break;  // no character, or not a pair: the reader decides
            out[0] = static_cast<unsigned char>(cp);
            out[1] = static_cast<unsigned char>(cp >> 8);
            out += 2;
            in += 2;
        }
        return static_cast<size_t>(in - start) / 2;
    }

};

// The pair's run converter.
struct iso2022kr_ucs2le_runs : iso2022kr_source_runs<iso2022kr_ucs2le_writer> {};

#endif  // ICV_MODULES_ISO2022KR_UCS2LE_RUNS_H

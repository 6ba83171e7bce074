// The common case of ISO-2022-KR to UCS-2LE, converted a run at a time: ASCII while shifted in,
// KS X 1001 pairs while shifted out, and the shift bytes between them, exactly as the reader
// and the writer would take them one character at a time. The run stops before anything that
// takes a decision of the per-character loop: ESC (the designator is the reader's), NUL, a
// byte the state does not allow, a pair with no character, a pair cut off by the end of the
// input, or no room for two more bytes. Shift bytes count only with the character after them,
// as the reader consumes them: a run never ends just after one. The reader's state and its
// snapshot are left as the loop leaves them: the snapshot is the state in which the last
// character's read began.
#ifndef ICV_MODULES_ISO2022KR_UCS2LE_RUNS_H
#define ICV_MODULES_ISO2022KR_UCS2LE_RUNS_H

#include <cstddef>
#include <cstdint>


#include "encodings/ISO2022-KR.h"
#include "encodings/UCS-2.h"
#include "encodings/ksx1001.h"
#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/simd.h"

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

struct iso2022kr_ucs2le_runs {
    static constexpr bool available = true;

    // A byte that shifted in stands for itself: 0x01..0x7F but SO, SI and ESC.
    static bool is_plain_byte(unsigned b) {
        return b - 1 < 0x7F && b != ISO2022KR_SO && b != ISO2022KR_SI && b != ISO2022KR_ESC;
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

    // Shifted in: plain bytes one by one, and in blocks once a run of them is long.
    static void widen_plain(const unsigned char*& in, const unsigned char* in_end,
                            unsigned char*& out, const unsigned char* out_end) {
        for (int i = 0; i < 16; ++i) {
            if (in == in_end || out_end - out < 2 || !is_plain_byte(*in)) return;
            out[0] = *in++;
            out[1] = 0;
            out += 2;
        }
        widen_plain_blocks(in, in_end, out, out_end);
        while (in != in_end && out_end - out >= 2 && is_plain_byte(*in)) {
            out[0] = *in++;
            out[1] = 0;
            out += 2;
        }
    }

    // Shifted out: KS X 1001 pairs.
    static void decode_pairs(const unsigned char*& in, const unsigned char* in_end,
                             unsigned char*& out, const unsigned char* out_end) {
        while (in_end - in >= 2 && out_end - out >= 2) {
            const uint32_t cp = iso2022kr_ucs2le_pair.code_point[(in[0] << 8) | in[1]];
            if (cp == 0) return;  // no character, or not a pair: the reader decides
            out[0] = static_cast<unsigned char>(cp);
            out[1] = static_cast<unsigned char>(cp >> 8);
            out += 2;
            in += 2;
        }
    }

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        // The first write of a stream assigns the byte order: leave it to the writer.
        if (!unicode_byte_order_assigned(st->to_enc_udata)) return false;
        // Only where the reader's parse state and shift state agree.
        const int boundary_mode = iso2022kr_reader_boundary_mode(st->from_enc_udata);
        if (boundary_mode < 0) return false;
        const bool shifted_out = boundary_mode == 1;
        const uint32_t states = iso2022kr_pack_state(st->from_enc_udata);

        const auto* const in_start = reinterpret_cast<const unsigned char*>(*inbuf);
        const unsigned char* in = in_start;
        const unsigned char* const in_end = in + *inbytesleft;
        auto* const out_start = reinterpret_cast<unsigned char*>(*outbuf);
        unsigned char* out = out_start;
        unsigned char* const out_end = out + *outbytesleft;
        bool mode = shifted_out;          // at `in`, shift bytes read
        const unsigned char* done = in;   // after the last character converted
        bool done_mode = shifted_out;     // the mode there
        uint32_t last_began = states;  // the reader's state where the last character began

        for (;;) {
            unsigned char* const before = out;
            if (mode) {
                decode_pairs(in, in_end, out, out_end);
            } else {
                widen_plain(in, in_end, out, out_end);
            }
            if (out != before) {
                // Each character writes two bytes. The last began after the one before it, in
                // this mode when that one is of this stretch, else where the previous stretch
                // ended, the shift bytes between them included.
                const bool one_character = out - before == 2;
                if (!one_character || done != in_start)
                    last_began = iso2022kr_reader_after_character(
                        states, one_character ? done_mode : mode);
                done = in;
                done_mode = mode;
            }
            if (in == in_end || out_end - out < 2) break;
            const unsigned b = *in;
            if (b != ISO2022KR_SO && b != ISO2022KR_SI) break;
            mode = b == ISO2022KR_SO;
            ++in;
        }

        // Shift bytes after the last character stay for the reader, with that character's mode.
        const size_t consumed = static_cast<size_t>(done - in_start);
        if (consumed == 0) return false;
        iso2022kr_set_state(st->from_enc_udata,
                            iso2022kr_reader_after_character(states, done_mode), last_began);
        st->raw_len = 0;  // as the loop leaves it after each character
        const size_t written = static_cast<size_t>(out - out_start);  // shifts write nothing
        *inbuf += consumed;
        *inbytesleft -= consumed;
        *outbuf += written;
        *outbytesleft -= written;
        return *inbytesleft == 0 || *outbytesleft == 0;
    }
};

#endif  // ICV_MODULES_ISO2022KR_UCS2LE_RUNS_H

// The common case of EUC-KR to ISO-2022-KR, converted a run at a time: ASCII, and the KS X 1001
// characters in GR, which become their 7-bit bytes, with the shift bytes they need, exactly as
// the per-character loop would write them. Each two-byte code goes through the EUC-KR codec's
// table and then the table of the UCS-2LE pair (kernels/run_tables.h), built into
// one at compile time, so a character cannot come out otherwise than through the loop. The run
// stops before anything else: the first Korean character before the designator, NUL, a byte
// that begins no character, a code with no character, a code cut off by the end of the input,
// or a character whose bytes might not fit. EUC-KR has no state; the writer's state and its
// snapshot are left as the loop leaves them.
#ifndef ICV_MODULES_EUCKR_ISO2022KR_RUNS_H
#define ICV_MODULES_EUCKR_ISO2022KR_RUNS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "encodings/EUC-KR.h"
#include "encodings/ISO2022-KR.h"
#include "encodings/ksx1001.h"
#include "generic_iconv/generic_iconv.h"
#include "kernels/run_tables.h"

// What the run writes for the two bytes at the input, first * 256 + second: for a two-byte code
// its ISO-2022-KR code, for an ASCII first byte that byte times 256 (one byte written); 0 for a
// code that is no character, for NUL, for bytes that begin no character, and for what the run
// leaves to the loop: one lookup per character, no range checks.
struct euckr_iso2022kr_code_table {
    uint16_t code[0x10000];
};

constexpr euckr_iso2022kr_code_table make_euckr_iso2022kr_code_table() {
    const ksx1001_decode_index decode = make_ksx1001_decode_index();
    const icv::kernels::ucs2le_iso2022kr_run_codes run_codes =
        icv::kernels::make_ucs2le_iso2022kr_run_codes();
    euckr_iso2022kr_code_table table{};
    for (uint32_t lead = 0xA1; lead <= 0xFE; ++lead)
        for (uint32_t trail = 0xA1; trail <= 0xFE; ++trail) {
            // What euckr_code_point gives, then what the UCS-2LE pair's run writes for it.
            const uint32_t cp = decode.code_point[ksx1001_decode_index::slot(
                ((lead << 8) | trail) & KSX1001_7BIT_MASK)];
            const uint32_t code = cp == 0 || cp >= 0x10000 ? 0 : run_codes.code[cp];
            table.code[(lead << 8) | trail] =
                code == icv::kernels::RUN_UNMAPPABLE || (code & 0xFF) == 0 ? 0 : static_cast<uint16_t>(code);
        }
    // An ASCII byte (NUL but) stands for itself whatever follows it: its code is the byte
    // times 256, as the UCS-2LE pair's table has it, with a zero second byte.
    for (uint32_t lead = 0x01; lead < 0x80; ++lead)
        for (uint32_t next = 0; next < 0x100; ++next)
            table.code[(lead << 8) | next] = static_cast<uint16_t>(lead << 8);
    return table;
}

// Only the pair's own conversion (one source of the codec library) includes this header.
inline constexpr euckr_iso2022kr_code_table euckr_iso2022kr_code =
    make_euckr_iso2022kr_code_table();

// Four input bytes as loaded on a little-endian machine: the first the lowest.
inline uint32_t little_endian(uint32_t loaded) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(loaded);
    return loaded;
}

struct euckr_iso2022kr_runs {
    static constexpr bool available = true;

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        const bool designated = iso2022kr_writer_designated(st->to_enc_udata);
        const auto* const in_start = reinterpret_cast<const unsigned char*>(*inbuf);
        const unsigned char* in = in_start;
        const unsigned char* const in_end = in + *inbytesleft;
        auto* const out_start = reinterpret_cast<unsigned char*>(*outbuf);
        unsigned char* out = out_start;
        unsigned char* const out_end = out + *outbytesleft;
        unsigned shift = iso2022kr_writer_shift(st->to_enc_udata);
        unsigned shift_before_last = shift;

        // While three more bytes surely fit, no room check and no branch on the kind of
        // character: the shift byte is written always and kept only when the state changes,
        // then two bytes, the second of an ASCII character a zero that the next character
        // writes over. After the last one nothing does: that byte, which nothing before it
        // wrote, is put back as it was.
        unsigned char beyond = 0;  // the original of the byte past an ASCII character
        const unsigned char* const tight_start = in;
        // Two characters at a time from one load of four bytes, so that where the second
        // begins is known without waiting for a load of the first's byte.
        while (in_end - in >= 4 && out_end - out >= 6) {
            uint32_t x;
            std::memcpy(&x, in, sizeof x);
            x = little_endian(x);
            const unsigned first_double = (x >> 7) & 1;
            const unsigned second_at = 8 * (1 + first_double);
            const unsigned second_double = (x >> (second_at + 7)) & 1;
            const uint32_t first = euckr_iso2022kr_code.code[((x & 0xFF) << 8) | ((x >> 8) & 0xFF)];
            const uint32_t second = euckr_iso2022kr_code.code[(((x >> second_at) & 0xFF) << 8) |
                                                              ((x >> (second_at + 8)) & 0xFF)];
            if (first == 0 || second == 0 ||
                (first_double | second_double) > (designated ? 1u : 0u))
                break;
            for (const auto& [code, double_byte] :
                 {std::pair{first, first_double}, std::pair{second, second_double}}) {
                beyond = out[1 + (double_byte ^ shift)];
                out[0] = static_cast<unsigned char>(ISO2022KR_SI - double_byte);
                out += double_byte ^ shift;
                out[0] = static_cast<unsigned char>(code >> 8);
                out[1] = static_cast<unsigned char>(code);
                out += 1 + double_byte;
                shift_before_last = shift;
                shift = double_byte;
            }
            in += 2 + first_double + second_double;
        }
        while (in_end - in >= 2 && out_end - out >= 3) {
            const uint32_t code = euckr_iso2022kr_code.code[(in[0] << 8) | in[1]];
            // The kind from the input byte, not from the code: where the next character
            // begins does not wait for the table. A code that is not 0 agrees with it.
            const unsigned double_byte = in[0] >> 7;
            if (code == 0 || double_byte > (designated ? 1u : 0u)) break;
            beyond = out[1 + (double_byte ^ shift)];
            out[0] = static_cast<unsigned char>(ISO2022KR_SI - double_byte);  // SO = SI - 1
            out += double_byte ^ shift;
            out[0] = static_cast<unsigned char>(code >> 8);
            out[1] = static_cast<unsigned char>(code);
            out += 1 + double_byte;
            in += 1 + double_byte;
            shift_before_last = shift;
            shift = double_byte;
        }
        if (in != tight_start && shift == 0) *out = beyond;
        // Near the ends: a stretch at a time, with the room checked.
        for (;;) {
            // A stretch of characters of the current shift state, without shift bytes.
            const unsigned char* const stretch = in;
            if (shift == 0) {
                const size_t room = static_cast<size_t>(out_end - out);
                const unsigned char* const end =
                    static_cast<size_t>(in_end - in) < room ? in_end : in + room;
                while (in != end && *in - 1u < 0x7Fu) *out++ = *in++;  // ASCII but NUL
            } else {
                while (in_end - in >= 2 && out_end - out >= 2) {
                    const uint32_t code = euckr_iso2022kr_code.code[(in[0] << 8) | in[1]];
                    if ((code & 0xFF) == 0) break;  // not a two-byte code
                    out[0] = static_cast<unsigned char>(code >> 8);
                    out[1] = static_cast<unsigned char>(code);
                    out += 2;
                    in += 2;
                }
            }
            if (in != stretch) shift_before_last = shift;
            if (in == in_end) break;

            // The character after it, which needs the other shift state, or ends the run.
            const unsigned b = *in;
            if (shift != 0 && b - 1u < 0x7Fu) {
                if (out_end - out < 2) break;
                *out++ = ISO2022KR_SI;
                *out++ = static_cast<unsigned char>(b);
                ++in;
            } else if (shift == 0 && designated && in_end - in >= 2) {
                const uint32_t code = euckr_iso2022kr_code.code[(b << 8) | in[1]];
                if ((code & 0xFF) == 0 || out_end - out < 3) break;  // not a two-byte code
                out[0] = ISO2022KR_SO;
                out[1] = static_cast<unsigned char>(code >> 8);
                out[2] = static_cast<unsigned char>(code);
                out += 3;
                in += 2;
            } else {
                break;
            }
            shift_before_last = shift;
            shift ^= 1;
        }

        const size_t consumed = static_cast<size_t>(in - in_start);
        if (consumed == 0) return false;
        iso2022kr_writer_after_characters(st->to_enc_udata, shift_before_last, shift);
        st->raw_len = 0;  // as the loop leaves it after each character
        const size_t written = static_cast<size_t>(out - out_start);
        *inbuf += consumed;
        *inbytesleft -= consumed;
        *outbuf += written;
        *outbytesleft -= written;
        return *inbytesleft == 0 || *outbytesleft == 0;
    }
};

#endif  // ICV_MODULES_EUCKR_ISO2022KR_RUNS_H

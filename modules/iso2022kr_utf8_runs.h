// The common case of ISO-2022-KR to UTF-8, converted a run at a time: the reader's side is
// modules/iso2022kr_source_runs.h; here, what the run writes: ASCII as itself, a KS X 1001
// character as the two or three bytes of its code point (the table of the UCS-2LE pair's
// kernels gives it), exactly as the UTF-8 writer writes them. The UTF-8 writer has no state.
#ifndef ICV_MODULES_ISO2022KR_UTF8_RUNS_H
#define ICV_MODULES_ISO2022KR_UTF8_RUNS_H

#include <cstddef>
#include <cstdint>

#include "encodings/ISO2022-KR.h"
#include "encodings/UTF-8.h"
#include "generic_iconv/generic_iconv.h"
#include "modules/iso2022kr_source_runs.h"
#include "kernels/run_tables.h"

struct iso2022kr_utf8_writer {
    static constexpr size_t least_bytes = 1;

    static bool ready(const iconv_state*) { return true; }

    static size_t plain(const unsigned char*& in, const unsigned char* in_end, unsigned char*& out,
                        const unsigned char* out_end) {
        const unsigned char* const start = in;
        const size_t room = static_cast<size_t>(out_end - out);
        const unsigned char* const end = static_cast<size_t>(in_end - in) < room ? in_end : in + room;
        while (in != end && iso2022kr_plain_byte(*in)) *out++ = *in++;
        return static_cast<size_t>(in - start);
    }

    static size_t pairs(const unsigned char*& in, const unsigned char* in_end, unsigned char*& out,
                        const unsigned char* out_end) {
        const unsigned char* const start = in;
        while (in_end - in >= 2) {
            const uint32_t cp = icv::kernels::iso2022kr_ucs2le_pair.code_point[(in[0] << 8) | in[1]];
            if (cp == 0) break;  // no character, or not a pair: the reader decides
            if (cp >= 0x800) {
                if (out_end - out < 3) break;
                out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
                out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
                out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                out += 3;
            } else {
                if (out_end - out < 2) break;
                out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
                out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                out += 2;
            }
            in += 2;
        }
        return static_cast<size_t>(in - start) / 2;
    }
};

struct iso2022kr_utf8_runs : iso2022kr_source_runs<iso2022kr_utf8_writer> {};

#endif  // ICV_MODULES_ISO2022KR_UTF8_RUNS_H

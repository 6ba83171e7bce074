// SPDX-License-Identifier: LGPL-2.1-or-later
// INTERNAL -> ISO-2022-KR: glibc's characters become UCS-2 code units staged on the stack, and
// the module writes the ISO-2022-KR straight into glibc's buffer.
#include <gconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "encodings/ucs_common.h"
#include "gconv/conversion.h"
#include "gconv/step_sides.h"
#include "gconv/stream_state.h"
#include "generic_iconv/iconv_common_impl.h"

namespace icv_gconv {
namespace {

// One call of the module on `n` staged code units. `done` becomes the units it took, `lacked`
// the characters among them that ISO-2022-KR lacks; the result is the module's errno, or 0.
int convert_units(iconv_state* st, const unsigned char* units, size_t n, unsigned char** out,
                  unsigned char* outend, size_t* done, size_t* lacked) {
    const char* u = reinterpret_cast<const char*>(units);
    size_t u_left = n * unit_width;
    char* o = reinterpret_cast<char*>(*out);
    size_t o_left = static_cast<size_t>(outend - *out);
    const size_t r = _icv_iconv(st, &u, &u_left, &o, &o_left);
    const int error = r == failed ? errno : 0;
    *done = static_cast<size_t>(u - reinterpret_cast<const char*>(units)) / unit_width;
    *out = reinterpret_cast<unsigned char*>(o);
    // Also after E2BIG, the engine's count is that of what the call did convert.
    *lacked = st->non_id_count / unit_width;
    return error;
}

// Converts the first `n` units one call each, up to the first that the module counts as a
// character ISO-2022-KR lacks, which stays unconverted: the state and the output are put back
// to what they were before it. The module alone judges; `done` becomes the units converted,
// the result is the module's errno, or 0.
int convert_before_first_lacked(iconv_state* st, const unsigned char* units, size_t n,
                                unsigned char** out, unsigned char* outend, size_t* done) {
    *done = 0;
    while (*done < n) {
        const stream_state before = capture(st);
        unsigned char* const out_before = *out;
        size_t took = 0;
        size_t lacked = 0;
        const int error =
            convert_units(st, units + *done * unit_width, 1, out, outend, &took, &lacked);
        if (lacked != 0) {
            install(st, before);
            *out = out_before;
            return 0;
        }
        if (error != 0) return error;
        *done += took;
    }
    return 0;
}

// Whether the module can take the INTERNAL character `ch` as itself. UCS-2 has no form above
// U+FFFF; our UCS-2 reader refuses U+FFFE and U+FFFF as illegal and takes U+FEFF for a mark
// wherever it stands. For glibc each of them is a character (U+FEFF a mark only as the very
// first of a stream), so the bridge treats them as characters ISO-2022-KR lacks.
bool module_takes_as_itself(uint32_t ch, bool first_of_stream) {
    if (ch >= 0xFFFE) return false;
    return ch != UCS_BYTE_ORDER_MARK || first_of_stream;
}

// The character at *in, which the module cannot take as itself: the conversion stops at it,
// or it becomes "?" under //TRANSLIT (the transliteration library has no proposal for any such
// character), or it is left out under ignore. The "?" goes through the module, which shifts
// in for it. Returns __GCONV_OK when the conversion goes on after the character.
int convert_held_back(call& c, const unsigned char** in, unsigned char** out,
                      unsigned char* outend) {
    if (c.strict) return __GCONV_ILLEGAL_INPUT;
    if (c.translit) {
        static constexpr unsigned char question_mark[unit_width] = {'?', 0};
        size_t done = 0;
        size_t lacked = 0;
        const int error = convert_units(c.st, question_mark, 1, out, outend, &done, &lacked);
        if (error == E2BIG) return __GCONV_FULL_OUTPUT;
        if (error != 0 || done != 1) return __GCONV_INTERNAL_ERROR;
    } else {
        begin_reading(c.st);
        c.dropped = true;
    }
    *in += internal_width;
    ++c.irreversible;
    return __GCONV_OK;
}

}  // namespace

int encode(call& c, const unsigned char** in, const unsigned char* inend, unsigned char** out,
           unsigned char* outend) {
    unsigned char units[chunk_characters * unit_width];
    for (;;) {
        const size_t whole = static_cast<size_t>(inend - *in) / internal_width;
        if (whole == 0) return *in == inend ? __GCONV_EMPTY_INPUT : __GCONV_INCOMPLETE_INPUT;
        if (*out == outend) return __GCONV_FULL_OUTPUT;

        size_t n = 0;
        bool held_back = false;
        const bool at_stream_start = !began_reading(c.st);
        while (n < whole && n < chunk_characters) {
            uint32_t ch;
            std::memcpy(&ch, *in + n * internal_width, sizeof ch);
            if (!module_takes_as_itself(ch, at_stream_start && n == 0)) {
                held_back = true;
                break;
            }
            units[n * unit_width] = static_cast<unsigned char>(ch & 0xFF);
            units[n * unit_width + 1] = static_cast<unsigned char>(ch >> 8);
            ++n;
        }

        bool unmappable = false;
        if (n != 0) {
            const stream_state before = capture(c.st);
            unsigned char* const out_before = *out;
            size_t done = 0;
            size_t lacked = 0;
            int error = convert_units(c.st, units, n, out, outend, &done, &lacked);
            if (c.strict && lacked != 0) {
                // Text seldom holds a character ISO-2022-KR lacks, so the chunk went to the
                // module without a look for one. It held one: the conversion stops there, so
                // convert again from the same state only what comes before it.
                install(c.st, before);
                *out = out_before;
                unmappable = true;
                lacked = 0;
                error = convert_before_first_lacked(c.st, units, done, out, outend, &done);
                n = done;
            }
            *in += done * internal_width;
            c.irreversible += lacked;
            // Under //TRANSLIT they were replaced, not left out, even with ignore.
            if (c.ignore && !c.translit && lacked != 0) c.dropped = true;

            if (error == E2BIG) return __GCONV_FULL_OUTPUT;
            if (error == EILSEQ) {
                if (!c.ignore) return __GCONV_ILLEGAL_INPUT;
                *in += internal_width;  // a code unit that is no character
                ++c.irreversible;
                c.dropped = true;
                continue;
            }
            if (error != 0) return __GCONV_INTERNAL_ERROR;
            if (done != n) return __GCONV_INTERNAL_ERROR;
        }
        // The conversion stops at it, with everything before it written.
        if (unmappable) return __GCONV_ILLEGAL_INPUT;
        if (held_back && n == 0) {
            const int status = convert_held_back(c, in, out, outend);
            if (status != __GCONV_OK) return status;
        }
    }
}

}  // namespace icv_gconv

// SPDX-License-Identifier: LGPL-2.1-or-later
// One call's conversion through a lent engine descriptor: what the call asks for (from the
// suffixes of iconv_open), and the two directions, which convert between glibc's buffers and
// the module and stop where glibc's own converters would stop.
#ifndef ICV_GCONV_CONVERSION_H
#define ICV_GCONV_CONVERSION_H

#include <cstddef>

#include "generic_iconv/generic_iconv.h"

namespace icv_gconv {

constexpr size_t failed = static_cast<size_t>(-1);
// Characters handed to the module per call: the UCS-2 staging lives on the stack.
constexpr size_t chunk_characters = 2048;

struct call {
    iconv_state* st;
    bool ignore;           // __GCONV_IGNORE_ERRORS: step over what cannot be converted
    bool translit;         // __GCONV_TRANSLIT: a character ISO-2022-KR lacks is replaced
    bool strict;           // neither: a character ISO-2022-KR lacks stops the conversion, as
                           // in the C library's own converters
    size_t irreversible;   // characters replaced, transliterated or left out
    bool dropped;          // something was left out under ignore
};

// What iconv_open's suffixes asked for, from the step data's flags: //TRANSLIT sets
// __GCONV_TRANSLIT, //IGNORE (and iconv -c) __GCONV_IGNORE_ERRORS. Sets the module's
// behaviour to match.
call call_for(iconv_state* st, int data_flags);

// INTERNAL -> ISO-2022-KR. Returns the gconv status; *in and *out stand after what was
// converted.
int encode(call& c, const unsigned char** in, const unsigned char* inend, unsigned char** out,
           unsigned char* outend);

// ISO-2022-KR -> INTERNAL, likewise.
int decode(call& c, const unsigned char** in, const unsigned char* inend, unsigned char** out,
           unsigned char* outend);

// The step's own direction.
int convert(call& c, const unsigned char** in, const unsigned char* inend, unsigned char** out,
            unsigned char* outend);

// Under ignore glibc's steps report what they left out once the input is used up, so that
// iconv() fails with EILSEQ after converting everything else; so does this one.
int final_status(const call& c, int status);

}  // namespace icv_gconv

#endif  // ICV_GCONV_CONVERSION_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// A stream's state between calls, kept in the mbstate_t of glibc's step data: each descriptor
// has its own, zero at iconv_open, and nothing is called at iconv_close, so the state lives
// there and the engine descriptors that do the work can be lent out per call.
#ifndef ICV_GCONV_STREAM_STATE_H
#define ICV_GCONV_STREAM_STATE_H

#include <gconv.h>

#include <cstdint>

#include "generic_iconv/generic_iconv.h"

namespace icv_gconv {

// The two codecs' states, each packed into a word by its codec. Bit 31 of the UCS-2 word,
// which the codec never uses, marks a stream that has begun, so that the all-zero mbstate_t
// glibc gives a new descriptor always means "initial state".
struct stream_state {
    uint32_t iso2022kr;
    uint32_t ucs2;
};
static_assert(sizeof(stream_state) <= sizeof(__mbstate_t),
              "the stream state must fit the mbstate_t of the step data");

// The state of the stream an engine descriptor is converting.
stream_state capture(iconv_state* st);

// Puts a stream's state into a lent engine descriptor, which may have served another stream.
void install(iconv_state* st, const stream_state& s);

// Whether the module has read anything of this stream yet: only the first character of a
// stream can be a byte-order mark.
bool began_reading(iconv_state* st);

// For a character the bridge leaves out itself, without the module: the stream has begun as
// if the module had read it.
void begin_reading(iconv_state* st);

stream_state stored_state(const __gconv_step_data* data);
void store_state(__gconv_step_data* data, const stream_state& s);

}  // namespace icv_gconv

#endif  // ICV_GCONV_STREAM_STATE_H

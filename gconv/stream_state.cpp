// SPDX-License-Identifier: LGPL-2.1-or-later
// The stream state's words: the codecs pack and unpack their own fields; the bridge only says
// which side of the engine descriptor holds which codec.
#include "gconv/stream_state.h"

#include <cstring>

#include "encodings/ISO2022-KR.h"
#include "encodings/ucs_common.h"
#include "gconv/step_sides.h"
#include "generic_iconv/iconv_common_impl.h"

namespace icv_gconv {
namespace {

constexpr uint32_t stream_begun = 0x80000000u;
static_assert((UNICODE_STATE_BITS & stream_begun) == 0, "the mark must be a bit the codec leaves");

void* iso2022kr_side(iconv_state* st) {
    return writes_iso2022kr() ? st->to_enc_udata : st->from_enc_udata;
}

void* ucs2_side(iconv_state* st) {
    return writes_iso2022kr() ? st->from_enc_udata : st->to_enc_udata;
}

}  // namespace

stream_state capture(iconv_state* st) {
    return {iso2022kr_pack_state(iso2022kr_side(st)),
            unicode_pack_state(ucs2_side(st)) | stream_begun};
}

// The module's own reset first (the end of a stream without output), then the codecs' words.
void install(iconv_state* st, const stream_state& s) {
    _icv_iconv(st, nullptr, nullptr, nullptr, nullptr);
    if ((s.ucs2 & stream_begun) == 0) return;
    iso2022kr_unpack_state(iso2022kr_side(st), s.iso2022kr);
    unicode_unpack_state(ucs2_side(st), s.ucs2 & UNICODE_STATE_BITS);
}

// The UCS-2 reader fixes the byte order at its first read of a stream, whatever it reads.
bool began_reading(iconv_state* st) { return unicode_byte_order_assigned(ucs2_side(st)); }

void begin_reading(iconv_state* st) {
    if (!began_reading(st)) assign_endianness(static_cast<unicode_udata*>(ucs2_side(st)));
}

stream_state stored_state(const __gconv_step_data* data) {
    stream_state s;
    std::memcpy(&s, data->__statep, sizeof s);
    return s;
}

void store_state(__gconv_step_data* data, const stream_state& s) {
    std::memcpy(data->__statep, &s, sizeof s);
}

}  // namespace icv_gconv

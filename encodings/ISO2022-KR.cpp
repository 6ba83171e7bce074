// SPDX-License-Identifier: LGPL-2.1-or-later
#include "encodings/ISO2022-KR.h"

#include "generic_iconv/block_codec.h"

namespace {

// --- the reader: plain bytes shifted in, KS X 1001 pairs shifted out, the shift bytes before
// each character counted with it, as read_iso2022kr_char reads them. It stops before ESC (the
// designator is the per-character reader's), NUL, a byte or a pair the shift state does not
// allow, a pair cut off by the end, and more than a few shift bytes in a row.

constexpr size_t most_shift_bytes = 4;

bool iso2022kr_source_ready(const void* udata) {
    return iso2022kr_reader_boundary_mode(udata) >= 0;
}

bool plain_byte(unsigned b) {
    return b - 1 < 0x7F && b != ISO2022KR_SO && b != ISO2022KR_SI && b != ISO2022KR_ESC;
}

// The code point of the pair at `at`, 0 when it is none.
uint32_t pair_code_point(const unsigned char* at) {
    const uint32_t code = uint32_t{at[0]} << 8 | at[1];
    return ksx1001_decode_index::covers(code)
               ? ksx1001_decode.code_point[ksx1001_decode_index::slot(code)]
               : 0;
}

size_t read_iso2022kr_block(const void* udata, const unsigned char* in, size_t len,
                            uint32_t* code_points, size_t most, size_t* consumed) {
    bool shifted_out = iso2022kr_reader_boundary_mode(udata) == 1;
    size_t at = 0;
    size_t n = 0;
    while (n < most) {
        size_t next = at;
        bool mode = shifted_out;
        while (next < len && next - at < most_shift_bytes &&
               (in[next] == ISO2022KR_SO || in[next] == ISO2022KR_SI))
            mode = in[next++] == ISO2022KR_SO;
        if (next == len) break;
        if (!mode) {
            if (!plain_byte(in[next])) break;
            code_points[n] = in[next];
            next += 1;
        } else {
            if (len - next < 2) break;
            const uint32_t cp = pair_code_point(in + next);
            if (cp == 0) break;
            code_points[n] = cp;
            next += 2;
        }
        ++n;
        shifted_out = mode;
        at = next;
    }
    *consumed = at;
    return n;
}

// Read again to the end of the `count`th character: the shift bytes before each are its.
size_t iso2022kr_bytes_of(const void* udata, const unsigned char* in, size_t len,
                          const uint32_t*, size_t count) {
    uint32_t code_points[BLOCK_CHARACTERS];
    size_t consumed = 0;
    read_iso2022kr_block(udata, in, len, code_points, count, &consumed);
    return consumed;
}

// Each character was read shifted out when it is a KS X 1001 one (above U+007F), shifted in
// when it is a plain byte. The last one's read began where the one before it ended.
void after_iso2022kr_read(void* udata, const uint32_t* code_points, size_t count) {
    const uint32_t states = iso2022kr_pack_state(udata);
    const uint32_t last = iso2022kr_reader_after_character(states, code_points[count - 1] >= 0x80);
    const uint32_t last_began =
        count >= 2 ? iso2022kr_reader_after_character(states, code_points[count - 2] >= 0x80)
                   : states;
    iso2022kr_set_state(udata, last, last_began);
}

// --- the writer: as output_iso2022kr_char writes each character, the shift bytes it needs
// included. Before the designator, the first double-byte character is the per-character
// writer's, which writes the designator with it.

bool iso2022kr_target_ready(const void*) { return true; }

size_t write_iso2022kr_block(void* udata, const uint32_t* code_points, size_t count,
                             unsigned char* out, size_t room, size_t* written) {
    const bool designated = iso2022kr_writer_designated(udata);
    unsigned shift = iso2022kr_writer_shift(udata);
    unsigned shift_before_last = shift;
    size_t at = 0;
    size_t n = 0;
    for (; n < count; ++n) {
        uint32_t inc = 0;
        if (ucs4_to_iso2022kr_inc(&inc, &code_points[n], sizeof(uint32_t)) <= 0) break;
        const unsigned double_byte = (inc >> 8) != 0 ? 1 : 0;
        if (double_byte && !designated) break;
        const size_t need = (double_byte != shift ? 1 : 0) + 1 + double_byte;
        if (room - at < need) break;
        if (double_byte != shift) out[at++] = double_byte ? ISO2022KR_SO : ISO2022KR_SI;
        if (double_byte) out[at++] = static_cast<unsigned char>(inc >> 8);
        out[at++] = static_cast<unsigned char>(inc);
        shift_before_last = shift;
        shift = double_byte;
    }
    if (n != 0) iso2022kr_writer_after_characters(udata, shift_before_last, shift);
    *written = at;
    return n;
}

}  // namespace

constinit const codec_blocks iso2022kr_blocks = {
    iso2022kr_source_ready, read_iso2022kr_block,   iso2022kr_bytes_of,
    after_iso2022kr_read,   iso2022kr_target_ready, write_iso2022kr_block};

extern "C" {

const encoding_desc iso2022kr_desc = iso2022kr_descriptor;

}  // extern "C"

// SPDX-License-Identifier: LGPL-2.1-or-later
// The block path: the run converter of every pair without a fast path of its own. Consulted by
// the loop before each character, as any run converter is, it has the source codec read a
// block of clean characters into code points and the target codec write them, block after
// block, while both take them whole; at the first character either leaves, the per-character
// loop takes over. The codecs' block functions (generic_iconv/block_codec.h) come from the
// descriptors in the state, so that one copy of the loop serves every such pair: the codec
// library's conversion of the pairs without a fast path.
#ifndef ICV_GENERIC_ICONV_BLOCK_PATH_H
#define ICV_GENERIC_ICONV_BLOCK_PATH_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "generic_iconv/block_codec.h"
#include "generic_iconv/codec_access.h"
#include "generic_iconv/generic_iconv.h"

namespace icv {

struct block_runs {
    static constexpr bool available = true;

    // The first block of a call is short and each one taken whole doubles the next, so that
    // where the loop decides often (text full of characters the target lacks) little is read
    // ahead of where the run ends.
    static constexpr size_t first_block = 8;

    static bool convert_run(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                            char** outbuf, size_t* outbytesleft) {
        const codec_blocks* const source = st->from_enc->blocks;
        const codec_blocks* const target = st->to_enc->blocks;
        if (source == nullptr || target == nullptr || source->read == nullptr ||
            target->write == nullptr)
            return false;
        if (!source->source_ready(st->from_enc_udata) || !target->target_ready(st->to_enc_udata))
            return false;

        const auto* const in_start = reinterpret_cast<const unsigned char*>(*inbuf);
        const unsigned char* in = in_start;
        const unsigned char* const in_end = in + *inbytesleft;
        auto* const out_start = reinterpret_cast<unsigned char*>(*outbuf);
        unsigned char* out = out_start;
        unsigned char* const out_end = out + *outbytesleft;
        uint32_t code_points[BLOCK_CHARACTERS];
        size_t most = first_block;
        while (in != in_end && out != out_end) {
            const size_t len = static_cast<size_t>(in_end - in);
            size_t consumed = 0;
            const size_t read =
                source->read(st->from_enc_udata, in, len, code_points, most, &consumed);
            if (read == 0) break;
            size_t written = 0;
            const size_t taken = target->write(st->to_enc_udata, code_points, read, out,
                                               static_cast<size_t>(out_end - out), &written);
            if (taken == 0) break;
            if (taken != read)
                consumed = source->bytes_of(st->from_enc_udata, in, len, code_points, taken);
            source->after_read(st->from_enc_udata, code_points, taken);
            in += consumed;
            out += written;
            // A short block ended where the reader or the writer stopped, or at the end.
            if (taken != most) break;
            most = std::min(2 * most, BLOCK_CHARACTERS);
        }

        const size_t consumed = static_cast<size_t>(in - in_start);
        if (consumed == 0) return false;
        st->raw_len = 0;  // as the loop leaves it after each character
        const size_t written = static_cast<size_t>(out - out_start);
        *inbuf += consumed;
        *inbytesleft -= consumed;
        *outbuf += written;
        *outbytesleft -= written;
        return *inbytesleft == 0 || *outbytesleft == 0;
    }
};
static_assert(run_converter<block_runs>);

// The descriptors in the state, with the block path before each character.
struct descriptors_in_state_with_blocks : descriptors_in_state {
    using runs = block_runs;
};

using block_path_codecs = codec_access<descriptors_in_state_with_blocks>;

}  // namespace icv

#endif  // ICV_GENERIC_ICONV_BLOCK_PATH_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The rounds of a step that is not the last, and the end of the stream along the chain.
#include "gconv/step_chain.h"

#include "gconv/descriptor_pool.h"
#include "gconv/next_step.h"
#include "gconv/step_sides.h"
#include "gconv/stream_state.h"
#include "generic_iconv/iconv_common_impl.h"

namespace icv_gconv {
namespace {

// Where a round's output ends. When the next step writes the caller's buffer, a round
// converts one character more than fits there, so that small buffers cost small rounds rather
// than whole ones converted again.
unsigned char* round_end(const __gconv_step* step, const __gconv_step_data* data) {
    const __gconv_step_data* next = data + 1;
    if ((next->__flags & __GCONV_IS_LAST) == 0 || next->__outbuf == nullptr)
        return data->__outbufend;
    const size_t per_character = step[1].__min_needed_to > 0
                                     ? static_cast<size_t>(step[1].__min_needed_to)
                                     : 1;
    const size_t fitting = static_cast<size_t>(next->__outbufend - next->__outbuf) /
                           per_character;
    const size_t wanted = (fitting + 1) * internal_width;
    const size_t whole = static_cast<size_t>(data->__outbufend - data->__outbuf);
    return wanted < whole ? data->__outbuf + wanted : data->__outbufend;
}

}  // namespace

// Go on while the next step takes everything. When it stops short, convert this round again
// from its start, up to what it took, so that the input stands exactly after the characters it
// took.
int convert_through_next(call& c, __gconv_step* step, __gconv_step_data* data,
                         const unsigned char** in, const unsigned char* inend,
                         size_t* irreversible, int consume_incomplete) {
    const __gconv_fct fct = next_function(step);
    if (fct == nullptr) return __GCONV_INTERNAL_ERROR;
    unsigned char* const start = data->__outbuf;
    for (;;) {
        const stream_state round_state = capture(c.st);
        const unsigned char* const round_in = *in;
        const size_t round_irreversible = c.irreversible;
        const bool round_dropped = c.dropped;

        unsigned char* out = start;
        int status = convert(c, in, inend, &out, round_end(step, data));
        if (out == start) return final_status(c, status);

        const unsigned char* taken = start;
        const int next_status = fct(step + 1, data + 1, &taken, out, nullptr, irreversible, 0,
                                    consume_incomplete);
        if (next_status == __GCONV_EMPTY_INPUT) {
            if (status == __GCONV_FULL_OUTPUT) continue;  // only this step's buffer was full
            return final_status(c, status);
        }
        if (taken != out) {
            install(c.st, round_state);
            *in = round_in;
            c.irreversible = round_irreversible;
            c.dropped = round_dropped;
            unsigned char* again = start;
            // Cast away const for the limit only; nothing is written past `taken`.
            convert(c, in, inend, &again, const_cast<unsigned char*>(taken));
            if (again != taken) return __GCONV_INTERNAL_ERROR;
        }
        return next_status;
    }
}

int flush(__gconv_step* step, __gconv_step_data* data, size_t* irreversible, int do_flush,
          int consume_incomplete) {
    const bool last = (data->__flags & __GCONV_IS_LAST) != 0;
    if (do_flush == 1) {
        pooled_descriptor* d = borrow();
        if (d == nullptr) return __GCONV_NOMEM;
        install(d->st, stored_state(data));
        unsigned char* const start = data->__outbuf;
        char* o = reinterpret_cast<char*>(start);
        size_t o_left = static_cast<size_t>(data->__outbufend - start);
        const size_t r = _icv_iconv(d->st, nullptr, nullptr, &o, &o_left);
        give_back(d);
        if (r == failed) return __GCONV_FULL_OUTPUT;  // the state stays as it was
        unsigned char* const end = reinterpret_cast<unsigned char*>(o);
        if (last) {
            data->__outbuf = end;
        } else if (end != start) {
            const __gconv_fct fct = next_function(step);
            if (fct == nullptr) return __GCONV_INTERNAL_ERROR;
            const unsigned char* taken = start;
            const int status = fct(step + 1, data + 1, &taken, end, nullptr, irreversible, 0,
                                   consume_incomplete);
            if (status != __GCONV_EMPTY_INPUT) return status;
        }
    }
    store_state(data, stream_state{});
    data->__invocation_counter = 0;
    if (last) return __GCONV_EMPTY_INPUT;
    const __gconv_fct fct = next_function(step);
    if (fct == nullptr) return __GCONV_INTERNAL_ERROR;
    return fct(step + 1, data + 1, nullptr, nullptr, nullptr, irreversible, do_flush,
               consume_incomplete);
}

}  // namespace icv_gconv

// SPDX-License-Identifier: LGPL-2.1-or-later
// A conversion step of the GNU C library's iconv (the gconv interface of <gconv.h>) over one of
// our modules. Built twice, once with each module source: with UCS-2LE%ISO2022-KR it is the
// step INTERNAL -> ICV-ISO-2022-KR//, with ISO2022-KR%UCS-2LE the step ICV-ISO-2022-KR// ->
// INTERNAL. glibc's INTERNAL is UCS-4 in host byte order; the step turns it into UCS-2LE code
// units for the module, or the module's UCS-2LE output into it, so the module does all the
// ISO-2022-KR work and glibc's own UCS-2LE step supplies the UCS-2LE name.
//
// This file holds the three entry points glibc calls; each concern they use has a file of its
// own: the stream state (stream_state), the engine descriptors (descriptor_pool), the next
// step's function (next_step), the conversion in each direction (conversion, encoder, decoder)
// and the calls along the chain (step_chain).
//
// What glibc does, as observed with a logging step (see gconv/README.md):
// - gconv_init runs once per step when the first descriptor needing it is opened, gconv_end
//   when the last of them is closed; descriptors opened meanwhile share the step, so
//   step->__data must not hold the state of a conversion.
// - Each descriptor has its own __gconv_step_data, whose mbstate_t (__statep) is zero at
//   iconv_open. Nothing is called when a descriptor is closed. So the state of a stream lives
//   in that mbstate_t (the two codecs' words fit), and the engine descriptors that do the work
//   are lent out per call from one pool for the whole process. An application that opens and
//   closes a descriptor per string makes glibc run gconv_init and gconv_end each time, so
//   neither allocates nor looks anything up: the pool outlives the steps, and the descriptors
//   in it are closed only when the bridge itself is unloaded.
// - The first step is called by iconv(); a step that is not the last calls the next one with
//   what it wrote. Steps loaded from files carry their function pointers mangled; the C
//   library's own steps (no __shlib_handle) carry them plain.
#include <gconv.h>

#include <cstddef>
#include <cstring>

#include "gconv/conversion.h"
#include "gconv/descriptor_pool.h"
#include "gconv/step_chain.h"
#include "gconv/step_sides.h"
#include "gconv/stream_state.h"

#define GCONV_EXPORT extern "C" __attribute__((visibility("default")))

using namespace icv_gconv;

GCONV_EXPORT int gconv_init(__gconv_step* step) {
    const char* const own_side = writes_iso2022kr() ? step->__from_name : step->__to_name;
    if (own_side == nullptr || std::strcmp(own_side, "INTERNAL") != 0) return __GCONV_NOCONV;

    step->__data = nullptr;  // the step keeps nothing of its own
    if (writes_iso2022kr()) {
        step->__min_needed_from = internal_width;
        step->__max_needed_from = internal_width;
        step->__min_needed_to = 1;
        step->__max_needed_to = 7;  // ESC $ ) C, SO and a double-byte character
    } else {
        step->__min_needed_from = 1;
        step->__max_needed_from = 7;
        step->__min_needed_to = internal_width;
        step->__max_needed_to = internal_width;
    }
    step->__stateful = 1;
    return __GCONV_OK;
}

// Nothing to release: the step holds nothing of its own, and the pool outlives the step.
GCONV_EXPORT void gconv_end(__gconv_step* step) { step->__data = nullptr; }

GCONV_EXPORT int gconv(__gconv_step* step, __gconv_step_data* data,
                       const unsigned char** inptrp, const unsigned char* inend,
                       unsigned char** outbufstart, size_t* irreversible, int do_flush,
                       int consume_incomplete) {
    size_t unused_count = 0;
    if (irreversible == nullptr) irreversible = &unused_count;

    if (do_flush != 0) return flush(step, data, irreversible, do_flush, consume_incomplete);

    pooled_descriptor* d = borrow();
    if (d == nullptr) return __GCONV_NOMEM;
    install(d->st, stored_state(data));
    call c = call_for(d->st, data->__flags);

    int status;
    if (outbufstart != nullptr) {
        // Output at a place of the caller's choosing; nothing goes to the next step.
        status = final_status(c, convert(c, inptrp, inend, outbufstart, data->__outbufend));
    } else if (data->__flags & __GCONV_IS_LAST) {
        unsigned char* out = data->__outbuf;
        status = final_status(c, convert(c, inptrp, inend, &out, data->__outbufend));
        data->__outbuf = out;
    } else {
        status = convert_through_next(c, step, data, inptrp, inend, irreversible,
                                      consume_incomplete);
    }
    *irreversible += c.irreversible;
    store_state(data, capture(d->st));
    give_back(d);
    ++data->__invocation_counter;
    return status;
}

// SPDX-License-Identifier: LGPL-2.1-or-later
// The AVX-512 kernel from UCS-2 (in either byte order) to ISO-2022-KR: blocks of 64 code units
// at once, without a branch per character (kernels/avx512_encode_blocks.h), after a short
// lead-in one unit at a time.
//
// A block with anything else in it (a unit that ends the run) goes to the scalar steps, which
// stop exactly where the run ends.
#include "kernels/avx512_encode_blocks.h"

#if defined(__x86_64__) && !defined(ICV_NO_SIMD)
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

// Units converted one by one before the blocks: a run that ends early (text with many
// characters the loop decides on) is over before the vector state is set up.
constexpr size_t lead_in_units = 8;

template <unit_order Order>
ICV_AVX512 encode_result encode_in(const encode_job& job) {
    // Too short for one block: no vector state to set up.
    if (job.units < half_block_units || job.room < half_block_room)
        return scalar_kernel.encode(job);
    encode_cursor c(job);
    if (!encode_scalar_until<Order>(c, c.in + 2 * lead_in_units)) return c.result(job);
    encode_units<Order>(c);
    return c.result(job);
}

}  // namespace

encode_result avx512_encode(const encode_job& job) {
    return job.order == unit_order::big ? encode_in<unit_order::big>(job)
                                        : encode_in<unit_order::little>(job);
}

}  // namespace icv::kernels

#endif  // defined(__x86_64__) && !defined(ICV_NO_SIMD)

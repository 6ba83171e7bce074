// SPDX-License-Identifier: LGPL-2.1-or-later
// The kernel without vector instructions: every CPU runs it.
#include "kernels/cpu_features.h"
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {
namespace {

bool runs_on(const cpu_features&) { return true; }

}  // namespace

const kernel scalar_kernel = {"scalar", runs_on, encode_scalar, decode_scalar};

}  // namespace icv::kernels

// The kernel without vector instructions: every CPU runs it.
#include "kernels/kernel.h"
#include "kernels/scalar_steps.h"

namespace icv::kernels {

const kernel scalar_kernel = {"scalar", encode_scalar, decode_scalar};

}  // namespace icv::kernels

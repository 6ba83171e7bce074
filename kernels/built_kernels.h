// SPDX-License-Identifier: LGPL-2.1-or-later
// The lines of kernels/kernels.def this build has: the kernels of every architecture and those
// of the one it is built for, each as ICV_BUILT_KERNEL(name, cpu_flags), which the includer
// defines. Included like the table itself, once per expansion, so without an include guard.
#define ICV_KERNEL(name, architecture, cpu_flags) ICV_KERNEL_ON_##architecture(name, cpu_flags)
#define ICV_KERNEL_ON_any(name, cpu_flags) ICV_BUILT_KERNEL(name, cpu_flags)
#if defined(__x86_64__)
#define ICV_KERNEL_ON_x86_64(name, cpu_flags) ICV_BUILT_KERNEL(name, cpu_flags)
#else
#define ICV_KERNEL_ON_x86_64(name, cpu_flags)
#endif
#if defined(__aarch64__)
#define ICV_KERNEL_ON_aarch64(name, cpu_flags) ICV_BUILT_KERNEL(name, cpu_flags)
#else
#define ICV_KERNEL_ON_aarch64(name, cpu_flags)
#endif

#include "kernels/kernels.def"

#undef ICV_KERNEL
#undef ICV_KERNEL_ON_any
#undef ICV_KERNEL_ON_x86_64
#undef ICV_KERNEL_ON_aarch64

# SPDX-License-Identifier: LGPL-2.1-or-later
# Cross build for 64-bit ARM Linux with Debian's toolchain (g++-aarch64-linux-gnu); the programs
# it makes run on this machine under qemu-user (qemu-aarch64), which takes the target's C
# library and loader from the cross sysroot. Libraries and packages are looked up in the
# sysroot only, and in the prefixes of ICV_CROSS_PREFIXES (dependencies cross-built here, such
# as GoogleTest), never among the build machine's own: those are for another architecture.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(ICV_AARCH64_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${ICV_AARCH64_SYSROOT})

set(ICV_CROSS_PREFIXES "" CACHE STRING "Prefixes of dependencies cross-built for aarch64")
set(CMAKE_FIND_ROOT_PATH ${ICV_AARCH64_SYSROOT} ${ICV_CROSS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

// SPDX-License-Identifier: LGPL-2.1-or-later
// The second half of UTF-8 to a double-byte codec in bulk (modules/utf8_double_byte_runs.h):
// UCS-2 code units, as a kernel's UTF-8 reader (kernels/utf8_reader.h) leaves them, written
// from the codec's direct table of codes (encodings/double_byte_blocks.h: a byte below 0x80, or
// lead * 256 + trail, 0 for none). The AVX-512 kernel has one, sixteen units at a time; the
// other kernels have none, and the module's loop writes the units there.
//
// A writer writes whole groups of sixteen units while every unit has a code and the room holds
// 32 more bytes, and the units of a group before the first that has none; it writes no byte
// past those it reports. The module's loop writes what it leaves.
#ifndef ICV_KERNELS_CODE_TABLE_WRITER_H
#define ICV_KERNELS_CODE_TABLE_WRITER_H

#include <cstddef>
#include <cstdint>

#include "kernels/kernel.h"

namespace icv::kernels {

struct code_table_job {
    const unsigned char* units;  // UCS-2LE
    size_t count;
    const uint16_t* codes;  // 0x10000 codes, the two bytes before the first readable
    unsigned char* out;
    size_t room;
};

struct code_table_result {
    size_t units;
    size_t written;
};

using code_table_writer = code_table_result (*)(const code_table_job&);

code_table_result write_codes_avx512(const code_table_job& job);

// The writer of `k`, or null when it has none (kernels/utf8_readers.cpp).
code_table_writer code_table_writer_of(const kernel& k);

}  // namespace icv::kernels

#endif  // ICV_KERNELS_CODE_TABLE_WRITER_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The bulk of the run converters (modules/*_runs.h) between UCS-2 (in either byte order, UTF-16's
// too) and ISO-2022-KR, which the UTF-8 pairs use too, in several implementations behind one
// interface, one line each in kernels/kernels.def: scalar (always built), and vector ones. Each
// converts the longest beginning of its input that takes no decision of the per-character loop,
// exactly as that loop would, and stops at a character boundary; the run converter does the rest
// (the codec states, the counts, the caller's pointers). Their directions between EUC-KR and
// ISO-2022-KR are kernels/euckr_kernels.h.
//
// No kernel reads input past `len` / `units` nor writes past `room`, and none writes output
// bytes beyond what it reports written.
//
// One implementation is chosen once, the best the CPU runs, at the first conversion long
// enough for it to matter (kernels/dispatch.cpp); select() replaces it (tests and the benchmark
// run each one).
#ifndef ICV_KERNELS_KERNEL_H
#define ICV_KERNELS_KERNEL_H

#include <cstddef>
#include <cstdint>

namespace icv::kernels {

// The order of a code unit's two bytes in a job's UCS-2 buffer: low byte first (UCS-2LE,
// UTF-16LE) or high byte first (UCS-2BE, UTF-16BE). Every kernel takes both.
enum class unit_order : unsigned char { little, big };

// UCS-2 to ISO-2022-KR: ASCII but NUL, KS X 1001 characters once the designator is out, and
// under the default policy "?" for a character the codec lacks, with the shift bytes they need.
struct encode_job {
    const unsigned char* in;  // whole code units
    size_t units;
    unsigned char* out;
    size_t room;
    unsigned shifted_out;  // the writer's shift state: 1 after a double-byte character
    unsigned designated;   // 0: a double-byte character ends the run (the loop writes it)
    bool question_marks;   // a character the codec lacks becomes "?"; else it ends the run
    unit_order order = unit_order::little;
};

struct encode_result {
    size_t units;                 // code units converted (bytes, from EUC-KR)
    size_t written;               // bytes
    unsigned shifted_out;         // the shift state after them
    unsigned shifted_out_before;  // the shift state before the last of them
    size_t replaced;              // of them, written as "?"
};

// ISO-2022-KR to UCS-2 (or to EUC-KR): plain bytes while shifted in, KS X 1001 pairs while
// shifted out, and the shift bytes before each character. Shift bytes after the last character
// are left.
struct decode_job {
    const unsigned char* in;
    size_t len;
    unsigned char* out;
    size_t room;
    unsigned shifted_out;  // the reader's shift state, which agrees with its parse state
    unit_order order = unit_order::little;  // of the code units written (none to EUC-KR)
};

struct decode_result {
    size_t consumed;       // up to the end of the last character converted
    size_t written;
    unsigned shifted_out;  // the shift state of that last character
    // Whether a character came before that last one in the same call, and its shift state:
    // the reading of the last one began where that one ended.
    bool previous;
    unsigned previous_shifted_out;
};

struct cpu_features;

struct kernel {
    const char* name;
    bool (*runs_on)(const cpu_features& cpu);  // whether a CPU that answers so runs it
    encode_result (*encode)(const encode_job&);
    decode_result (*decode)(const decode_job&);
};

// Every implementation this build has, in the order of preference from the last
// (kernels/kernels.def).
#define ICV_BUILT_KERNEL(name, cpu_flags) extern const kernel name##_kernel;
#include "kernels/built_kernels.h"
#undef ICV_BUILT_KERNEL

inline const kernel* const all_kernels[] = {
#define ICV_BUILT_KERNEL(name, cpu_flags) &name##_kernel,
#include "kernels/built_kernels.h"
#undef ICV_BUILT_KERNEL
};

// Whether this CPU (and the operating system) runs the implementation.
bool runs_here(const kernel& k);

// The implementation in use, chosen now if it is not yet.
const kernel& active();

// The same for a conversion of `input_bytes`: before any choice, a short one takes the scalar
// kernel and leaves the choice to a longer one.
const kernel& active(size_t input_bytes);

// Puts the named implementation in use. 1 when done, 0 when this CPU cannot run it, -1 for a
// name that is none of them.
int select(const char* name);

}  // namespace icv::kernels

#endif  // ICV_KERNELS_KERNEL_H

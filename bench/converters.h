// SPDX-License-Identifier: LGPL-2.1-or-later
// The converters the bench compares, as a table: an implementation (ours through the framework,
// our module called directly, the C library's iconv, the C library through our gconv bridge,
// ICU, Python's codecs, memcpy), a pair of encodings, and for our module the run kernel put in
// use. What a case can time follows from what each implementation does: the policies it has
// for characters the target lacks, and the ways it can be called.
#ifndef ICV_BENCH_CONVERTERS_H
#define ICV_BENCH_CONVERTERS_H

#include <string>
#include <vector>

namespace bench {

enum class implementation { framework, module, libc, bridge, icu, python, memcpy };

// A set of implementations, for the cases to say which they time.
using implementation_set = unsigned;
constexpr implementation_set set_of(implementation i) { return 1u << static_cast<unsigned>(i); }

// A conversion, by names that the framework, the C library and ICU all know.
struct encoding_pair {
    std::string from;
    std::string to;

    std::string key() const;      // "ucs2le_to_iso2022kr", the head of the benchmark names
    std::string heading() const;  // "UCS-2LE to ISO-2022-KR"
    bool operator==(const encoding_pair&) const = default;
};

// What becomes of characters the target lacks.
enum class policy {
    lossless,       // the input has none: every converter as it comes
    question_mark,  // "?": our default, the C library's //TRANSLIT, ICU's substitute set to
                    // "?", Python's errors="replace"
    hex,            // ICV_NON_ID_REPLACE_HEX, "NI--XX" per input byte: ours alone
    transliterate,  // ICV_NON_ID_TRANSLITERATE, with the build's glimvar.so.1: ours alone
};

// How a case hands its input to a converter, one piece after another.
enum class call_shape {
    whole,          // a descriptor opened once: each piece whole, then the end of the stream
    stream64,       // the same through a 64-byte output buffer that the caller drains
    one_shot,       // the implementation's one call for a string (icv_str, _icv_iconvstr,
                    // ucnv_fromUChars), or open, convert and close where it has none
    one_shot_held,  // the same while another descriptor of the pair is held open
    fresh,          // open a descriptor, convert the piece whole, end the stream, close
    threads,        // as whole, in 1, 2, 4 and 8 threads with a descriptor each
};

struct converter {
    std::string name;  // "module", "kernel_avx512": the part after "+" in a benchmark name
    implementation how;
    encoding_pair pair;
    std::string kernel;  // a run kernel put in use before every call; empty: the module's own

    bool is_kernel() const { return !kernel.empty(); }
};

// The run kernels, in order (kernels/kernel.h); a pair whose module has a copy with kernel
// selection is timed with each.
const std::vector<std::string>& run_kernels();

// The converters of the pair: one per implementation, then one per run kernel when the build
// has the copy of the pair's module for them.
std::vector<converter> converters_of(const encoding_pair& pair);

// Whether the implementation has the policy and can be called in that shape. The threads and
// a held descriptor are timed through the framework only, an application's path.
bool supports(implementation how, policy p, call_shape shape);

}  // namespace bench

#endif  // ICV_BENCH_CONVERTERS_H

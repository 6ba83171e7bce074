// SPDX-License-Identifier: LGPL-2.1-or-later
// The codec library's interface (modules/codec_library.h): the pairs by name, the per-character
// engine over any pair, and the selection of the run kernel.
#include "modules/codec_library.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "encodings/codec_descriptors.h"
#include "generic_iconv/block_path.h"
#include "generic_iconv/codec_access.h"
#include "generic_iconv/conversion.h"
#include "generic_iconv/icv_export.h"
#include "kernels/kernel.h"
#include "modules/fast_paths.h"


namespace {

struct codec_entry {
    std::string_view canonical;
    const encoding_desc* descriptor;
};

constexpr codec_entry codecs[] = {
#define ICV_CODEC(canonical, prefix, ...) {canonical, &prefix##_desc},
#define ICV_TABLE(...)
#include "encodings/codecs.def"
#undef ICV_TABLE
#undef ICV_CODEC
};
constexpr std::size_t codec_count = std::size(codecs);

struct fast_path_entry {
    std::string_view from;
    std::string_view to;
    icv::conversion_function convert;
};

constexpr fast_path_entry fast_path_list[] = {
#define ICV_FAST_PATH(from, to, from_prefix, to_prefix) \
    {from, to, &icv::fast_paths::from_prefix##_to_##to_prefix},
#include "fast_paths.def"
#undef ICV_FAST_PATH
};

// Every pair without a fast path of its own: the block path (generic_iconv/block_path.h)
// before each character, the loop over the descriptors' slots at the others.
size_t convert_without_fast_path(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                                 char** outbuf, size_t* outbytesleft) {
    return icv::convert<icv::block_path_codecs>(st, inbuf, inbytesleft, outbuf, outbytesleft);
}

constexpr std::size_t codec_index(std::string_view canonical) {
    for (std::size_t i = 0; i < codec_count; ++i)
        if (codecs[i].canonical == canonical) return i;
    return codec_count;
}

struct pair_table {
    icv_codec_pair pairs[codec_count][codec_count];
};

constexpr pair_table make_pair_table() {
    pair_table table{};
    for (std::size_t from = 0; from < codec_count; ++from)
        for (std::size_t to = 0; to < codec_count; ++to)
            table.pairs[from][to] = {codecs[from].descriptor, codecs[to].descriptor,
                                     convert_without_fast_path};
    for (const fast_path_entry& path : fast_path_list)
        table.pairs[codec_index(path.from)][codec_index(path.to)].convert = path.convert;
    return table;
}

constinit const pair_table every_pair = make_pair_table();

// The index of a codec by its canonical name, as modules spell it; codec_count for none.
std::size_t codec_named(const char* name) {
    for (std::size_t i = 0; i < codec_count; ++i)
        if (codecs[i].canonical == name) return i;
    return codec_count;
}

// The kernels' names, ended by a null pointer.
struct kernel_names {
    const char* names[std::size(icv::kernels::all_kernels) + 1] = {};
};

}  // namespace

extern "C" {

ICV_EXPORT const icv_codec_pair* icv_codecs_pair(const char* from, const char* to) {
    const std::size_t from_index = codec_named(from);
    const std::size_t to_index = codec_named(to);
    if (from_index == codec_count || to_index == codec_count) return nullptr;
    return &every_pair.pairs[from_index][to_index];
}

ICV_EXPORT size_t icv_codecs_convert_any(iconv_state* st, const char** inbuf,
                                         size_t* inbytesleft, char** outbuf,
                                         size_t* outbytesleft) {
    return icv::convert<icv::runtime_codecs>(st, inbuf, inbytesleft, outbuf, outbytesleft);
}

ICV_EXPORT int icv_codecs_select_kernel(const char* name, const char** in_use) {
    int result = 1;
    if (name != nullptr) result = icv::kernels::select(name);
    if (in_use != nullptr) *in_use = icv::kernels::active().name;
    return result;
}

ICV_EXPORT const char* const* icv_codecs_kernels(void) {
    static const kernel_names list = [] {
        kernel_names made;
        for (size_t i = 0; i < std::size(icv::kernels::all_kernels); ++i)
            made.names[i] = icv::kernels::all_kernels[i]->name;
        return made;
    }();
    return list.names;
}

}  // extern "C"

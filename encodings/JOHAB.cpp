// SPDX-License-Identifier: LGPL-2.1-or-later
#include "encodings/JOHAB.h"

#include "encodings/double_byte_blocks.h"

namespace {

constexpr double_byte_tables make_johab_tables() {
    const ksx1001_encode_index encode = make_ksx1001_encode_index();
    const ksx1001_decode_index decode = make_ksx1001_decode_index();
    const ksx1001_indexes indexes = {encode, decode};
    double_byte_tables t{};
    fill_double_byte_tables(
        t, is_johab_lead, [&](uint32_t code) { return johab_code_point_with(indexes, code); },
        [&](uint32_t cp) { return johab_code_of(indexes, cp); });
    return t;
}

}  // namespace

constinit const double_byte_tables johab_tables = make_johab_tables();
constinit const codec_blocks johab_blocks = double_byte_blocks<johab_tables>();

extern "C" {

const encoding_desc johab_desc = johab_descriptor;

}  // extern "C"

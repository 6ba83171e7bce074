// SPDX-License-Identifier: LGPL-2.1-or-later
#include "encodings/CP949.h"

#include "encodings/double_byte_blocks.h"

constinit const cp949_extension_index cp949_extension = make_cp949_extension_index();

namespace {

constexpr double_byte_tables make_cp949_tables() {
    const ksx1001_encode_index encode = make_ksx1001_encode_index();
    const ksx1001_decode_index decode = make_ksx1001_decode_index();
    const cp949_extension_index extension = make_cp949_extension_index();
    const cp949_indexes indexes = {{encode, decode}, extension};
    double_byte_tables t{};
    fill_double_byte_tables(
        t, is_cp949_lead, [&](uint32_t code) { return cp949_code_point_with(indexes, code); },
        [&](uint32_t cp) { return cp949_code_of(indexes, cp); });
    return t;
}

}  // namespace

constinit const double_byte_tables cp949_tables_of_blocks = make_cp949_tables();
constinit const codec_blocks cp949_blocks = double_byte_blocks<cp949_tables_of_blocks>();

extern "C" {

const encoding_desc cp949_desc = cp949_descriptor;

}  // extern "C"

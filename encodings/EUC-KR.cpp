// SPDX-License-Identifier: LGPL-2.1-or-later
#include "encodings/EUC-KR.h"

#include "encodings/double_byte_blocks.h"

namespace {

constexpr double_byte_tables make_euckr_tables() {
    const ksx1001_encode_index encode = make_ksx1001_encode_index();
    const ksx1001_decode_index decode = make_ksx1001_decode_index();
    const ksx1001_indexes indexes = {encode, decode};
    double_byte_tables t{};
    fill_double_byte_tables(
        t, is_euckr_byte, [&](uint32_t code) { return euckr_code_point_with(indexes, code); },
        [&](uint32_t cp) { return euckr_code_of(indexes, cp); });
    return t;
}

}  // namespace

constinit const double_byte_tables euckr_tables = make_euckr_tables();
constinit const codec_blocks euckr_blocks = double_byte_blocks<euckr_tables>();

extern "C" {

const encoding_desc euckr_desc = euckr_descriptor;

}  // extern "C"

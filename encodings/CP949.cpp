#include "encodings/CP949.h"

#include "encodings/double_byte_blocks.h"

constinit const cp949_extension_index cp949_extension = make_cp949_extension_index();

constinit const codec_blocks cp949_blocks =
    double_byte_blocks<is_cp949_lead, cp949_code_point, ucs4_to_cp949_inc>();

extern "C" {

const encoding_desc cp949_desc = cp949_descriptor;

}  // extern "C"

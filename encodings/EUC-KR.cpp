#include "encodings/EUC-KR.h"

#include "encodings/double_byte_blocks.h"

constinit const codec_blocks euckr_blocks =
    double_byte_blocks<is_euckr_byte, euckr_code_point, ucs4_to_euckr_inc>();

extern "C" {

const encoding_desc euckr_desc = euckr_descriptor;

}  // extern "C"

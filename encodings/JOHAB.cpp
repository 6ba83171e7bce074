#include "encodings/JOHAB.h"

#include "encodings/double_byte_blocks.h"

constinit const codec_blocks johab_blocks =
    double_byte_blocks<is_johab_lead, johab_code_point, ucs4_to_johab_inc>();

extern "C" {

const encoding_desc johab_desc = johab_descriptor;

}  // extern "C"

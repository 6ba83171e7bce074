#include "encodings/UCS-2.h"


extern "C" {

const encoding_desc ucs2le_desc = {
    .non_id_chars = GENERIC_UCS4_NON_ID_CHARS,
    .non_id_chars_len = sizeof(GENERIC_UCS4_NON_ID_CHARS),
    .non_id_replace_prefix = GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .non_id_replace_prefix_len = sizeof(GENERIC_NON_ID_UCS4_REPLACE_PREFIX),
    .illegal_replace_prefix = GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .illegal_replace_prefix_len = sizeof(GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX),
    .ascii_hex_to_int = ascii_hex_to_int,
    .init_udata = init_unicode_udata,
    .save_udata = nullptr,
    .restore_udata = nullptr,
    .read_char = read_ucs2_char,
    .read_wchar = nullptr,
    .output_char = output_ucs2_char,
    .output_wchar = nullptr,
    .reset_shift_state = nullptr,
    .inc_to_ucs4 = ucs2_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_ucs2_inc,
};

}  // extern "C"

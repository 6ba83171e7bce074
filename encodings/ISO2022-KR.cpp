#include "encodings/ISO2022-KR.h"

#include "encodings/encoding_common.h"
#include "encodings/ksx1001.h"

extern "C" {

const encoding_desc iso2022kr_desc = {
    .non_id_chars = GENERIC_UCS4_NON_ID_CHARS,
    .non_id_chars_len = sizeof(GENERIC_UCS4_NON_ID_CHARS),
    .non_id_replace_prefix = GENERIC_NON_ID_UCS4_REPLACE_PREFIX,
    .non_id_replace_prefix_len = sizeof(GENERIC_NON_ID_UCS4_REPLACE_PREFIX),
    .illegal_replace_prefix = GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX,
    .illegal_replace_prefix_len = sizeof(GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX),
    .ascii_hex_to_int = ascii_hex_to_int,
    .init_udata = init_iso2022kr_udata,
    .save_udata = save_iso2022kr_udata,
    .restore_udata = restore_iso2022kr_udata,
    .read_char = read_iso2022kr_char,
    .read_wchar = nullptr,
    .output_char = output_iso2022kr_char,
    .output_wchar = nullptr,
    .reset_shift_state = reset_iso2022kr_shift_state,
    .inc_to_ucs4 = iso2022kr_inc_to_ucs4,
    .ucs4_to_inc = ucs4_to_iso2022kr_inc,
};

}  // extern "C"

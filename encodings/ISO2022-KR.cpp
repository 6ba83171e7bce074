/*
 * Defines the exported ISO-2022-KR descriptor, with C linkage, from the header's constant.
 */
#include "encodings/ISO2022-KR.h"

extern "C" {

const encoding_desc iso2022kr_desc = iso2022kr_descriptor;

}  // extern "C"

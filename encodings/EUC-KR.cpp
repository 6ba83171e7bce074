/*
 * Defines the exported EUC-KR descriptor, with C linkage, from the header's constant.
 */
#include "encodings/EUC-KR.h"

extern "C" {

const encoding_desc euckr_desc = euckr_descriptor;

}  // extern "C"

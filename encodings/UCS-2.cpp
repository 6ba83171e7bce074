/*
 * Defines the exported UCS-2 descriptors; without the header's extern declarations, const would
 * keep them file-local.
 */
#include "encodings/UCS-2.h"

extern "C" {

const encoding_desc ucs2le_desc = ucs2le_descriptor;
const encoding_desc ucs2be_desc = ucs2be_descriptor;

}  // extern "C"

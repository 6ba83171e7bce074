/*
 * Copies the header's constexpr UTF-16 descriptors into exported objects, constant-initialized, so
 * start-up order cannot matter.
 */
#include "encodings/UTF-16.h"

extern "C" {

const encoding_desc utf16_desc = utf16_descriptor;
const encoding_desc utf16le_desc = utf16le_descriptor;
const encoding_desc utf16be_desc = utf16be_descriptor;

}  // extern "C"

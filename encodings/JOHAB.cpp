#include "encodings/JOHAB.h"

extern "C" {

const encoding_desc johab_desc = johab_descriptor;

}  // extern "C"

#include "encodings/CP949.h"

extern "C" {

const encoding_desc cp949_desc = cp949_descriptor;

}  // extern "C"

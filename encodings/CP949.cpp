#include "encodings/CP949.h"

constinit const cp949_extension_index cp949_extension = make_cp949_extension_index();

extern "C" {

const encoding_desc cp949_desc = cp949_descriptor;

}  // extern "C"

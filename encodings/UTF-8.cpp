#include "encodings/UTF-8.h"

extern "C" {

const encoding_desc utf8_desc = utf8_descriptor;

}  // extern "C"

// SPDX-License-Identifier: LGPL-2.1-or-later
// The direct indexes of KS X 1001 (encodings/ksx1001.h), made at compile time.
#include "encodings/ksx1001.h"

constinit const ksx1001_encode_index ksx1001_encode = make_ksx1001_encode_index();
constinit const ksx1001_decode_index ksx1001_decode = make_ksx1001_decode_index();

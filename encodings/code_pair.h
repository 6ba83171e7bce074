// SPDX-License-Identifier: LGPL-2.1-or-later
// One entry of a sorted mapping table: the key the table is searched by, and what it maps to.
#ifndef ICV_ENCODINGS_CODE_PAIR_H
#define ICV_ENCODINGS_CODE_PAIR_H

#include <cstdint>

struct code_pair {
    uint32_t key;
    uint32_t value;
};

#endif  // ICV_ENCODINGS_CODE_PAIR_H

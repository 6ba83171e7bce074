// SPDX-License-Identifier: LGPL-2.1-or-later
// Marks the few symbols a module exports; everything else is built with hidden visibility and a
// version script keeps the dynamic symbol table to exactly the entry points.
#ifndef ICV_GENERIC_ICONV_ICV_EXPORT_H
#define ICV_GENERIC_ICONV_ICV_EXPORT_H

#define ICV_EXPORT __attribute__((visibility("default")))

#endif  // ICV_GENERIC_ICONV_ICV_EXPORT_H

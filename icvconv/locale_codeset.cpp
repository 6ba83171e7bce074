// SPDX-License-Identifier: LGPL-2.1-or-later
#include "locale_codeset.h"

#include <langinfo.h>

#include <clocale>

#include "icv.h"

namespace icvconv {

std::string locale_codeset() {
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = nl_langinfo(CODESET);
    char canonical[ICV_MAX_CODESET_NAME + 1];
    if (icv_canonical_name(codeset.c_str(), canonical, sizeof canonical) != 0) return codeset;
    return canonical;
}

}  // namespace icvconv

// SPDX-License-Identifier: LGPL-2.1-or-later
// The codeset of the user's locale, which -f and -t stand for when left out, as they do for
// iconv(1).
#ifndef ICV_ICVCONV_LOCALE_CODESET_H
#define ICV_ICVCONV_LOCALE_CODESET_H

#include <string>

namespace icvconv {

// nl_langinfo(CODESET) of the locale that LC_ALL, LC_CTYPE and LANG choose (the C locale's
// "ANSI_X3.4-1968" when they choose none, or one that is not installed), as the registry of
// encodings spells it when it knows the name ("UTF-8" for "utf8"), else as it stands.
std::string locale_codeset();

}  // namespace icvconv

#endif  // ICV_ICVCONV_LOCALE_CODESET_H

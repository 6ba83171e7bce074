// SPDX-License-Identifier: LGPL-2.1-or-later
// Assertions for programming errors, never for input. They stay on in every build: a report
// names the expression, the source ("generic_iconv/generic_iconv"), the line and the function,
// then the process aborts.
#ifndef ICV_GENERIC_ICONV_ICV_ASSERT_H
#define ICV_GENERIC_ICONV_ICV_ASSERT_H

namespace icv {

// `file` is the compiler's __FILE__; the report shows its last directory and base name
// without the extension.
[[noreturn]] void assertion_failed(const char* expression, const char* file, int line,
                                   const char* function) noexcept;

}  // namespace icv

#define ICV_ASSERT(expression)                                                   \
    ((expression) ? static_cast<void>(0)                                         \
                  : ::icv::assertion_failed(#expression, __FILE__, __LINE__, __func__))

#endif  // ICV_GENERIC_ICONV_ICV_ASSERT_H

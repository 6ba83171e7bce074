// The converters the benchmark compares, behind one interface: our module through the framework
// (icv), the same module called directly (_icv_iconv through dlopen), the C library's iconv,
// ICU's converter, and memcpy as the ceiling.
#ifndef ICV_BENCH_CONVERTERS_H
#define ICV_BENCH_CONVERTERS_H

#include <cstddef>
#include <memory>
#include <string>

namespace bench {

enum class direction { to_iso2022kr, to_ucs2le };

// kernel_*: the module called directly, as module_direct, with that run kernel in use (a copy
// of the module built with kernel selection).
enum class converter_kind {
    module,
    module_direct,
    libc,
    icu,
    memcpy,
    kernel_scalar,
    kernel_sse2,
    kernel_avx2,
    kernel_avx512
};

inline constexpr converter_kind kernel_kinds[] = {converter_kind::kernel_scalar,
                                                  converter_kind::kernel_sse2,
                                                  converter_kind::kernel_avx2,
                                                  converter_kind::kernel_avx512};

const char* converter_name(converter_kind kind);

// What the module does with characters ISO-2022-KR lacks, and which build of it is used.
enum class unmappable_policy { replace, hex, transliterate };

struct converter_options {
    direction dir = direction::to_iso2022kr;
    unmappable_policy policy = unmappable_policy::replace;
    // The C library's plain ISO-2022-KR stops at a character it lacks; for input that has them
    // it is opened as ISO-2022-KR//TRANSLIT, which writes "?" for what it cannot transliterate.
    bool libc_translit = false;
};

// Where the modules are: the build's own, and the copy built against the build tree's
// transliteration library (empty when there is none).
struct module_paths {
    std::string forward;            // UCS-2LE%ISO2022-KR.so of the build
    std::string reverse;            // ISO2022-KR%UCS-2LE.so of the build
    std::string translit_forward;   // UCS-2LE%ISO2022-KR.so that finds glimvar.so.1
    std::string translit_directory; // its directory, for ICV_MODULE_PATH
    std::string forward_kernels;    // UCS-2LE%ISO2022-KR.so with _icv_select_kernel
    std::string reverse_kernels;    // ISO2022-KR%UCS-2LE.so with _icv_select_kernel
};

class converter {
public:
    virtual ~converter() = default;

    // Converts the whole input and ends the stream, so that the next call starts afresh.
    // `written` is the output size. False with error() set when the converter fails.
    virtual bool convert(const char* in, std::size_t in_size, char* out, std::size_t out_size,
                         std::size_t* written) = 0;

    // The same through an output buffer of `chunk_size` bytes: each time it fills (E2BIG, or
    // ICU's overflow) the caller drains it and calls again. The drained bytes are appended to
    // `sink` when it is not null, and only touched otherwise.
    virtual bool stream(const char* in, std::size_t in_size, char* chunk, std::size_t chunk_size,
                        std::string* sink) = 0;

    const std::string& error() const { return error_; }

protected:
    std::string error_;
};

// Opens one; null with `error` set when it cannot be opened (no module, no such converter).
std::unique_ptr<converter> open_converter(converter_kind kind, const converter_options& options,
                                          const module_paths& modules, std::string* error);

// One-shot conversion of a short string, opening and closing whatever the converter needs on
// every call: icv_str for the module, _icv_iconvstr for the module called directly,
// iconv_open/iconv/iconv_close, ucnv_open/ucnv_fromUChars/ucnv_close, memcpy.
class string_converter {
public:
    virtual ~string_converter() = default;
    virtual bool convert(const char* in, std::size_t in_size, char* out, std::size_t out_size,
                         std::size_t* written) = 0;
    const std::string& error() const { return error_; }

protected:
    std::string error_;
};

std::unique_ptr<string_converter> open_string_converter(converter_kind kind,
                                                        const module_paths& modules,
                                                        std::string* error);

// A fresh descriptor for each string, as applications that convert one field at a time use
// iconv: open, convert, end the stream, close. icv_open/icv/icv_close for the module,
// _icv_open/_icv_iconv/_icv_close for the module called directly, and for the C library
// iconv_open(`libc_target`, "UCS-2LE")/iconv/iconv_close, so that the same code times the C
// library's own ISO-2022-KR and ours through the gconv bridge ("ICV-ISO-2022-KR"). ICU and
// memcpy open nothing of their own beyond open_string_converter's.
std::unique_ptr<string_converter> open_fresh_descriptor_converter(converter_kind kind,
                                                                  const module_paths& modules,
                                                                  const char* libc_target,
                                                                  std::string* error);

// The number of bytes drained by stream() without a sink; read so the draining is not optimised
// away.
std::size_t drained_bytes();

}  // namespace bench

#endif  // ICV_BENCH_CONVERTERS_H

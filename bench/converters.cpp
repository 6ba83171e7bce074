/*
 * Puts several converters between UCS-2LE and ISO-2022-KR, and a plain memory copy, behind common
 * interfaces for a benchmark. An opener picks the kind and opens what it needs; the returned
 * object owns that and releases it in its destructor. The iconv-like kinds share convert_whole and
 * convert_streaming and differ in a small call object, while ICU and the copy have loops of their
 * own. Streamed output goes through drain, which either collects it or adds it to a counter shared
 * by the converters. An opener that fails sets *error and returns null, having released what it
 * had opened.
 */
#include "converters.h"

#include <dlfcn.h>
#include <iconv.h>
#include <unicode/ucnv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "icv.h"
#include "module_interface/icv_module.h"

namespace bench {
namespace {

// Shared by the streaming converters and not reset here, so it keeps growing over the life of the
// process. A caller interested in one run has to compare the values before and after it.
std::size_t drained = 0;

// Hands a full output buffer to the consumer: appended to the sink while checking, only looked
// at while timing.
inline void drain(const char* chunk, std::size_t size, std::string* sink) {
    // A sink means the output is being checked, so the bytes are kept in order; the chunk is about
    // to be overwritten by the next round.
    if (sink != nullptr) {
        sink->append(chunk, size);
    } else {
        // While timing, the size and the low bit of the last byte are added, which makes the
        // result depend on the chunk's contents. A 4096-byte chunk ending in 0x0F adds 4097, one
        // ending in 0x0E adds 4096.
        drained += size;
        if (size > 0) drained += static_cast<unsigned char>(chunk[size - 1]) & 1;
    }
}

// Reads errno, so it has to run before any cleanup call that may change it.
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// --- the iconv-shaped ones: the framework, the module entry, the C library -------------------

// `call(inbuf, inleft, outbuf, outleft)` is iconv(3); a null inbuf ends the stream.
template <typename Call>
bool convert_whole(Call call, const char* in, std::size_t in_size, char* out,
                   std::size_t out_size, std::size_t* written, std::string* error) {
    // The call moves these cursors and counts down what is left, so they are copies and the
    // original sizes stay at hand for the error position and the output size.
    const char* in_cursor = in;
    std::size_t in_left = in_size;
    char* out_cursor = out;
    std::size_t out_left = out_size;
    // Any failure ends the conversion, E2BIG included: the output buffer must hold the whole
    // result. With in_size 10 and in_left 4 at the failure, the message names input byte 6.
    if (call(&in_cursor, &in_left, &out_cursor, &out_left) == static_cast<std::size_t>(-1)) {
        *error = errno_text("convert") + " at input byte " + std::to_string(in_size - in_left);
        return false;
    }
    // A stateful encoding may still owe a shift back to its initial state. This call writes it
    // after the converted text and resets the descriptor, so it needs room in the output too, and
    // its bytes count in *written.
    if (call(nullptr, nullptr, &out_cursor, &out_left) == static_cast<std::size_t>(-1)) {
        *error = errno_text("end of stream");
        return false;
    }
    *written = out_size - out_left;
    return true;
}

// The caller's loop of a program that writes through a small buffer: convert until the buffer
// is full (E2BIG), drain it, go on; at the end of the input shift back the same way.
template <typename Call>
bool convert_streaming(Call call, const char* in, std::size_t in_size, char* chunk,
                       std::size_t chunk_size, std::string* sink, std::string* error) {
    const char* in_cursor = in;
    std::size_t in_left = in_size;
    // An empty input skips this loop and goes straight to the end of the stream. The input cursor
    // lives outside the loop, so each round resumes where the last one stopped, while the output
    // starts again at the front of the chunk.
    while (in_left > 0) {
        char* out_cursor = chunk;
        std::size_t out_left = chunk_size;
        const std::size_t result = call(&in_cursor, &in_left, &out_cursor, &out_left);
        // E2BIG is the expected way for a round to end here: the chunk is full and input remains.
        // Other errors are final.
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            *error = errno_text("convert") + " at input byte " + std::to_string(in_size - in_left);
            return false;
        }
        // E2BIG without a byte written means the chunk cannot hold even the next piece of output.
        // Another round would meet the same empty chunk and loop forever.
        if (result == static_cast<std::size_t>(-1) && out_cursor == chunk) {
            *error = "no progress with an empty output buffer";
            return false;
        }
        // The chunk may be partly filled, since a character that does not fit whole is left for
        // the next round; the cursor, not chunk_size, gives the real size.
        drain(chunk, static_cast<std::size_t>(out_cursor - chunk), sink);
    }
    // The closing shift may not fit either, so it gets the same treatment. The loop ends on
    // success, on an error other than E2BIG, or when a round writes nothing.
    for (;;) {
        char* out_cursor = chunk;
        std::size_t out_left = chunk_size;
        const std::size_t result = call(nullptr, nullptr, &out_cursor, &out_left);
        // Drained before the result is looked at, because the successful last round also leaves
        // bytes in the chunk.
        drain(chunk, static_cast<std::size_t>(out_cursor - chunk), sink);
        if (result != static_cast<std::size_t>(-1)) return true;
        if (errno != E2BIG || out_cursor == chunk) {
            *error = errno_text("end of stream");
            return false;
        }
    }
}

// Maps a policy to the flag for ICV_SET_BEHAVIOR. Zero stands for the module's default behaviour,
// and open_converter then makes no control call at all.
int module_flags(unmappable_policy policy) {
    switch (policy) {
        case unmappable_policy::hex:
            return ICV_NON_ID_REPLACE_HEX;
        case unmappable_policy::transliterate:
            return ICV_NON_ID_TRANSLITERATE;
        case unmappable_policy::replace:
            break;
    }
    return 0;
}

// The iconv-shaped converters differ only in how a call goes and what closing takes: `Call` is
// a small value that makes one iconv(3)-shaped call.
template <typename Call>
class iconv_shaped_converter : public converter {
public:
    // Works on the one descriptor opened at construction. The end-of-stream call inside
    // convert_whole returns it to its initial state, which lets the next call start afresh.
    bool convert(const char* in, std::size_t in_size, char* out, std::size_t out_size,
                 std::size_t* written) override {
        return convert_whole(call_, in, in_size, out, out_size, written, &error_);
    }
    bool stream(const char* in, std::size_t in_size, char* chunk, std::size_t chunk_size,
                std::string* sink) override {
        return convert_streaming(call_, in, in_size, chunk, chunk_size, sink, &error_);
    }

protected:
    // Protected, since this base does not close anything: a derived class knows how its descriptor
    // is closed and does so in its destructor, while call_ still exists.
    explicit iconv_shaped_converter(Call call) : call_(call) {}
    Call call_;
};

// Holds the descriptor without owning it, so copies are cheap and copying never closes anything.
// framework_converter or framework_fresh_converter does the closing.
struct framework_call {
    icv_t cd;
    std::size_t operator()(const char** in, std::size_t* in_left, char** out,
                           std::size_t* out_left) const {
        return icv(cd, const_cast<char**>(in), in_left, out, out_left);
    }
};

// The module through the framework: the real path of an application.
class framework_converter final : public iconv_shaped_converter<framework_call> {
public:
    // Takes over cd, which must be a descriptor that icv_open returned successfully; the
    // destructor closes it.
    explicit framework_converter(icv_t cd) : iconv_shaped_converter({cd}) {}
    ~framework_converter() override { icv_close(call_.cd); }
};

// The entry points of one module file, looked up the way a framework does.
struct module_entries {
    // The struct has no destructor and is copied by value, so copies share one handle. Exactly one
    // holder may unload it: the opener until a converter is built, that converter afterwards.
    void* handle = nullptr;
    icv_module_open_fn open = nullptr;
    icv_module_iconv_fn iconv = nullptr;
    icv_module_close_fn close = nullptr;
    icv_module_iconvctl_fn control = nullptr;
    icv_module_iconvstr_fn convert_string = nullptr;

    bool load(const std::string& path, std::string* error) {
        // RTLD_NOW resolves the module's function references here, so a missing one fails the load
        // and symbol lookup does not fall into the timed code. RTLD_LOCAL keeps the symbols of one
        // module out of the lookups of others loaded later.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            *error = std::string("dlopen: ") + dlerror();
            return false;
        }
        icv_module_entries entries;
        icv_module_bind(handle, &entries);
        open = entries.open;
        iconv = entries.iconv;
        close = entries.close;
        control = entries.iconvctl;
        convert_string = entries.iconvstr;
        // The converters call these pointers without checking them, so a module lacking one is
        // refused here. The handle stays open on this path, which is why callers run unload()
        // after a failed load.
        if (open == nullptr || iconv == nullptr || close == nullptr || control == nullptr ||
            convert_string == nullptr) {
            *error = path + ": an entry point is missing";
            return false;
        }
        return true;
    }
    void unload() {
        // Does nothing when dlopen failed or after an earlier unload. The function pointers are
        // left as they were, but must not be called once the module is gone.
        if (handle != nullptr) dlclose(handle);
        handle = nullptr;
    }
    // A descriptor of the loaded module; null with *error set, and the module unloaded, when
    // the open fails.
    void* open_descriptor(std::string* error) {
        void* cd = open();
        // Both (void*)-1, the iconv convention, and null count as failure. The error text is built
        // before unload(), which could change errno.
        if (cd != reinterpret_cast<void*>(-1) && cd != nullptr) return cd;
        *error = errno_text("_icv_open");
        unload();
        return nullptr;
    }
};

// One call into a module's conversion function. With the last two members left at their defaults,
// as direct_fresh_converter does, no kernel is selected.
struct module_call {
    std::size_t (*fn)(void*, const char**, std::size_t*, char**, std::size_t*);
    void* cd;
    // For a copy with kernel selection: the kernel put in use before every call, since every
    // kernel converter shares the one loaded copy.
    int (*select_kernel)(const char*, const char**) = nullptr;
    // Kept as a pointer, so the name must outlive the converter; open_kernel_converter passes part
    // of a string literal.
    const char* kernel = nullptr;
    std::size_t operator()(const char** in, std::size_t* in_left, char** out,
                           std::size_t* out_left) const {
        // Without this, two open kernel converters would both run the kernel chosen last. The
        // result is not checked, because open_kernel_converter has already had the same name
        // accepted. The cost of the selection is part of each timed call.
        if (select_kernel != nullptr) select_kernel(kernel, nullptr);
        return fn(cd, in, in_left, out, out_left);
    }
};

// The module's _icv_iconv called directly: the conversion without the framework around it.
class direct_converter final : public iconv_shaped_converter<module_call> {
public:
    // Takes over both the loaded module and the descriptor; the caller must neither close nor
    // unload them afterwards.
    direct_converter(module_entries entries, void* cd)
        : iconv_shaped_converter({entries.iconv, cd}), entries_(entries) {}
    direct_converter(module_entries entries, void* cd,
                     int (*select_kernel)(const char*, const char**), const char* kernel)
        : iconv_shaped_converter({entries.iconv, cd, select_kernel, kernel}),
          entries_(entries) {}
    ~direct_converter() override {
        // The descriptor goes first: the close function is code inside the module, and after
        // unload() its address is no longer valid.
        entries_.close(call_.cd);
        entries_.unload();
    }

private:
    module_entries entries_;
};

// The global-scope name in the call makes sure the C library's function is meant.
struct libc_call {
    iconv_t cd;
    std::size_t operator()(const char** in, std::size_t* in_left, char** out,
                           std::size_t* out_left) const {
        return ::iconv(cd, const_cast<char**>(in), in_left, out, out_left);
    }
};

class libc_converter final : public iconv_shaped_converter<libc_call> {
public:
    // Takes over a descriptor from a successful iconv_open and closes it with the matching
    // iconv_close.
    explicit libc_converter(iconv_t cd) : iconv_shaped_converter({cd}) {}
    ~libc_converter() override { iconv_close(call_.cd); }
};

// --- ICU ------------------------------------------------------------------------------------

// One converter, opened once; UTF-16 on the Unicode side, which on this machine is UCS-2LE for
// the text of the benchmark (no surrogates).
class icu_converter final : public converter {
public:
    // Takes over cnv, which must not be null. The direction is fixed here and decides which half
    // of the converter is used and reset.
    icu_converter(UConverter* cnv, direction dir) : cnv_(cnv), dir_(dir) {}
    ~icu_converter() override { ucnv_close(cnv_); }

    bool convert(const char* in, std::size_t in_size, char* out, std::size_t out_size,
                 std::size_t* written) override {
        UErrorCode status = U_ZERO_ERROR;
        if (dir_ == direction::to_iso2022kr) {
            // Clears state left by an earlier call, such as a conversion that stopped on an error,
            // so the output starts from the initial state.
            ucnv_resetFromUnicode(cnv_);
            const UChar* source = reinterpret_cast<const UChar*>(in);
            char* target = out;
            // ICU counts UTF-16 units, so 10 input bytes are 5 units. The flush argument is true
            // because the whole input is given at once, which also makes ICU finish the stream.
            ucnv_fromUnicode(cnv_, &target, out + out_size, &source, source + in_size / 2,
                             nullptr, true, &status);
            *written = static_cast<std::size_t>(target - out);
        } else {
            ucnv_resetToUnicode(cnv_);
            const char* source = in;
            UChar* target = reinterpret_cast<UChar*>(out);
            // The target limit is in units as well: out_size / 2 rounds down, so an output of 7
            // bytes offers 3 units and the last byte stays unused.
            ucnv_toUnicode(cnv_, &target, target + out_size / 2, &source, in + in_size, nullptr,
                           true, &status);
            *written = static_cast<std::size_t>(reinterpret_cast<char*>(target) - out);
        }
        // A full output buffer is a failure here, as in convert_whole; warnings do not count as
        // failures.
        if (U_FAILURE(status)) {
            error_ = std::string("ICU: ") + u_errorName(status);
            return false;
        }
        return true;
    }

    bool stream(const char* in, std::size_t in_size, char* chunk, std::size_t chunk_size,
                std::string* sink) override {
        UErrorCode status;
        if (dir_ == direction::to_iso2022kr) {
            ucnv_resetFromUnicode(cnv_);
            const UChar* source = reinterpret_cast<const UChar*>(in);
            const UChar* source_end = source + in_size / 2;
            do {
                // Cleared every round, because ICU functions return at once when handed a failing
                // status. With the overflow of the previous round still in it, the loop would make
                // no progress and never end.
                status = U_ZERO_ERROR;
                char* target = chunk;
                // Flush stays true in each round, as source_end is always the real end of the
                // input. ICU advances source and keeps output that did not fit inside the
                // converter, to be written first in the next round.
                ucnv_fromUnicode(cnv_, &target, chunk + chunk_size, &source, source_end, nullptr,
                                 true, &status);
                drain(chunk, static_cast<std::size_t>(target - chunk), sink);
            } while (status == U_BUFFER_OVERFLOW_ERROR);
        } else {
            ucnv_resetToUnicode(cnv_);
            const char* source = in;
            do {
                status = U_ZERO_ERROR;
                UChar* target = reinterpret_cast<UChar*>(chunk);
                // The chunk is treated as UTF-16 units, so chunk_size / 2 of them fit; the drained
                // size is turned back into bytes.
                ucnv_toUnicode(cnv_, &target, target + chunk_size / 2, &source, in + in_size,
                               nullptr, true, &status);
                drain(chunk, static_cast<std::size_t>(reinterpret_cast<char*>(target) - chunk),
                      sink);
            } while (status == U_BUFFER_OVERFLOW_ERROR);
        }
        // An overflow has already sent the loop round again, so a failure seen here is a real
        // conversion error.
        if (U_FAILURE(status)) {
            error_ = std::string("ICU: ") + u_errorName(status);
            return false;
        }
        return true;
    }

private:
    UConverter* cnv_;
    direction dir_;
};

// ICU writes its own substitute (0x1A) for characters the target lacks; the others write "?".
UConverter* open_icu(std::string* error) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open("ISO-2022-KR", &status);
    if (U_FAILURE(status)) {
        *error = std::string("ucnv_open: ") + u_errorName(status);
        return nullptr;
    }
    status = U_ZERO_ERROR;
    // The length is in bytes of the target encoding, here one. The substitute belongs to this
    // converter object, so other ICU converters keep theirs.
    ucnv_setSubstChars(cnv, "?", 1, &status);
    if (U_FAILURE(status)) {
        // The caller gets null and could not close the converter itself.
        ucnv_close(cnv);
        *error = std::string("ucnv_setSubstChars: ") + u_errorName(status);
        return nullptr;
    }
    return cnv;
}

// --- memcpy ---------------------------------------------------------------------------------

class memcpy_converter final : public converter {
public:
    bool convert(const char* in, std::size_t in_size, char* out, std::size_t out_size,
                 std::size_t* written) override {
        // Checked before copying, so a failed call leaves the output untouched.
        if (in_size > out_size) {
            error_ = "output too small";
            return false;
        }
        std::memcpy(out, in, in_size);
        *written = in_size;
        return true;
    }
    bool stream(const char* in, std::size_t in_size, char* chunk, std::size_t chunk_size,
                std::string* sink) override {
        // chunk_size must be above zero, since the position advances by it. For 10 bytes and a
        // chunk of 4, n is 4, 4 and then 2; an empty input copies and drains nothing.
        for (std::size_t at = 0; at < in_size; at += chunk_size) {
            const std::size_t n = in_size - at < chunk_size ? in_size - at : chunk_size;
            std::memcpy(chunk, in + at, n);
            drain(chunk, n, sink);
        }
        return true;
    }
};

// Sets ICV_MODULE_PATH for the lifetime of the object, as the bench process does before
// icv_open when it wants the framework to load the module built against glimvar.so.1.
class module_path_override {
public:
    explicit module_path_override(const std::string& directory) {
        const char* previous = std::getenv("ICV_MODULE_PATH");
        had_previous_ = previous != nullptr;
        // The value is copied because the pointer from getenv may no longer hold after setenv.
        // had_previous_ tells a variable set to an empty string from one that was not set.
        if (had_previous_) previous_ = previous;
        // An empty directory leaves the variable alone, so open_converter can use the same code
        // with and without the transliterating build.
        if (!directory.empty()) setenv("ICV_MODULE_PATH", directory.c_str(), 1);
    }
    ~module_path_override() {
        if (had_previous_) {
            setenv("ICV_MODULE_PATH", previous_.c_str(), 1);
        } else {
            unsetenv("ICV_MODULE_PATH");
        }
    }

private:
    bool had_previous_ = false;
    std::string previous_;
};

// --- one-shot string conversion -------------------------------------------------------------

class icv_str_converter final : public string_converter {
public:
    bool convert(const char* in, std::size_t in_size, char* out, std::size_t out_size,
                 std::size_t* written) override {
        std::size_t in_left = in_size;
        std::size_t out_left = out_size;
        // The target encoding comes first, then the source, as with iconv_open. String converters
        // take no direction: the encodings are fixed as UCS-2LE to ISO-2022-KR.
        if (icv_str("ISO-2022-KR", "UCS-2LE", in, &in_left, out, &out_left, 0) ==
            static_cast<std::size_t>(-1)) {
            error_ = errno_text("icv_str");
            return false;
        }
        *written = out_size - out_left;
        return true;
    }
};

// Keeps the module loaded for its own lifetime, so a timed call covers the module's one-shot entry
// but not dlopen.
class direct_string_converter final : public string_converter {
public:
    explicit direct_string_converter(module_entries entries) : entries_(entries) {}
    ~direct_string_converter() override { entries_.unload(); }
    bool convert(const char* in, std::size_t in_size, char* out, std::size_t out_size,
                 std::size_t* written) override {
        std::size_t in_left = in_size;
        std::size_t out_left = out_size;
        if (entries_.convert_string(in, &in_left, out, &out_left, 0) ==
            static_cast<std::size_t>(-1)) {
            error_ = errno_text("_icv_iconvstr");
            return false;
        }
        *written = out_size - out_left;
        return true;
    }

private:
    module_entries entries_;
};

class libc_string_converter final : public string_converter {
public:
    // The pointer is stored, not the text, so the string passed in must live as long as the
    // converter.
    explicit libc_string_converter(const char* target = "ISO-2022-KR") : target_(target) {}
    bool convert(const char* in, std::size_t in_size, char* out, std::size_t out_size,
                 std::size_t* written) override {
        iconv_t cd = iconv_open(target_, "UCS-2LE");
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            error_ = errno_text("iconv_open");
            return false;
        }
        const bool ok = convert_whole(libc_call{cd}, in, in_size, out, out_size, written, &error_);
        // Closed whether or not the conversion worked. The error text was already built inside
        // convert_whole, so the close cannot disturb it.
        iconv_close(cd);
        return ok;
    }

private:
    const char* target_;
};

// icv_open, icv, the end of the stream, icv_close, for every string.
class framework_fresh_converter final : public string_converter {
public:
    bool convert(const char* in, std::size_t in_size, char* out, std::size_t out_size,
                 std::size_t* written) override {
        // Opening sits inside the timed call on purpose: the cost of a fresh descriptor per string
        // is part of what this converter measures.
        icv_t cd = icv_open("ISO-2022-KR", "UCS-2LE");
        if (cd == reinterpret_cast<icv_t>(-1)) {
            error_ = errno_text("icv_open");
            return false;
        }
        const bool ok =
            convert_whole(framework_call{cd}, in, in_size, out, out_size, written, &error_);
        icv_close(cd);
        return ok;
    }
};

// _icv_open, _icv_iconv, the end of the stream, _icv_close, for every string.
class direct_fresh_converter final : public string_converter {
public:
    // Takes over the loaded module. Only the descriptor is opened and closed per string; the
    // module stays loaded between calls.
    explicit direct_fresh_converter(module_entries entries) : entries_(entries) {}
    ~direct_fresh_converter() override { entries_.unload(); }
    bool convert(const char* in, std::size_t in_size, char* out, std::size_t out_size,
                 std::size_t* written) override {
        void* cd = entries_.open();
        if (cd == reinterpret_cast<void*>(-1) || cd == nullptr) {
            error_ = errno_text("_icv_open");
            return false;
        }
        const bool ok = convert_whole(module_call{entries_.iconv, cd}, in, in_size, out,
                                      out_size, written, &error_);
        entries_.close(cd);
        return ok;
    }

private:
    module_entries entries_;
};

class icu_string_converter final : public string_converter {
public:
    bool convert(const char* in, std::size_t in_size, char* out, std::size_t out_size,
                 std::size_t* written) override {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* cnv = ucnv_open("ISO-2022-KR", &status);
        // If ucnv_open failed, status already holds the failure and this call returns without
        // converting, so one check after it covers both steps. The output size is in bytes, the
        // input length in UTF-16 units.
        const int32_t n = ucnv_fromUChars(cnv, out, static_cast<int32_t>(out_size),
                                          reinterpret_cast<const UChar*>(in),
                                          static_cast<int32_t>(in_size / 2), &status);
        // Closed before the status check so that both paths release it; ucnv_close accepts the
        // null a failed open leaves.
        ucnv_close(cnv);
        if (U_FAILURE(status)) {
            error_ = std::string("ICU: ") + u_errorName(status);
            return false;
        }
        *written = static_cast<std::size_t>(n);
        return true;
    }
};

class memcpy_string_converter final : public string_converter {
public:
    bool convert(const char* in, std::size_t in_size, char* out, std::size_t out_size,
                 std::size_t* written) override {
        if (in_size > out_size) return false;
        std::memcpy(out, in, in_size);
        *written = in_size;
        return true;
    }
};

}  // namespace

namespace {

// Opens a module_direct-style converter bound to one named kernel. The module must pass three
// steps in order: load with its entries present, accept the kernel, and open a descriptor.
std::unique_ptr<converter> open_kernel_converter(converter_kind kind,
                                                 const converter_options& options,
                                                 const module_paths& modules, std::string* error) {
    if (options.policy != unmappable_policy::replace) {
        *error = "kernels are timed with the default policy only";
        return nullptr;
    }
    // Skips the prefix that converter_name gives these kinds, so "kernel_avx2" becomes "avx2". The
    // result points into a string literal and stays valid for module_call to keep.
    const char* kernel = converter_name(kind) + std::strlen("kernel_");
    module_entries entries;
    const std::string& path =
        options.dir == direction::to_iso2022kr ? modules.forward_kernels : modules.reverse_kernels;
    if (!entries.load(path, error)) {
        // Needed when the file loaded but lacked an entry point; harmless when dlopen itself
        // failed.
        entries.unload();
        return nullptr;
    }
    auto select = reinterpret_cast<int (*)(const char*, const char**)>(
        dlsym(entries.handle, "_icv_select_kernel"));
    // Tries the kernel once at opening, so an unsupported one is reported now and not during
    // timing. Any result other than 1 is taken as a refusal.
    if (select == nullptr || select(kernel, nullptr) != 1) {
        *error = select == nullptr ? "no kernel selection in " + path
                                   : std::string("this CPU does not run the ") + kernel + " kernel";
        entries.unload();
        return nullptr;
    }
    void* cd = entries.open_descriptor(error);
    // open_descriptor has already set *error and unloaded the module.
    if (cd == nullptr) return nullptr;
    return std::make_unique<direct_converter>(entries, cd, select, kernel);
}

}  // namespace

// The names of the kernel kinds must keep their "kernel_" prefix, because open_kernel_converter
// cuts it off and passes the rest to the module.
const char* converter_name(converter_kind kind) {
    switch (kind) {
        case converter_kind::module:
            return "module";
        case converter_kind::module_direct:
            return "module_direct";
        case converter_kind::libc:
            return "libc";
        case converter_kind::icu:
            return "icu";
        case converter_kind::memcpy:
            return "memcpy";
        case converter_kind::kernel_scalar:
            return "kernel_scalar";
        case converter_kind::kernel_sse2:
            return "kernel_sse2";
        case converter_kind::kernel_avx2:
            return "kernel_avx2";
        case converter_kind::kernel_avx512:
            return "kernel_avx512";
    }
    return "?";
}

std::size_t drained_bytes() { return drained; }

std::unique_ptr<converter> open_converter(converter_kind kind, const converter_options& options,
                                          const module_paths& modules, std::string* error) {
    const bool forward = options.dir == direction::to_iso2022kr;
    const bool translit = options.policy == unmappable_policy::transliterate;
    // The other policies concern characters that ISO-2022-KR lacks, so they apply only when it is
    // the target. The code below can therefore rely on transliterate implying the forward
    // direction.
    if (!forward && options.policy != unmappable_policy::replace) {
        *error = "no such policy in this direction";
        return nullptr;
    }
    if (translit && modules.translit_forward.empty()) {
        *error = "no module built against the transliteration library";
        return nullptr;
    }
    switch (kind) {
        case converter_kind::module: {
            icv_t cd;
            {
                // The inner block limits the changed search path to the icv_open call; the
                // previous value is back before the descriptor is used, and later openings are not
                // affected.
                module_path_override path(translit ? modules.translit_directory : std::string());
                cd = forward ? icv_open("ISO-2022-KR", "UCS-2LE") : icv_open("UCS-2LE", "ISO-2022-KR");
            }
            if (cd == reinterpret_cast<icv_t>(-1)) {
                *error = errno_text("icv_open");
                return nullptr;
            }
            int flags = module_flags(options.policy);
            // The behaviour is set once, before the converter is built, and stays with the
            // descriptor. With the replace policy flags is 0 and the call is skipped.
            if (flags != 0 && icv_ctl(cd, ICV_SET_BEHAVIOR, &flags) != 0) {
                *error = errno_text("icv_ctl");
                icv_close(cd);
                return nullptr;
            }
            return std::make_unique<framework_converter>(cd);
        }
        case converter_kind::module_direct: {
            module_entries entries;
            // Transliteration is tested first, since it also counts as forward but needs a
            // different build of the module.
            const std::string& path =
                translit ? modules.translit_forward : forward ? modules.forward : modules.reverse;
            if (!entries.load(path, error)) {
                entries.unload();
                return nullptr;
            }
            void* cd = entries.open_descriptor(error);
            if (cd == nullptr) return nullptr;
            int flags = module_flags(options.policy);
            if (flags != 0 && entries.control(cd, ICV_SET_BEHAVIOR, &flags) != 0) {
                *error = errno_text("_icv_iconvctl");
                // Until the converter takes over, this function owns both, and they have to go in
                // this order: descriptor, then module.
                entries.close(cd);
                entries.unload();
                return nullptr;
            }
            return std::make_unique<direct_converter>(entries, cd);
        }
        case converter_kind::libc: {
            if (options.policy != unmappable_policy::replace) {
                *error = "the C library has no such policy";
                return nullptr;
            }
            // Plain ISO-2022-KR stops at a character it lacks; //TRANSLIT writes "?" for it.
            const char* target =
                options.libc_translit ? "ISO-2022-KR//TRANSLIT" : "ISO-2022-KR";
            // The target name, with or without the suffix, matters in the forward direction only;
            // libc_translit has no effect on the way back.
            iconv_t cd = forward ? iconv_open(target, "UCS-2LE") : iconv_open("UCS-2LE", "ISO-2022-KR");
            if (cd == reinterpret_cast<iconv_t>(-1)) {
                *error = errno_text("iconv_open");
                return nullptr;
            }
            return std::make_unique<libc_converter>(cd);
        }
        case converter_kind::icu: {
            if (options.policy != unmappable_policy::replace) {
                *error = "ICU has no such policy";
                return nullptr;
            }
            UConverter* cnv = open_icu(error);
            if (cnv == nullptr) return nullptr;
            return std::make_unique<icu_converter>(cnv, options.dir);
        }
        case converter_kind::memcpy:
            // Direction makes no difference to a copy, and nothing is opened, so this kind cannot
            // fail here.
            return std::make_unique<memcpy_converter>();
        case converter_kind::kernel_scalar:
        case converter_kind::kernel_sse2:
        case converter_kind::kernel_avx2:
        case converter_kind::kernel_avx512:
            return open_kernel_converter(kind, options, modules, error);
    }
    *error = "unknown converter";
    return nullptr;
}

// The forward module's entries, bound straight from its file; a converter of type Converter
// over them, or null with *error set.
template <class Converter>
std::unique_ptr<string_converter> direct_converter(const module_paths& modules,
                                                   std::string* error) {
    module_entries entries;
    if (!entries.load(modules.forward, error)) {
        // Releases a module that was loaded but found incomplete, since load() leaves its handle
        // open.
        entries.unload();
        return nullptr;
    }
    return std::make_unique<Converter>(entries);
}

std::unique_ptr<string_converter> open_string_converter(converter_kind kind,
                                                        const module_paths& modules,
                                                        std::string* error) {
    switch (kind) {
        case converter_kind::module:
            // Nothing is opened yet: a missing module shows up as a failed convert, not as a null
            // converter.
            return std::make_unique<icv_str_converter>();
        case converter_kind::module_direct:
            return direct_converter<direct_string_converter>(modules, error);
        case converter_kind::libc:
            return std::make_unique<libc_string_converter>();
        case converter_kind::icu:
            return std::make_unique<icu_string_converter>();
        case converter_kind::memcpy:
            return std::make_unique<memcpy_string_converter>();
        // One-shot kernel converters do not exist, so these kinds share the error below with
        // values outside the enumeration.
        case converter_kind::kernel_scalar:
        case converter_kind::kernel_sse2:
        case converter_kind::kernel_avx2:
        case converter_kind::kernel_avx512:
            break;
    }
    *error = "unknown converter";
    return nullptr;
}

std::unique_ptr<string_converter> open_fresh_descriptor_converter(converter_kind kind,
                                                                  const module_paths& modules,
                                                                  const char* libc_target,
                                                                  std::string* error) {
    switch (kind) {
        case converter_kind::module:
            return std::make_unique<framework_fresh_converter>();
        case converter_kind::module_direct:
            return direct_converter<direct_fresh_converter>(modules, error);
        case converter_kind::libc:
            // libc_target is read in this case alone, and the converter keeps the pointer, so the
            // string must outlive it.
            return std::make_unique<libc_string_converter>(libc_target);
        case converter_kind::icu:
        case converter_kind::memcpy:
            // Their one-shot converters already do per call what a fresh descriptor would: ICU
            // opens and closes a converter for each string, and the copy needs none.
            return open_string_converter(kind, modules, error);
        case converter_kind::kernel_scalar:  // the kernels are timed on large buffers only
        case converter_kind::kernel_sse2:
        case converter_kind::kernel_avx2:
        case converter_kind::kernel_avx512:
            break;
    }
    *error = "unknown converter";
    return nullptr;
}

}  // namespace bench

// SPDX-License-Identifier: LGPL-2.1-or-later
// A built conversion module loaded as a framework loads it (module_interface/loaded_module.h),
// with the entry points a test calls; and small drivers that make one call and record
// everything it moved.
#ifndef ICV_TESTS_SUPPORT_MODULE_UNDER_TEST_H
#define ICV_TESTS_SUPPORT_MODULE_UNDER_TEST_H

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "generic_iconv/generic_iconv.h"
#include "module_interface/icv_module.h"
#include "module_interface/loaded_module.h"
#include "tests/support/build_paths.h"

namespace icv_test {

inline void* const failed_open = reinterpret_cast<void*>(-1);
inline constexpr size_t failed = static_cast<size_t>(-1);

class module_under_test {
public:
    // `partner` names the descriptor of the codec the module pairs with ISO-2022-KR; null for a
    // module of any pair, whose descriptors are not looked for.
    explicit module_under_test(const std::string& path, const char* partner_name = "ucs2le_desc")
        : module_(path) {
        if (!module_.loaded())
            throw std::runtime_error("cannot load " + path + ": " + module_.error());
        const icv_module_entries& entries = module_.entries();
        open = require(entries.open, ICV_MODULE_OPEN_SYMBOL);
        open_attr = require(entries.open_attr, ICV_MODULE_OPEN_ATTR_SYMBOL);
        iconv = require(entries.iconv, ICV_MODULE_ICONV_SYMBOL);
        close = require(entries.close, ICV_MODULE_CLOSE_SYMBOL);
        iconvctl = require(entries.iconvctl, ICV_MODULE_ICONVCTL_SYMBOL);
        iconvstr = require(entries.iconvstr, ICV_MODULE_ICONVSTR_SYMBOL);
        generic_open = require(entries.generic_open, ICV_MODULE_GENERIC_OPEN_SYMBOL);
        generic_iconv = require(entries.generic_iconv, ICV_MODULE_GENERIC_ICONV_SYMBOL);
        generic_close = require(entries.generic_close, ICV_MODULE_GENERIC_CLOSE_SYMBOL);
        if (partner_name == nullptr) return;
        partner = static_cast<const encoding_desc*>(module_.object(partner_name));
        ucs2le = static_cast<const encoding_desc*>(module_.object("ucs2le_desc"));
        iso2022kr = static_cast<const encoding_desc*>(module_.object("iso2022kr_desc"));
        if (partner == nullptr || iso2022kr == nullptr)
            throw std::runtime_error("module lacks an encoding descriptor");
    }
    module_under_test(const module_under_test&) = delete;
    module_under_test& operator=(const module_under_test&) = delete;

    // The kernels and their selection, in the copies built with kernel selection.
    const icv_loaded_module& loaded() const { return module_; }

    icv_module_open_fn open = nullptr;
    icv_module_open_attr_fn open_attr = nullptr;
    icv_module_iconv_fn iconv = nullptr;
    icv_module_close_fn close = nullptr;
    icv_module_iconvctl_fn iconvctl = nullptr;
    icv_module_iconvstr_fn iconvstr = nullptr;
    icv_module_generic_open_fn generic_open = nullptr;
    icv_module_generic_iconv_fn generic_iconv = nullptr;
    icv_module_generic_close_fn generic_close = nullptr;
    const encoding_desc* partner = nullptr;  // the other codec of the pair
    const encoding_desc* ucs2le = nullptr;   // null in a module without UCS-2LE
    const encoding_desc* iso2022kr = nullptr;

private:
    template <class F>
    static F require(F f, const char* name) {
        if (f == nullptr) throw std::runtime_error(std::string("module lacks ") + name);
        return f;
    }
    icv_loaded_module module_;
};

// The module of this build, build/modules/UCS-2LE%ISO2022-KR.so, loaded once per test program.
inline const module_under_test& ucs2le_to_iso2022kr() {
    static const module_under_test module(module_path("UCS-2LE", "ISO2022-KR"));
    return module;
}

// The reverse module of this build, build/modules/ISO2022-KR%UCS-2LE.so.
inline const module_under_test& iso2022kr_to_ucs2le() {
    static const module_under_test module(module_path("ISO2022-KR", "UCS-2LE"));
    return module;
}

// The two conversion functions of a module, over the same descriptor: its entry point
// _icv_iconv, and the engine's _generic_iconv, which reaches the codecs through the descriptors'
// slots. Both must behave the same.
enum class conversion_function { icv_iconv, generic_iconv };

inline size_t call_conversion(const module_under_test& m, conversion_function f, void* cd,
                              const char** inbuf, size_t* inbytesleft, char** outbuf,
                              size_t* outbytesleft) {
    return f == conversion_function::icv_iconv
               ? m.iconv(cd, inbuf, inbytesleft, outbuf, outbytesleft)
               : m.generic_iconv(static_cast<iconv_state*>(cd), inbuf, inbytesleft, outbuf,
                                 outbytesleft);
}

// What one call did: the bytes it wrote, its result and errno, and how far the pointers moved.
struct call_record {
    std::string output;
    size_t result = 0;
    int error = 0;  // errno after the call
    size_t consumed = 0;
    size_t room_left = 0;
};

// One conversion call over `input` with `room` bytes of output, through _icv_iconv unless told
// otherwise. errno is poisoned beforehand so that a call which should clear it is seen to.
inline call_record convert(const module_under_test& m, void* cd, std::string_view input,
                           size_t room,
                           conversion_function f = conversion_function::icv_iconv) {
    std::vector<char> out(room + 1);
    const char* in = input.data();
    size_t in_left = input.size();
    char* o = out.data();
    size_t o_left = room;
    errno = EDOM;
    call_record r;
    r.result = call_conversion(m, f, cd, &in, &in_left, &o, &o_left);
    r.error = errno;
    r.consumed = input.size() - in_left;
    r.room_left = o_left;
    r.output.assign(out.data(), static_cast<size_t>(o - out.data()));
    if (in != input.data() + r.consumed) throw std::logic_error("input pointer and count disagree");
    if (o_left != room - r.output.size()) throw std::logic_error("output pointer and count disagree");
    return r;
}

// The end-of-stream call (null input) with `room` bytes of output.
inline call_record flush(const module_under_test& m, void* cd, size_t room,
                         conversion_function f = conversion_function::icv_iconv) {
    std::vector<char> out(room + 1);
    char* o = out.data();
    size_t o_left = room;
    errno = EDOM;
    call_record r;
    r.result = call_conversion(m, f, cd, nullptr, nullptr, &o, &o_left);
    r.error = errno;
    r.room_left = o_left;
    r.output.assign(out.data(), static_cast<size_t>(o - out.data()));
    return r;
}

// Converts all of `input` on a fresh descriptor as a correct caller would: each call presents
// at most `chunk` new bytes after what is still unconsumed and gets `room` bytes of output;
// the stream ends with the flush, repeated while it reports E2BIG. Any other error throws.
std::string convert_in_pieces(const module_under_test& m, std::string_view input, size_t chunk,
                              size_t room);

// A descriptor of the module for the length of a scope.
class descriptor {
public:
    // Opened with _icv_open, or with _icv_open_attr when attributes are given.
    explicit descriptor(const module_under_test& m, std::optional<int> attr = std::nullopt)
        : m_(m), cd_(attr ? m.open_attr(*attr, nullptr) : m.open()) {
        if (cd_ == failed_open) throw std::runtime_error("open failed");
    }
    // A state of the module's engine for another pair of codecs, set up as the module's open
    // sets up its own; _icv_iconv serves it through the engine's general path.
    descriptor(const module_under_test& m, const encoding_desc& from, const encoding_desc& to)
        : m_(m), cd_(std::calloc(1, sizeof(iconv_state))) {
        if (cd_ == nullptr) throw std::bad_alloc();
        state()->from_enc = &from;
        state()->to_enc = &to;
        if (m.generic_open(state()) == 0) {
            m.close(cd_);
            throw std::runtime_error("open failed");
        }
    }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() { m_.close(cd_); }

    void* cd() const { return cd_; }
    iconv_state* state() const { return static_cast<iconv_state*>(cd_); }
    call_record convert(std::string_view input, size_t room = 4096) const {
        return icv_test::convert(m_, cd_, input, room);
    }
    call_record flush(size_t room = 4096) const { return icv_test::flush(m_, cd_, room); }

private:
    const module_under_test& m_;
    void* cd_;
};

// The same on a descriptor the caller opened.
inline std::string convert_in_pieces(const descriptor& d, std::string_view input, size_t chunk,
                                     size_t room) {
    std::string out;
    size_t pos = 0;
    size_t presented = 0;
    while (pos < input.size()) {
        presented = std::min(input.size(), std::max(presented, pos) + chunk);
        const call_record r = d.convert(input.substr(pos, presented - pos), room);
        out += r.output;
        pos += r.consumed;
        const bool waits_for_more = r.error == EINVAL && presented < input.size();
        if (r.result == failed && r.error != E2BIG && !waits_for_more)
            throw std::runtime_error("conversion failed at byte " + std::to_string(pos) +
                                     " with errno " + std::to_string(r.error));
    }
    for (call_record r = d.flush(room);; r = d.flush(room)) {
        out += r.output;
        if (r.result == 0) break;
        if (r.error != E2BIG) throw std::runtime_error("flush failed");
    }
    return out;
}

inline std::string convert_in_pieces(const module_under_test& m, std::string_view input,
                                     size_t chunk, size_t room) {
    descriptor d(m);
    return convert_in_pieces(d, input, chunk, room);
}

}  // namespace icv_test

#endif  // ICV_TESTS_SUPPORT_MODULE_UNDER_TEST_H

// SPDX-License-Identifier: LGPL-2.1-or-later
#include "generic_iconv/iconv_common_impl.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "generic_iconv/codec_access.h"
#include "generic_iconv/conversion.h"
#include "generic_iconv/icv_export.h"

// The definitions below are the entry points of the module interface, with its very types.
static_assert(std::is_same_v<decltype(&_icv_open), icv_module_open_fn>);
static_assert(std::is_same_v<decltype(&_icv_open_attr), icv_module_open_attr_fn>);
static_assert(std::is_same_v<decltype(&_icv_iconv), icv_module_iconv_fn>);
static_assert(std::is_same_v<decltype(&_icv_close), icv_module_close_fn>);
static_assert(std::is_same_v<decltype(&_icv_iconvctl), icv_module_iconvctl_fn>);
static_assert(std::is_same_v<decltype(&_icv_iconvstr), icv_module_iconvstr_fn>);
static_assert(std::is_same_v<decltype(&_generic_iconv_open), icv_module_generic_open_fn>);
static_assert(std::is_same_v<decltype(&_generic_iconv), icv_module_generic_iconv_fn>);
static_assert(std::is_same_v<decltype(&_generic_iconv_close), icv_module_generic_close_fn>);

namespace {

void* const failed_open = reinterpret_cast<void*>(-1);
constexpr size_t conversion_failed = static_cast<size_t>(-1);

void set_or_clear(uint32_t& flags, uint32_t bits, bool set) {
    flags = set ? (flags | bits) : (flags & ~bits);
}

// calloc's work by malloc and a fill: the C library serves malloc, not calloc, from its
// per-thread cache of freed blocks, and a descriptor opened per short string feels the
// difference. The empty asm hides where the block came from, so that the compiler does not
// fold the pair back into calloc.
void* zero_filled_block(size_t size) {
    void* block = std::malloc(size);
    if (block == nullptr) return nullptr;
    asm("" : "+r"(block));
    return std::memset(block, 0, size);
}

}  // namespace

namespace icv {

void* open_descriptor(const encoding_desc* from, const encoding_desc* to) {
    auto* st = static_cast<iconv_state*>(zero_filled_block(sizeof(iconv_state)));
    if (st == nullptr) {
        errno = ENOMEM;
        return failed_open;
    }
    st->from_enc = from;
    st->to_enc = to;
    if (_generic_iconv_open(st) == 0) {
        const int open_errno = errno;  // the codec's ENOMEM; releasing must not change it
        _icv_close(st);
        errno = open_errno;
        return failed_open;
    }
    return st;
}

}  // namespace icv

extern "C" {

ICV_EXPORT void* _icv_open_attr(int attr, void* /*reserved*/) {
    void* cd = _icv_open();
    if (cd != failed_open) static_cast<iconv_state*>(cd)->flags = static_cast<uint32_t>(attr);
    return cd;
}

ICV_EXPORT size_t _icv_iconv(void* cd, const char** inbuf, size_t* inbytesleft, char** outbuf,
                             size_t* outbytesleft) {
    auto* st = static_cast<iconv_state*>(cd);
    // A state that someone pointed at other descriptors, or at wide characters, goes the
    // general way; both ways give the same results.
    const bool own_pair = st != nullptr && st->from_enc == icv::this_module.from &&
                          st->to_enc == icv::this_module.to && st->from_wchar == 0 &&
                          st->to_wchar == 0;
    return own_pair ? icv::this_module.convert(st, inbuf, inbytesleft, outbuf, outbytesleft)
                    : _generic_iconv(st, inbuf, inbytesleft, outbuf, outbytesleft);
}

ICV_EXPORT void _icv_close(void* cd) {
    if (cd == nullptr) {
        errno = EBADF;
        return;
    }
    auto* st = static_cast<iconv_state*>(cd);
    _generic_iconv_close(st);
    std::free(st);
}

ICV_EXPORT int _icv_iconvctl(void* cd, int request, int* arg) {
    if (cd == nullptr || arg == nullptr) {
        errno = cd == nullptr ? EBADF : EINVAL;
        return -1;
    }
    auto* st = static_cast<iconv_state*>(cd);
    switch (static_cast<uint32_t>(request)) {
        case CTL_GET_BEHAVIOR:
            *arg = static_cast<int>(st->flags);
            return 0;
        case CTL_GET_DISCARD:
            *arg = (st->flags & CTL_DISCARD_MASK) != 0 ? 1 : 0;
            return 0;
        case CTL_GET_TRANSLITERATE:
            *arg = (st->flags & CONV_NON_ID_TRANSLITERATE) != 0 ? 1 : 0;
            return 0;
        case CTL_SET_BEHAVIOR:
            st->flags = static_cast<uint32_t>(*arg);
            return 0;
        case CTL_SET_DISCARD:
            set_or_clear(st->flags, CTL_DISCARD_MASK, *arg != 0);
            return 0;
        case CTL_SET_TRANSLITERATE:
            set_or_clear(st->flags, CONV_NON_ID_TRANSLITERATE, *arg != 0);
            return 0;
        case CTL_GET_RESERVED:
            *arg = st->reserved;
            return 0;
        case CTL_NEW_INPUT:
            icv::begin_new_input<icv::runtime_codecs>(st);
            return 0;
        default:
            errno = ENOTSUP;
            return -1;
    }
}

ICV_EXPORT size_t _icv_iconvstr(const char* src, size_t* srclen, char* dst, size_t* dstlen,
                                int attr) {
    // Caller errors that would otherwise be dereferenced.
    if (srclen == nullptr || dstlen == nullptr || (dst == nullptr && *dstlen != 0)) {
        errno = EINVAL;
        return conversion_failed;
    }
    void* cd = _icv_open_attr(attr & static_cast<int>(STR_ATTRIBUTE_MASK), nullptr);
    if (cd == failed_open) return conversion_failed;
    auto* st = static_cast<iconv_state*>(cd);
    st->via_iconvstr = 1;

    const char* in = src;
    char* out = dst;
    size_t result = _icv_iconv(cd, &in, srclen, &out, dstlen);
    const int error = st->_errno;
    if (error == 0) {
        // The closing shift sequence; when it does not fit the call fails with E2BIG.
        if (_icv_iconv(cd, nullptr, srclen, &out, dstlen) == conversion_failed)
            result = conversion_failed;
    } else if (error == EILSEQ || error == EINVAL) {
        // Close the shift state behind what was converted when it fits; the error stands.
        _icv_iconv(cd, nullptr, srclen, &out, dstlen);
        errno = error;
    }
    // E2BIG during the conversion: no flush, so nothing is written after the last character.

    const int result_errno = errno;
    _icv_close(cd);
    errno = result_errno;
    return result;
}

}  // extern "C"

// SPDX-License-Identifier: LGPL-2.1-or-later
// ISO-2022-KR -> INTERNAL: the module writes UCS-2 code units into a staging buffer on the
// stack, sized to what glibc's buffer can take, and each unit becomes one INTERNAL character.
#include <gconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "gconv/conversion.h"
#include "gconv/step_sides.h"
#include "generic_iconv/iconv_common_impl.h"
#include "module_interface/icv_module.h"

namespace icv_gconv {
namespace {

// Steps over the illegal sequence at *in, which the module reported: the module itself
// replaces it once, into a scratch unit that is thrown away, so the bytes stepped over are
// exactly those it took as one character, and its state is as after a discard.
bool step_over_illegal(iconv_state* st, const unsigned char** in, const unsigned char* inend) {
    int behaviour = 0;
    _icv_iconvctl(st, ICV_MODULE_CTL_GET_BEHAVIOR, &behaviour);
    int replacing = behaviour | static_cast<int>(ICV_MODULE_STR_REPLACE_INVALID);
    _icv_iconvctl(st, ICV_MODULE_CTL_SET_BEHAVIOR, &replacing);
    const char* i = reinterpret_cast<const char*>(*in);
    size_t i_left = static_cast<size_t>(inend - *in);
    char scratch[unit_width];
    char* o = scratch;
    size_t o_left = sizeof scratch;
    _icv_iconv(st, &i, &i_left, &o, &o_left);
    _icv_iconvctl(st, ICV_MODULE_CTL_SET_BEHAVIOR, &behaviour);
    const bool moved = reinterpret_cast<const unsigned char*>(i) != *in;
    *in = reinterpret_cast<const unsigned char*>(i);
    return moved;
}

}  // namespace

int decode(call& c, const unsigned char** in, const unsigned char* inend, unsigned char** out,
           unsigned char* outend) {
    unsigned char units[chunk_characters * unit_width];
    for (;;) {
        if (*in == inend) return __GCONV_EMPTY_INPUT;
        size_t room = static_cast<size_t>(outend - *out) / internal_width;
        if (room == 0) return __GCONV_FULL_OUTPUT;
        if (room > chunk_characters) room = chunk_characters;

        const char* i = reinterpret_cast<const char*>(*in);
        size_t i_left = static_cast<size_t>(inend - *in);
        char* u = reinterpret_cast<char*>(units);
        size_t u_left = room * unit_width;
        const size_t r = _icv_iconv(c.st, &i, &i_left, &u, &u_left);
        const int error = r == failed ? errno : 0;
        *in = reinterpret_cast<const unsigned char*>(i);
        const size_t produced = (room * unit_width - u_left) / unit_width;
        for (size_t k = 0; k < produced; ++k) {
            const uint32_t ch = units[k * unit_width] | (uint32_t{units[k * unit_width + 1]} << 8);
            std::memcpy(*out, &ch, sizeof ch);
            *out += internal_width;
        }
        // Every KS X 1001 character has a UCS-2 form: the count stays 0 in this direction.
        if (error == 0) c.irreversible += c.st->non_id_count / unit_width;

        switch (error) {
            case 0:
            case E2BIG:  // the staging or the output is full; the loop tells which
                continue;
            case EINVAL:
                return __GCONV_INCOMPLETE_INPUT;
            case EILSEQ:
                if (!c.ignore) return __GCONV_ILLEGAL_INPUT;
                if (!step_over_illegal(c.st, in, inend)) return __GCONV_INTERNAL_ERROR;
                ++c.irreversible;
                c.dropped = true;
                continue;
            default:
                return __GCONV_INTERNAL_ERROR;
        }
    }
}

}  // namespace icv_gconv

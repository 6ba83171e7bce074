// How the conversion loop reaches the codecs when they are known only at run time: through the
// slots of the state's two encoding descriptors, testing optional slots before each call.
//
// The loop in generic_iconv/conversion.h is a template over a "codec access" type with exactly
// these static functions; a pair of codecs known at compile time can supply the same functions
// as direct calls, and the loop itself is not copied.
#ifndef ICV_GENERIC_ICONV_RUNTIME_CODECS_H
#define ICV_GENERIC_ICONV_RUNTIME_CODECS_H

#include "generic_iconv/generic_iconv.h"

namespace icv {

struct runtime_codecs {
    // Source side.
    static void save_source(iconv_state* st) {
        if (st->from_enc->save_udata != nullptr) st->from_enc->save_udata(st->from_enc_udata);
    }
    static void restore_source(iconv_state* st) {
        if (st->from_enc->restore_udata != nullptr)
            st->from_enc->restore_udata(st->from_enc_udata);
    }
    static int read(iconv_state* st, const char* inbuf, size_t inbytesleft, uint32_t* inc) {
        return st->from_wchar ? st->from_enc->read_wchar(st, inbuf, inbytesleft, inc)
                              : st->from_enc->read_char(st, inbuf, inbytesleft, inc);
    }
    static int inc_to_ucs4(const iconv_state* st, uint32_t* ucs4, size_t* ucs4_len,
                           uint32_t inc) {
        return st->from_enc->inc_to_ucs4(ucs4, ucs4_len, inc);
    }
    static int hex_digit_value(const iconv_state* st, uint32_t inc) {
        return st->from_enc->ascii_hex_to_int(static_cast<int>(inc));
    }
    static const uint32_t* illegal_prefix(const iconv_state* st) {
        return st->from_enc->illegal_replace_prefix;
    }
    static const uint32_t* non_id_prefix(const iconv_state* st) {
        return st->from_enc->non_id_replace_prefix;
    }
    static void init_source(iconv_state* st) {
        if (st->from_enc->init_udata != nullptr) st->from_enc->init_udata(&st->from_enc_udata);
    }

    // Target side.
    static void save_target(iconv_state* st) {
        if (st->to_enc->save_udata != nullptr) st->to_enc->save_udata(st->to_enc_udata);
    }
    static void restore_target(iconv_state* st) {
        if (st->to_enc->restore_udata != nullptr) st->to_enc->restore_udata(st->to_enc_udata);
    }
    static int ucs4_to_inc(const iconv_state* st, uint32_t* inc, const uint32_t* ucs4,
                           size_t ucs4_len) {
        return st->to_enc->ucs4_to_inc(inc, ucs4, ucs4_len);
    }
    static int write(iconv_state* st, uint32_t inc, char* outbuf, size_t outbytesleft) {
        return st->to_wchar ? st->to_enc->output_wchar(st, inc, outbuf, outbytesleft)
                            : st->to_enc->output_char(st, inc, outbuf, outbytesleft);
    }
    static int reset_shift(iconv_state* st, char* outbuf, size_t outbytesleft) {
        return st->to_enc->reset_shift_state != nullptr
                   ? st->to_enc->reset_shift_state(st, outbuf, outbytesleft)
                   : 0;
    }
    static const uint32_t* non_id_chars(const iconv_state* st) { return st->to_enc->non_id_chars; }
    static size_t non_id_chars_len(const iconv_state* st) { return st->to_enc->non_id_chars_len; }
    static void init_target(iconv_state* st) {
        if (st->to_enc->init_udata != nullptr) st->to_enc->init_udata(&st->to_enc_udata);
    }
};

}  // namespace icv

#endif  // ICV_GENERIC_ICONV_RUNTIME_CODECS_H

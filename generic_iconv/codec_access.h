// SPDX-License-Identifier: LGPL-2.1-or-later
// How the conversion loop reaches the codecs: through the two encoding descriptors, testing
// optional slots before each call. The loop (generic_iconv/conversion.h) is a template over
// this access type, and the access type over where the descriptors come from:
//
// - descriptors_in_state: the state's from_enc and to_enc, known only at run time (the
//   exported _generic_iconv, which serves any pair);
// - fixed_descriptors<From, To>: a pair known at compile time (a module's own pair), so that
//   every slot is a constant, the tests of optional slots fold away and the codec operations
//   inline. It may also bring a run converter for the pair (see convert_run below).
//
// Both go through the very same descriptor contents, so they cannot disagree.
#ifndef ICV_GENERIC_ICONV_CODEC_ACCESS_H
#define ICV_GENERIC_ICONV_CODEC_ACCESS_H

#include <concepts>

#include "generic_iconv/generic_iconv.h"

namespace icv {

// A pair's fast path for the common case (a run converter), consulted by the loop before each
// character when restoration is off. Its contract:
//
// - It converts the longest run of characters at *inbuf that need no policy decision, and
//   nothing else: every byte it writes, every count and every codec state it leaves is what
//   the per-character loop would write and leave for the same characters (the test
//   dispatch_equivalence_test and the fuzzers hold it to that, with SIMD on and off).
// - It consumes whole characters only, writes only into the room it is given, and reaches a
//   codec's state only through that codec's functions.
// - Characters it converts non-identically are added to st->non_id_count, as the loop would;
//   after it st->raw_len is 0, as the loop leaves it after each character.
// - It returns true when the call is to end there (input used up, or the output full), false
//   when the loop is to go on; when it converts nothing it changes nothing.
//
// `available` false means the loop never calls it: the pair converts every character singly.
template <class Runs>
concept run_converter = requires(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                                 char** outbuf, size_t* outbytesleft) {
    { Runs::available } -> std::convertible_to<bool>;
    { Runs::convert_run(st, inbuf, inbytesleft, outbuf, outbytesleft) } -> std::same_as<bool>;
};

// The default: no fast path.
struct no_runs {
    static constexpr bool available = false;
    static bool convert_run(iconv_state*, const char**, size_t*, char**, size_t*) {
        return false;
    }
};
static_assert(run_converter<no_runs>);

struct descriptors_in_state {
    static const encoding_desc& from(const iconv_state* st) { return *st->from_enc; }
    static const encoding_desc& to(const iconv_state* st) { return *st->to_enc; }
    static bool wide_source(const iconv_state* st) { return st->from_wchar != 0; }
    static bool wide_target(const iconv_state* st) { return st->to_wchar != 0; }
    using runs = no_runs;
};

// For a module's own pair; the module calls it only for states with exactly these descriptors
// and neither wide-character switch set.
template <const encoding_desc& From, const encoding_desc& To, run_converter Runs = no_runs>
struct fixed_descriptors {
    static constexpr const encoding_desc& from(const iconv_state*) { return From; }
    static constexpr const encoding_desc& to(const iconv_state*) { return To; }
    static constexpr bool wide_source(const iconv_state*) { return false; }
    static constexpr bool wide_target(const iconv_state*) { return false; }
    using runs = Runs;
};

template <class Descriptors>
struct codec_access {
    using runs = typename Descriptors::runs;

    // Source side.
    static void save_source(iconv_state* st) {
        const encoding_desc& d = Descriptors::from(st);
        if (d.save_udata != nullptr) d.save_udata(st->from_enc_udata);
    }
    static void restore_source(iconv_state* st) {
        const encoding_desc& d = Descriptors::from(st);
        if (d.restore_udata != nullptr) d.restore_udata(st->from_enc_udata);
    }
    static int read(iconv_state* st, const char* inbuf, size_t inbytesleft, uint32_t* inc) {
        const encoding_desc& d = Descriptors::from(st);
        return Descriptors::wide_source(st) ? d.read_wchar(st, inbuf, inbytesleft, inc)
                                            : d.read_char(st, inbuf, inbytesleft, inc);
    }
    static int inc_to_ucs4(const iconv_state* st, uint32_t* ucs4, size_t* ucs4_len,
                           uint32_t inc) {
        return Descriptors::from(st).inc_to_ucs4(ucs4, ucs4_len, inc);
    }
    static int hex_digit_value(const iconv_state* st, uint32_t inc) {
        return Descriptors::from(st).ascii_hex_to_int(static_cast<int>(inc));
    }
    static const uint32_t* illegal_prefix(const iconv_state* st) {
        return Descriptors::from(st).illegal_replace_prefix;
    }
    static const uint32_t* non_id_prefix(const iconv_state* st) {
        return Descriptors::from(st).non_id_replace_prefix;
    }
    // The bytes of a read of `len` bytes at `pos` that count for a character the target lacks.
    static size_t counted_bytes(const iconv_state* st, const char* pos, int len) {
        const encoding_desc& d = Descriptors::from(st);
        const int own = d.character_bytes != nullptr ? d.character_bytes(pos, len) : len;
        return static_cast<size_t>(static_cast<ptrdiff_t>(own));
    }
    // Whether the source encoding has the character `ucs4` (no state is read).
    static bool source_has(const iconv_state* st, uint32_t ucs4) {
        uint32_t inc = 0;
        return Descriptors::from(st).ucs4_to_inc(&inc, &ucs4, sizeof ucs4) > 0;
    }
    static void init_source(iconv_state* st) {
        const encoding_desc& d = Descriptors::from(st);
        if (d.init_udata != nullptr) d.init_udata(&st->from_enc_udata);
    }

    // Target side.
    static void save_target(iconv_state* st) {
        const encoding_desc& d = Descriptors::to(st);
        if (d.save_udata != nullptr) d.save_udata(st->to_enc_udata);
    }
    static void restore_target(iconv_state* st) {
        const encoding_desc& d = Descriptors::to(st);
        if (d.restore_udata != nullptr) d.restore_udata(st->to_enc_udata);
    }
    static int ucs4_to_inc(const iconv_state* st, uint32_t* inc, const uint32_t* ucs4,
                           size_t ucs4_len) {
        return Descriptors::to(st).ucs4_to_inc(inc, ucs4, ucs4_len);
    }
    static int write(iconv_state* st, uint32_t inc, char* outbuf, size_t outbytesleft) {
        const encoding_desc& d = Descriptors::to(st);
        return Descriptors::wide_target(st) ? d.output_wchar(st, inc, outbuf, outbytesleft)
                                            : d.output_char(st, inc, outbuf, outbytesleft);
    }
    static int reset_shift(iconv_state* st, char* outbuf, size_t outbytesleft) {
        const encoding_desc& d = Descriptors::to(st);
        return d.reset_shift_state != nullptr ? d.reset_shift_state(st, outbuf, outbytesleft) : 0;
    }
    static const uint32_t* non_id_chars(const iconv_state* st) {
        return Descriptors::to(st).non_id_chars;
    }
    static size_t non_id_chars_len(const iconv_state* st) {
        return Descriptors::to(st).non_id_chars_len;
    }
    static void init_target(iconv_state* st) {
        const encoding_desc& d = Descriptors::to(st);
        if (d.init_udata != nullptr) d.init_udata(&st->to_enc_udata);
    }
};

using runtime_codecs = codec_access<descriptors_in_state>;

}  // namespace icv

#endif  // ICV_GENERIC_ICONV_CODEC_ACCESS_H

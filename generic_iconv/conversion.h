// SPDX-License-Identifier: LGPL-2.1-or-later
// The conversion call, written once as a template over how it reaches the codecs (see
// generic_iconv/codec_access.h for the access type's functions).
//
// One call with input runs the per-character loop: snapshot the source codec, try hexadecimal
// restoration when it is enabled, read one character, classify it (illegal, NUL, no character,
// convertible, unmappable), put what it becomes into the staging, write the staging as one unit
// and consume the character; at the start of the output stream a byte-order mark goes first
// when one is asked for. A call without input is the flush: it writes held restoration codes
// and the shift return, then starts a fresh stream (both codecs re-initialised, no raw-byte
// record). A flush whose output does not fit leaves the codecs as they were. Between the two,
// a new input (begin_new_input) starts the source afresh and leaves the target as it is.
//
// Invariant on every return: the caller's pointers and counts stand after the last character
// converted completely; a character's output is written whole or not at all.
#ifndef ICV_GENERIC_ICONV_CONVERSION_H
#define ICV_GENERIC_ICONV_CONVERSION_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "generic_iconv/generic_iconv.h"
#include "generic_iconv/icv_assert.h"

namespace icv {

inline constexpr size_t ICONV_FAILURE = static_cast<size_t>(-1);

// Values inc_to_ucs4 may give for one internal code.
inline constexpr size_t UCS4_CAPACITY = 4;
// Hexadecimal text of a full raw-byte record: a prefix and two digits for each of 24 bytes.
inline constexpr size_t STAGING_CAPACITY = 6 * sizeof(iconv_state::raw_bytes);
// Code points the engine accepts from the transliteration library for one character. The
// capacity in bytes is announced in *result_len before the call (see transliterate below).
inline constexpr size_t TRANSLIT_CAPACITY = 32;
// Target codes that the held restoration codes may become.
inline constexpr size_t HELD_CODES_CAPACITY = 6 * UCS4_CAPACITY;

static_assert(TRANSLIT_CAPACITY * sizeof(uint32_t) <= STAGING_CAPACITY,
              "a transliteration result must fit the staging even at one code per byte");

// What one character becomes: target internal codes, written by the output step as a unit.
// An empty staging writes nothing, and the character is still consumed.
struct staging {
    uint32_t codes[STAGING_CAPACITY];
    size_t count = 0;
};

// What the loop does with a character once it has been read and classified.
enum class next_step {
    write,       // write the staging, then consume the character
    write_tail,  // write the staging, then consume all remaining input (one-shot cut-off tail)
    skip,        // bytes that stand for no character: consume them without writing
    end_call,    // the call ends before the character
};

// --- the output step ---------------------------------------------------------------------

// Writes `count` target codes as one unit. When one does not fit, everything written for the
// unit is withdrawn and the target codec goes back to its snapshot; st->_errno tells why.
template <class Codecs>
void write_unit(iconv_state* st, const uint32_t* codes, size_t count, char** outbuf,
                size_t* outbytesleft) {
    Codecs::save_target(st);
    char* const start = *outbuf;
    const size_t room = *outbytesleft;
    for (size_t i = 0; i < count; ++i) {
        const int written = Codecs::write(st, codes[i], *outbuf, *outbytesleft);
        if (written <= 0) {
            *outbuf = start;
            *outbytesleft = room;
            Codecs::restore_target(st);
            return;
        }
        *outbuf += written;
        *outbytesleft -= static_cast<size_t>(written);
    }
}

// Source codes held by restoration, turned into target codes through UCS-4. Held codes are
// prefix characters and hexadecimal digits, which every encoding used with restoration has.
template <class Codecs>
size_t incs_to_incs(const iconv_state* st, uint32_t* dst, const uint32_t* src, size_t count) {
    uint32_t* end = dst;
    for (size_t i = 0; i < count; ++i) {
        uint32_t ucs4[UCS4_CAPACITY];
        size_t ucs4_len = 0;
        int ret_len = Codecs::inc_to_ucs4(st, ucs4, &ucs4_len, src[i]);
        ICV_ASSERT(ret_len > 0);
        ret_len = Codecs::ucs4_to_inc(st, end, ucs4, ucs4_len);
        ICV_ASSERT(ret_len > 0);
        end += static_cast<size_t>(ret_len) / sizeof(uint32_t);
    }
    return static_cast<size_t>(end - dst);
}

// Writes the first `count` held restoration codes as ordinary text, as one unit; on E2BIG
// they stay held. The caller drops them from the window.
template <class Codecs>
void write_held_codes(iconv_state* st, size_t count, char** outbuf, size_t* outbytesleft) {
    uint32_t codes[HELD_CODES_CAPACITY];
    const size_t code_count = incs_to_incs<Codecs>(st, codes, st->restore_window, count);
    write_unit<Codecs>(st, codes, code_count, outbuf, outbytesleft);
}

// --- replacements ------------------------------------------------------------------------

// One UCS-4 character of replacement text as a target code; the target must represent it.
template <class Codecs>
uint32_t text_code(const iconv_state* st, uint32_t ucs4) {
    uint32_t code = 0;
    const auto len = static_cast<size_t>(Codecs::ucs4_to_inc(st, &code, &ucs4, sizeof(uint32_t)));
    ICV_ASSERT(len == sizeof(unsigned));
    return code;
}

// Each byte as the prefix followed by two upper-case hexadecimal digits, high nibble first:
// bytes 00 D8 with "IL--" read "IL--00IL--D8". The bytes are the reader's raw-byte record when
// it left one, else the character's input bytes.
template <class Codecs>
void replace_with_hex_string(const iconv_state* st, const uint32_t* prefix, const char* pos,
                             int byte_len, staging& out) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(pos);
    size_t count = byte_len > 0 ? static_cast<size_t>(byte_len) : 0;
    if (st->raw_len != 0) {
        bytes = st->raw_bytes;
        count = st->raw_len;
    }
    ICV_ASSERT(count <= sizeof(st->raw_bytes));

    uint32_t prefix_codes[4];
    for (size_t i = 0; i < 4; ++i) prefix_codes[i] = text_code<Codecs>(st, prefix[i]);

    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        for (uint32_t code : prefix_codes) out.codes[n++] = code;
        out.codes[n++] = text_code<Codecs>(st, static_cast<unsigned char>(digits[bytes[i] >> 4]));
        out.codes[n++] = text_code<Codecs>(st, static_cast<unsigned char>(digits[bytes[i] & 0xF]));
    }
    out.count = n;
}

// The target's replacement characters, each converted on its own (illegal input under
// STR_REPLACE_INVALID).
template <class Codecs>
void stage_converted_replacement(const iconv_state* st, staging& out) {
    const uint32_t* chars = Codecs::non_id_chars(st);
    const size_t count = Codecs::non_id_chars_len(st) / sizeof(uint32_t);
    out.count = 0;
    for (size_t i = 0; i < count && out.count < STAGING_CAPACITY; ++i) {
        const int len = Codecs::ucs4_to_inc(st, &out.codes[out.count], &chars[i], sizeof(uint32_t));
        if (len > 0) ++out.count;
    }
}

// The target's replacement characters taken as internal codes without conversion (the default
// for an unmappable character).
template <class Codecs>
void stage_default_replacement(const iconv_state* st, staging& out) {
    const uint32_t* chars = Codecs::non_id_chars(st);
    size_t count = Codecs::non_id_chars_len(st) / sizeof(uint32_t);
    if (count > STAGING_CAPACITY) count = STAGING_CAPACITY;
    for (size_t i = 0; i < count; ++i) out.codes[i] = chars[i];
    out.count = count;
}

// --- escapes by code point --------------------------------------------------------------
//
// A character the target lacks as text of its code points, in ASCII, which every target has:
// C's \uXXXX, or \UXXXXXXXX above U+FFFF (C, C++, Python); Java's \uXXXX, above U+FFFF the
// two of its surrogate pair (Java, JavaScript, JSON); XML's &#xXXXX;. Digits are upper case,
// at least four, as many as the code point needs.

// The longest escape of one code point: a surrogate pair in Java's form, \uD83D\uDE00.
inline constexpr size_t LONGEST_ESCAPE = 12;
static_assert(UCS4_CAPACITY * LONGEST_ESCAPE <= STAGING_CAPACITY,
              "the escapes of a character's code points fit the staging");
// The output bounds the framework gives callers allow TRANSLIT_CAPACITY code points of output
// for one character: the escape of a character of one or two code points stays within them.
static_assert(2 * LONGEST_ESCAPE <= TRANSLIT_CAPACITY);

template <class Codecs>
void stage_text(const iconv_state* st, const char* text, staging& out) {
    for (; *text != '\0'; ++text)
        out.codes[out.count++] = text_code<Codecs>(st, static_cast<unsigned char>(*text));
}

// `value` in hexadecimal, with at least `digits` digits.
template <class Codecs>
void stage_hex_digits(const iconv_state* st, uint32_t value, int digits, staging& out) {
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
    for (int i = digits - 1; i >= 0; --i)
        out.codes[out.count++] = text_code<Codecs>(st, static_cast<unsigned char>(
                                                            hex_digits[(value >> (4 * i)) & 0xF]));
}

// Adds the escape of code point `cp` in the form the first escape bit set names.
template <class Codecs>
void stage_escape(const iconv_state* st, uint32_t cp, staging& out) {
    const uint32_t flags = st->flags;
    if (flags & CONV_NON_ID_ESCAPE_C) {
        stage_text<Codecs>(st, cp > 0xFFFF ? "\\U" : "\\u", out);
        stage_hex_digits<Codecs>(st, cp, cp > 0xFFFF ? 8 : 4, out);
    } else if (flags & CONV_NON_ID_ESCAPE_JAVA) {
        if (cp > 0xFFFF) {
            stage_text<Codecs>(st, "\\u", out);
            stage_hex_digits<Codecs>(st, 0xD800 + ((cp - 0x10000) >> 10), 4, out);
            cp = 0xDC00 + ((cp - 0x10000) & 0x3FF);
        }
        stage_text<Codecs>(st, "\\u", out);
        stage_hex_digits<Codecs>(st, cp, 4, out);
    } else {
        stage_text<Codecs>(st, "&#x", out);
        stage_hex_digits<Codecs>(st, cp, 4, out);
        stage_text<Codecs>(st, ";", out);
    }
}

template <class Codecs>
void stage_escapes(const iconv_state* st, const uint32_t* ucs4, size_t ucs4_len, staging& out) {
    out.count = 0;
    for (size_t i = 0; i < ucs4_len / sizeof(uint32_t); ++i) stage_escape<Codecs>(st, ucs4[i], out);
}

// Offers an unmappable character to the transliteration library. True when its result, every
// code point of it representable, is in the staging. The engine announces its buffer's capacity
// in bytes through *result_len and takes a length that is not whole code points or exceeds the
// capacity as no result, so no library can make it read past the buffer.
template <class Codecs>
bool transliterate(const iconv_state* st, const uint32_t* ucs4, size_t ucs4_len, staging& out) {
    if (st->translit_func == nullptr || ucs4_len == 0) return false;
    uint32_t result[TRANSLIT_CAPACITY];
    size_t result_len = sizeof(result);
    if (st->translit_func(result, &result_len, ucs4, ucs4_len) == 0) return false;
    if (result_len % sizeof(uint32_t) != 0 || result_len > sizeof(result)) return false;

    size_t offset = 0;  // bytes of the result converted so far
    size_t left = result_len;
    size_t count = 0;
    while (left > 0) {
        const int len = Codecs::ucs4_to_inc(st, &out.codes[count], &result[offset / 4], left);
        if (len <= 0) return false;  // one unrepresentable code point gives up the whole result
        offset += static_cast<size_t>(len) & ~size_t{3};
        left -= static_cast<size_t>(len) < left ? static_cast<size_t>(len) : left;
        ++count;
    }
    out.count = count;
    return true;
}

// --- the policy step ---------------------------------------------------------------------

// Illegal input: the first policy bit set decides. False when none is set: the call then ends
// with the error left in st->_errno.
template <class Codecs>
bool illegal_input(iconv_state* st, const char* pos, int byte_len, staging& out) {
    const uint32_t flags = st->flags;
    if (flags & CONV_ILLEGAL_DISCARD) {
        st->_errno = 0;
        out.count = 0;
    } else if (flags & STR_REPLACE_INVALID) {
        st->_errno = 0;
        stage_converted_replacement<Codecs>(st, out);
    } else if (flags & CONV_ILLEGAL_REPLACE_HEX) {
        st->_errno = 0;
        replace_with_hex_string<Codecs>(st, GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX, pos, byte_len,
                                        out);
    } else {
        return false;
    }
    return true;
}

// A valid character the target lacks. It is counted whatever the policy does with it: the
// first of discard and hexadecimal text that is set decides; else the transliteration library's
// proposal when that is on and it has one; else the escape, when one is set; else "?".
template <class Codecs>
void non_identical(iconv_state* st, const char* pos, int byte_len, const uint32_t* ucs4,
                   size_t ucs4_len, staging& out) {
    st->non_id_count += Codecs::counted_bytes(st, pos, byte_len);
    const uint32_t flags = st->flags;
    if (flags & CONV_NON_ID_DISCARD) {
        out.count = 0;
    } else if (flags & CONV_NON_ID_REPLACE_HEX) {
        replace_with_hex_string<Codecs>(st, GENERIC_NON_ID_UCS4_REPLACE_PREFIX, pos, byte_len,
                                        out);
    } else if (!((flags & CONV_NON_ID_TRANSLITERATE) &&
                 transliterate<Codecs>(st, ucs4, ucs4_len, out))) {
        if (flags & CONV_NON_ID_ESCAPES)
            stage_escapes<Codecs>(st, ucs4, ucs4_len, out);
        else
            stage_default_replacement<Codecs>(st, out);
    }
}

// NUL: written directly on an ordinary descriptor; in a one-shot conversion it ends the
// string, or is skipped under STR_IGNORE_NULL.
inline next_step stage_nul(const iconv_state* st, staging& out) {
    if (!st->via_iconvstr) {
        out.codes[0] = INC_NUL;
        out.count = 1;
        return next_step::write;
    }
    return (st->flags & STR_IGNORE_NULL) ? next_step::write : next_step::end_call;
}

// Reads the character at `pos` and fills the staging with what it becomes.
template <class Codecs>
next_step stage_character(iconv_state* st, const char* pos, size_t src_len, int* byte_len,
                          staging& out) {
    uint32_t inc = INC_NO_CHARACTER;
    *byte_len = Codecs::read(st, pos, src_len, &inc);

    if (st->_errno != 0) {
        const int error = st->_errno;
        if (error != EILSEQ && !(error == EINVAL && st->via_iconvstr)) return next_step::end_call;
        if (!illegal_input<Codecs>(st, pos, *byte_len, out)) return next_step::end_call;
        return error == EINVAL ? next_step::write_tail : next_step::write;
    }
    if (inc == INC_NUL) return stage_nul(st, out);
    if (inc == INC_NO_CHARACTER) return next_step::skip;

    uint32_t ucs4[UCS4_CAPACITY];
    size_t ucs4_len = 0;
    if (Codecs::inc_to_ucs4(st, ucs4, &ucs4_len, inc) <= 0) {
        st->_errno = EILSEQ;
        return illegal_input<Codecs>(st, pos, *byte_len, out) ? next_step::write
                                                               : next_step::end_call;
    }
    const int len = Codecs::ucs4_to_inc(st, out.codes, ucs4, ucs4_len);
    if (len > 0) {
        out.count = static_cast<size_t>(len) / sizeof(uint32_t);
    } else {
        non_identical<Codecs>(st, pos, *byte_len, ucs4, ucs4_len, out);
    }
    return next_step::write;
}

// --- hexadecimal restoration -------------------------------------------------------------
//
// A group is a prefix ("IL--" or "NI--", for the bits set) and two hexadecimal digits. It is
// matched a character at a time, and a character that continues it is consumed at once into
// restore_window, which holds the group so far from one call to the next: where the calls cut
// the input changes nothing. A character that breaks the group sends the held codes out as
// text, up to the next one that may still begin a group; the character is then matched again
// against what is left, as if that text had been read afresh. Bytes that stand for no
// character (a mark, a designator, a shift) neither continue a group nor break it.

enum class restoration {
    consumed,   // the character continued a group, or completed it and its byte is written
    end_call,   // st->_errno says why: E2BIG, or EINVAL for a character cut off inside a group
    give_back,  // no group here: the character goes the ordinary way
};

// The restoration prefix that a group beginning with `first` would carry, or null.
template <class Codecs>
const uint32_t* restoration_prefix(const iconv_state* st, uint32_t first) {
    const uint32_t* prefix = nullptr;
    if ((st->flags & CONV_NON_ID_RESTORE_HEX) && first == Codecs::non_id_prefix(st)[0])
        prefix = Codecs::non_id_prefix(st);
    if ((st->flags & CONV_ILLEGAL_RESTORE_HEX) && first == Codecs::illegal_prefix(st)[0])
        prefix = Codecs::illegal_prefix(st);
    return prefix;
}

// Whether `code` continues a group whose first `count` codes are `group`.
template <class Codecs>
bool continues_group(const iconv_state* st, const uint32_t* group, size_t count, uint32_t code) {
    const uint32_t* prefix = restoration_prefix<Codecs>(st, count == 0 ? code : group[0]);
    if (prefix == nullptr) return false;
    return count < 4 ? code == prefix[count] : Codecs::hex_digit_value(st, code) != -1;
}

// How many held codes a broken group leaves as text: all of them up to the first that, with
// those after it, may still be the beginning of a group.
template <class Codecs>
size_t codes_before_next_group(const iconv_state* st) {
    const uint32_t* const held = st->restore_window;
    const size_t count = st->restore_count;
    for (size_t start = 1; start < count; ++start) {
        size_t matched = 0;
        while (start + matched < count &&
               continues_group<Codecs>(st, held + start, matched, held[start + matched]))
            ++matched;
        if (start + matched == count) return start;
    }
    return count;
}

template <class Codecs>
int toDecml(const iconv_state* st, uint32_t high, uint32_t low) {
    const int i0 = Codecs::hex_digit_value(st, high);
    const int i1 = Codecs::hex_digit_value(st, low);
    ICV_ASSERT(i0 != -1 && i1 != -1);
    return i0 * 16 + i1;
}

// The byte a complete group stands for goes straight into the output, without the target
// codec, but only once the target has returned to its initial shift state: the byte then stands
// outside any shifted text, and the writer goes on from there. False, with E2BIG and nothing
// written, when the shift return and the byte do not both fit.
template <class Codecs>
bool write_restored_byte(iconv_state* st, uint32_t high, uint32_t low, char** outbuf,
                         size_t* outbytesleft) {
    if (*outbytesleft == 0) {
        st->_errno = E2BIG;
        return false;
    }
    const int shift = Codecs::reset_shift(st, *outbuf, *outbytesleft - 1);
    if (st->_errno != 0) return false;
    *outbuf += shift;
    *outbytesleft -= static_cast<size_t>(shift);
    **outbuf = static_cast<char>(toDecml<Codecs>(st, high, low));
    ++*outbuf;
    --*outbytesleft;
    return true;
}

// Matches the character at *inbuf against the held group; the loop has taken the source's
// snapshot before it.
template <class Codecs>
restoration restore_character(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                              char** outbuf, size_t* outbytesleft) {
    const auto consume = [&](int len) {
        *inbuf += len;
        *inbytesleft -= static_cast<size_t>(len);
        return restoration::consumed;
    };
    for (;;) {
        const size_t held = st->restore_count;
        uint32_t inc = INC_NO_CHARACTER;
        const int len = Codecs::read(st, *inbuf, *inbytesleft, &inc);
        // The rest of a character cut off by the end of the input may continue the group: it
        // is presented again with the next call. Only a one-shot conversion has no next call.
        if (st->_errno == EINVAL && held != 0 && !st->via_iconvstr) return restoration::end_call;
        if (st->_errno == 0 && len > 0) {
            if (inc == INC_NO_CHARACTER) return consume(len);  // as the loop skips it
            if (continues_group<Codecs>(st, st->restore_window, held, inc)) {
                if (held + 1 < 6) {
                    st->restore_window[held] = inc;
                    st->restore_count = held + 1;
                } else {
                    if (!write_restored_byte<Codecs>(st, st->restore_window[4], inc, outbuf,
                                                     outbytesleft))
                        return restoration::end_call;
                    st->restore_count = 0;
                }
                st->raw_len = 0;  // as the loop leaves it after each character
                return consume(len);
            }
        }

        Codecs::restore_source(st);
        st->_errno = 0;
        if (held == 0) return restoration::give_back;
        const size_t text = codes_before_next_group<Codecs>(st);
        write_held_codes<Codecs>(st, text, outbuf, outbytesleft);
        if (st->_errno == E2BIG) return restoration::end_call;
        std::memmove(st->restore_window, st->restore_window + text,
                     (held - text) * sizeof st->restore_window[0]);
        st->restore_count = held - text;
    }
}

// --- the byte-order mark -----------------------------------------------------------------
//
// Under CONV_MARK_ADD the output stream begins with U+FEFF; under CONV_MARK_KEEP it does when the
// input begins with a mark: bytes that stand for no character at its start, in a source that
// has U+FEFF (a designator is no mark: ISO-2022-KR lacks U+FEFF). The mark is written only where
// the target takes one: it has U+FEFF, and it does not begin its streams with a mark of its own
// (as UTF-16 does, whatever the flags). Once the output has bytes, or its mark is decided,
// st->output_begun says so until the end of the stream.

// The target's code for the mark, when it takes one. A target that begins its streams with a
// mark of its own writes U+FEFF there in more bytes than after it.
template <class Codecs>
bool target_takes_mark(iconv_state* st, uint32_t* mark) {
    const uint32_t feff = UCS4_BYTE_ORDER_MARK;
    if (Codecs::ucs4_to_inc(st, mark, &feff, sizeof feff) != sizeof(uint32_t)) return false;
    char scratch[32];
    Codecs::save_target(st);
    const int first = Codecs::write(st, *mark, scratch, sizeof scratch / 2);
    const int after = first > 0 ? Codecs::write(st, *mark, scratch + first, sizeof scratch / 2) : 0;
    Codecs::restore_target(st);
    st->_errno = 0;
    return first > 0 && first == after;
}

// Before anything of the output stream, with a mark asked for: writes the mark when it is due,
// as a unit of its own, and under KEEP consumes the input's mark with it. False when the call
// ends (E2BIG in st->_errno). The mark stays undecided while the input's first character is cut
// off by the end of the input.
template <class Codecs>
bool mark_the_output_start(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                           char** outbuf, size_t* outbytesleft) {
    Codecs::save_source(st);
    int input_mark = 0;  // its bytes, under KEEP
    if (!(st->flags & CONV_MARK_ADD)) {
        uint32_t inc = INC_NO_CHARACTER;
        const int len = Codecs::read(st, *inbuf, *inbytesleft, &inc);
        const int error = st->_errno;
        st->_errno = 0;
        const bool is_mark = error == 0 && inc == INC_NO_CHARACTER &&
                             Codecs::source_has(st, UCS4_BYTE_ORDER_MARK);
        if (!is_mark) {
            Codecs::restore_source(st);  // the loop reads it
            if (error != EINVAL) st->output_begun = 1;
            return true;
        }
        input_mark = len;
    }
    uint32_t mark = 0;
    if (target_takes_mark<Codecs>(st, &mark)) {
        write_unit<Codecs>(st, &mark, 1, outbuf, outbytesleft);
        if (st->_errno == E2BIG) return false;
    }
    *inbuf += input_mark;
    *inbytesleft -= static_cast<size_t>(input_mark);
    st->output_begun = 1;
    return true;
}

// --- a new input on the same output --------------------------------------------------------

// The input that follows is a stream of its own (the control request NEW_INPUT): the source
// starts afresh, as at a stream's start, with no record of the old input's bytes; codes held by
// restoration, a group cut off by the end of the old input, become text written before the new
// input's first character. The target goes on as one stream.
template <class Codecs>
void begin_new_input(iconv_state* st) {
    Codecs::init_source(st);
    std::memset(st->raw_bytes, 0, sizeof st->raw_bytes);
    st->raw_len = 0;
    if (st->restore_count != 0) st->held_codes_are_text = 1;
}

// --- the call ----------------------------------------------------------------------------

template <class Codecs>
size_t end_of_call(iconv_state* st, size_t inbytesleft, size_t outbytesleft) {
    if (st->_errno != 0) {
        Codecs::restore_source(st);  // back to the start of the character the call failed on
        errno = st->_errno;
        return ICONV_FAILURE;
    }
    if (inbytesleft != 0 && outbytesleft == 0) {
        st->_errno = E2BIG;
        errno = E2BIG;
        return ICONV_FAILURE;
    }
    return st->non_id_count;
}

// The per-character loop; it returns when the call is to end, with st->_errno telling why.
template <class Codecs>
void convert_characters(iconv_state* st, const char** inbuf, size_t* inbytesleft,
                        char** outbuf, size_t* outbytesleft) {
    const bool restoring = st->flags & (CONV_ILLEGAL_RESTORE_HEX | CONV_NON_ID_RESTORE_HEX);
    if ((!restoring || st->held_codes_are_text) && st->restore_count != 0) {
        // Codes held when both restoration bits were cleared, or from an earlier input, can no
        // longer become a byte: they are text, written before the next character as a broken
        // group writes them. The snapshot makes the source stand where it stands if they do not
        // fit. When they fill the room exactly, the next character is still read: it may need
        // no room.
        Codecs::save_source(st);
        write_held_codes<Codecs>(st, st->restore_count, outbuf, outbytesleft);
        if (st->_errno == E2BIG) return;
        st->restore_count = 0;
        st->held_codes_are_text = 0;
    }
    char* const call_output = *outbuf;
    for (;;) {
        if ((st->flags & (CONV_MARK_KEEP | CONV_MARK_ADD)) && !st->output_begun &&
            *outbuf == call_output) {
            if (!mark_the_output_start<Codecs>(st, inbuf, inbytesleft, outbuf, outbytesleft))
                return;
            if (*inbytesleft == 0 || *outbytesleft == 0) return;
        }
        if constexpr (Codecs::runs::available) {
            if (!restoring &&
                Codecs::runs::convert_run(st, inbuf, inbytesleft, outbuf, outbytesleft))
                return;
        }
        Codecs::save_source(st);
        if (restoring) {
            switch (restore_character<Codecs>(st, inbuf, inbytesleft, outbuf, outbytesleft)) {
                case restoration::consumed:
                    if (*inbytesleft == 0 || *outbytesleft == 0) return;
                    continue;
                case restoration::end_call:
                    return;
                case restoration::give_back:
                    break;
            }
        }

        const char* const pos = *inbuf;
        int byte_len = 0;
        staging out;
        const size_t counted_before = st->non_id_count;
        const next_step step = stage_character<Codecs>(st, pos, *inbytesleft, &byte_len, out);
        if (step == next_step::end_call) return;
        if (step != next_step::skip) {
            write_unit<Codecs>(st, out.codes, out.count, outbuf, outbytesleft);
            if (st->_errno == E2BIG) {
                st->non_id_count = counted_before;  // not converted, so not counted either
                return;
            }
            st->raw_len = 0;
        }

        size_t consumed = static_cast<size_t>(static_cast<ptrdiff_t>(byte_len));
        if (step == next_step::write_tail) {
            ICV_ASSERT(st->via_iconvstr);
            consumed = *inbytesleft;
        }
        *inbuf += consumed;
        *inbytesleft -= consumed;
        if (*inbytesleft == 0 || *outbytesleft == 0) return;
    }
}

// Ends the stream: writes what is pending, then puts both codecs back to their initial state.
template <class Codecs>
size_t flush(iconv_state* st, char** outbuf, size_t* outbytesleft) {
    st->_errno = 0;  // an error left by the previous call must not block the shift return
    if (outbuf != nullptr && *outbuf != nullptr) {
        // The source is not touched here: a flush that fails leaves the stream as it was, to
        // be flushed again or to go on, and one that succeeds re-initialises the source anyway.
        if (st->restore_count != 0) {
            write_held_codes<Codecs>(st, st->restore_count, outbuf, outbytesleft);
            if (st->_errno == E2BIG) {
                errno = E2BIG;
                return ICONV_FAILURE;
            }
            st->restore_count = 0;
            st->held_codes_are_text = 0;
        }
        const int written = Codecs::reset_shift(st, *outbuf, *outbytesleft);
        if (st->_errno == E2BIG) {
            errno = E2BIG;
            return ICONV_FAILURE;
        }
        if (written > 0) {
            *outbuf += written;
            *outbytesleft -= static_cast<size_t>(written);
        }
    }
    st->_errno = 0;
    // A fresh stream: no context of the old one's bytes shows in hexadecimal text.
    std::memset(st->raw_bytes, 0, sizeof st->raw_bytes);
    st->raw_len = 0;
    st->output_begun = 0;
    Codecs::init_source(st);
    Codecs::init_target(st);
    return 0;
}

template <class Codecs>
size_t convert(iconv_state* st, const char** inbuf, size_t* inbytesleft, char** outbuf,
               size_t* outbytesleft) {
    if (st == nullptr) {
        errno = EBADF;
        return ICONV_FAILURE;
    }
    if (inbuf == nullptr || *inbuf == nullptr) return flush<Codecs>(st, outbuf, outbytesleft);

    st->non_id_count = 0;
    st->_errno = 0;
    errno = 0;
    if (*inbytesleft != 0 && *outbytesleft != 0) {
        char* const output = *outbuf;
        convert_characters<Codecs>(st, inbuf, inbytesleft, outbuf, outbytesleft);
        if (*outbuf != output) st->output_begun = 1;
    }
    return end_of_call<Codecs>(st, *inbytesleft, *outbytesleft);
}

}  // namespace icv

#endif  // ICV_GENERIC_ICONV_CONVERSION_H

// SPDX-License-Identifier: LGPL-2.1-or-later
// The generic conversion engine: the per-descriptor state, the record through which the engine
// reaches a codec, and the behaviour flags.
//
// A conversion descriptor is one iconv_state. The engine knows an encoding only through its
// encoding_desc, a constant table of values and operations supplied by the codec. Every
// character passes from the source codec to the target codec through its UCS-4 code point.
//
// This header never names a particular codec; codecs include it, not the other way round.
#ifndef ICV_GENERIC_ICONV_GENERIC_ICONV_H
#define ICV_GENERIC_ICONV_GENERIC_ICONV_H

#include <cstddef>
#include <cstdint>

#include "module_interface/icv_module.h"

struct iconv_state;
struct codec_blocks;

// Behaviour flags, the `flags` word of iconv_state, as the module interface defines them.
// Bits not listed here may be set and read back through the control requests but have no
// effect on a conversion.
inline constexpr uint32_t STR_IGNORE_NULL = ICV_MODULE_STR_IGNORE_NULL;
inline constexpr uint32_t STR_REPLACE_INVALID = ICV_MODULE_STR_REPLACE_INVALID;
inline constexpr uint32_t CONV_ILLEGAL_DISCARD = ICV_MODULE_ILLEGAL_DISCARD;
inline constexpr uint32_t CONV_ILLEGAL_REPLACE_HEX = ICV_MODULE_ILLEGAL_REPLACE_HEX;
inline constexpr uint32_t CONV_ILLEGAL_RESTORE_HEX = ICV_MODULE_ILLEGAL_RESTORE_HEX;
inline constexpr uint32_t CONV_NON_ID_DISCARD = ICV_MODULE_NON_ID_DISCARD;
inline constexpr uint32_t CONV_NON_ID_REPLACE_HEX = ICV_MODULE_NON_ID_REPLACE_HEX;
inline constexpr uint32_t CONV_NON_ID_RESTORE_HEX = ICV_MODULE_NON_ID_RESTORE_HEX;
inline constexpr uint32_t CONV_NON_ID_TRANSLITERATE = ICV_MODULE_NON_ID_TRANSLITERATE;
inline constexpr uint32_t CONV_NON_ID_ESCAPE_C = ICV_MODULE_NON_ID_ESCAPE_C;
inline constexpr uint32_t CONV_NON_ID_ESCAPE_JAVA = ICV_MODULE_NON_ID_ESCAPE_JAVA;
inline constexpr uint32_t CONV_NON_ID_ESCAPE_XML = ICV_MODULE_NON_ID_ESCAPE_XML;
inline constexpr uint32_t CONV_NON_ID_ESCAPES =
    CONV_NON_ID_ESCAPE_C | CONV_NON_ID_ESCAPE_JAVA | CONV_NON_ID_ESCAPE_XML;
inline constexpr uint32_t CONV_MARK_KEEP = ICV_MODULE_MARK_KEEP;
inline constexpr uint32_t CONV_MARK_ADD = ICV_MODULE_MARK_ADD;

// Internal codes the engine reserves on the source side.
inline constexpr uint32_t INC_NUL = 0;
inline constexpr uint32_t INC_NO_CHARACTER = 0xFFFFFFFF;  // bytes that stand for no character

// The byte-order mark, as UCS-4.
inline constexpr uint32_t UCS4_BYTE_ORDER_MARK = 0xFEFF;

// Replacement constants, as UCS-4 values. They have internal linkage: the engine and every codec
// that includes this header hold their own copies, and each descriptor points at its codec's.
static constexpr uint32_t GENERIC_UCS4_NON_ID_CHARS[] = {0x3F};  // "?"
static constexpr uint32_t GENERIC_ILLEGAL_UCS4_REPLACE_PREFIX[] = {0x49, 0x4C, 0x2D, 0x2D};  // IL--
static constexpr uint32_t GENERIC_NON_ID_UCS4_REPLACE_PREFIX[] = {0x4E, 0x49, 0x2D, 0x2D};   // NI--

// The entry `transliterate` of the transliteration library: writes code points into `result`
// and their length in bytes into `*result_len`; non-zero when it offers a result.
using transliterate_fn = int (*)(uint32_t* result, size_t* result_len, const uint32_t* ucs4,
                                 size_t ucs4_len);

// How the engine reaches one encoding. Slots 2, 4, 6, 10, 11 and 15 are used only on the source
// descriptor; 0, 1, 12, 13 and 14 only on the target; 7, 8, 9 and 16 on both (16 on the source
// to ask whether it has U+FEFF). Optional slots may be null and are tested before every call.
// Operations report failures by storing E2BIG, EINVAL or EILSEQ in st->_errno, never in errno
// (init_udata, which has no state, sets errno).
struct encoding_desc {
    // Replacement characters for a character that cannot be converted; each value is both a
    // UCS-4 value and an internal code of this encoding.
    const uint32_t* non_id_chars;
    size_t non_id_chars_len;  // in bytes, 4 per value
    // "NI--" and "IL--" as internal codes of this encoding; restoration matches source input
    // against them, always four values.
    const uint32_t* non_id_replace_prefix;
    size_t non_id_replace_prefix_len;  // 16; not consulted
    const uint32_t* illegal_replace_prefix;
    size_t illegal_replace_prefix_len;  // 16; not consulted
    // 0..15 for the digits 0-9, A-F, a-f given as internal codes of this encoding; -1 otherwise.
    int (*ascii_hex_to_int)(int c);
    // Allocates the private data when *udata_ptr is null, then sets it to the initial state.
    // Called again at every reset, where it re-initialises without allocating. Returns > 0 on
    // success; on failure sets errno to ENOMEM and returns -1.
    int (*init_udata)(void** udata_ptr);
    // Copy the current private state into a snapshot kept inside the block, and back.
    void (*save_udata)(void* udata);
    void (*restore_udata)(void* udata);
    // Reads one character at inbuf (inbytesleft > 0) and returns the bytes it occupies. Stores
    // the internal code (INC_NO_CHARACTER for bytes that stand for nothing). On illegal input
    // stores EILSEQ and still returns the length of the offending bytes; when the input ends
    // inside a character stores EINVAL and returns 0. Called only while st->_errno is 0.
    int (*read_char)(iconv_state* st, const char* inbuf, size_t inbytesleft, uint32_t* inc);
    int (*read_wchar)(iconv_state* st, const char* inbuf, size_t inbytesleft, uint32_t* inc);
    // Writes one internal code, with any shift or designation bytes it needs, and returns the
    // bytes written. When they do not fit: E2BIG, nothing written, private state unchanged, 0.
    int (*output_char)(iconv_state* st, uint32_t inc, char* outbuf, size_t outbytesleft);
    int (*output_wchar)(iconv_state* st, uint32_t inc, char* outbuf, size_t outbytesleft);
    // Writes what returns the output to its initial shift state; E2BIG and 0 when it does not fit.
    int (*reset_shift_state)(iconv_state* st, char* outbuf, size_t outbytesleft);
    // Internal code to UCS-4: stores the values and their length in bytes, returns > 0; 0 or
    // less when the code has no UCS-4 value (the engine then treats it as illegal input).
    int (*inc_to_ucs4)(uint32_t* ucs4_out, size_t* ucs4_len_out, uint32_t inc);
    // UCS-4 to internal codes: returns the bytes of codes written (4 per code), 0 or less when
    // the encoding cannot represent the character.
    int (*ucs4_to_inc)(uint32_t* inc_out, const uint32_t* ucs4, size_t ucs4_len);
    // Of the `len` bytes one read took at inbuf, how many are the character's own, without the
    // bytes before it that stand for no character (a designator, a shift), which a read takes
    // with the character when they are all there and alone when it is cut off: a character
    // the target lacks is counted by its own bytes, however the calls cut the input. Null when
    // every byte a read takes is the character's.
    int (*character_bytes)(const char* inbuf, int len);
    // The codec's block functions (generic_iconv/block_codec.h), through which a pair without
    // a fast path of its own converts clean text many characters at a time; null for none.
    const codec_blocks* blocks;
};

// The state of one open conversion descriptor. Allocated zero-filled by the module's open.
struct iconv_state {
    int _errno;                  // error of the operation in progress: 0, E2BIG, EINVAL, EILSEQ
    uint32_t flags;              // behaviour flags
    size_t non_id_count;         // input bytes the call converted non-identically (its result
                                 // when it succeeds; what it converted before E2BIG else)
    int from_wchar;              // read the source through read_wchar
    int to_wchar;                // write the target through output_wchar
    int reserved;                // reported by control request 7; never written
    const encoding_desc* from_enc;
    const encoding_desc* to_enc;
    transliterate_fn translit_func;  // null unless the library and its entry were found
    void* from_enc_udata;            // source codec's private data, owned by the state
    void* to_enc_udata;              // target codec's private data, owned by the state
    void* translit_handle;           // the module's one load of the transliteration library,
                                     // shared by all descriptors; not owned by the state
    int via_iconvstr;                // serving a one-shot string conversion
    uint32_t restore_window[6];      // source codes held by hexadecimal restoration
    size_t restore_count;            // codes held in restore_window
    unsigned char raw_bytes[24];     // bytes hexadecimal text shows for the current character
    size_t raw_len;                  // valid bytes in raw_bytes; 0 means no record
    int held_codes_are_text;         // restore_window holds an earlier input's codes: text
    int output_begun;                // the output stream has bytes, or its mark is decided
};

// Whether a character the target lacks becomes the target's replacement characters ("?") under
// the state's flags: nothing is to be dropped, written as text, or offered to a library. Only
// then may a fast path write the replacement itself.
inline bool non_id_becomes_replacement(const iconv_state* st) {
    const uint32_t flags = st->flags;
    return (flags & (CONV_NON_ID_DISCARD | CONV_NON_ID_REPLACE_HEX | CONV_NON_ID_ESCAPES)) == 0 &&
           !((flags & CONV_NON_ID_TRANSLITERATE) && st->translit_func != nullptr);
}

extern "C" {

// Completes a freshly allocated, zero-filled state whose from_enc and to_enc are set: creates
// both codecs' private data and takes the module's transliteration library, loaded at the
// module's first open. Returns 1, or 0 when a codec could not create its private data (the
// caller must still call _generic_iconv_close).
int _generic_iconv_open(iconv_state* st);

// The iconv call: converts whole characters, moves the caller's pointers and counts over what
// it converted, returns the number of input bytes converted non-identically or (size_t)-1 with
// errno. With a null inbuf or *inbuf it ends the stream (writes pending output, resets).
size_t _generic_iconv(iconv_state* st, const char** inbuf, size_t* inbytesleft, char** outbuf,
                      size_t* outbytesleft);

// Releases the codecs' private data; does not free st. The transliteration library stays
// loaded until the module is unloaded.
void _generic_iconv_close(iconv_state* st);

}  // extern "C"

#endif  // ICV_GENERIC_ICONV_GENERIC_ICONV_H

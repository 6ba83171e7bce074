// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * icv: an iconv(3)-shaped C API over loadable conversion modules.
 *
 * An application that uses iconv_open/iconv/iconv_close switches by renaming the calls to
 * icv_open/icv/icv_close: arguments, results and errno values are those of POSIX iconv.
 *
 *   icv_t cd = icv_open("ISO-2022-KR", "UCS-2LE");
 *   if (cd == (icv_t)-1) ...                      errno EINVAL: no such conversion
 *   size_t r = icv(cd, &in, &inleft, &out, &outleft);
 *   icv(cd, NULL, NULL, &out, &outleft);          end of the stream: shift back, reset
 *   icv_close(cd);
 *
 * The target name may carry the suffixes known from other iconv implementations:
 * "//IGNORE" drops what cannot be converted (illegal input and characters the target lacks),
 * "//TRANSLIT" offers characters the target lacks to the transliteration library; both may be
 * given ("ISO-2022-KR//TRANSLIT//IGNORE"). Any other suffix is refused.
 *
 * Codeset names are matched without regard to case. The framework's registry of encodings
 * maps each known name, the aliases other converters use included, to its canonical name
 * (icv_canonical_name; icv_list_names lists them all): for example "ISO-2022-KR",
 * "csISO2022KR" and "iso2022_kr" are ISO2022-KR, "UNICODELITTLE" is UCS-2LE. Other names are
 * passed to the module search as they stand. A name must be 1 to ICV_MAX_CODESET_NAME
 * characters of letters, digits and "-_.:"; anything else is refused (EINVAL) before any file
 * is looked for.
 *
 * The module for FROM to TO is the file "FROM%TO.so" (canonical names). It is looked for in
 * the directories of the environment variable ICV_MODULE_PATH (colon-separated; empty entries
 * and entries that are not absolute paths, such as ".", are ignored; the whole variable is
 * ignored by set-user-ID and set-group-ID programs), then in the build tree's module directory
 * when this library runs from the build tree, then in the installed module directory.
 *
 * A module, once loaded, stays loaded until icv_release_modules() or the end of the process,
 * and later opens of its pair find it without touching the file system. A pair found to have
 * no module is remembered as well (the first 64 such pairs): a module installed afterwards is
 * found after icv_release_modules(), or by a value of ICV_MODULE_PATH not used before (the
 * modules are kept per value of the variable). The modules of the first 128 pairs are kept
 * (a pair under each value of the variable counts once); beyond them, a module is looked for
 * at every open and kept only while a descriptor of it is open.
 *
 * Descriptors are independent: any number may be open, each used by one thread at a time.
 * Threads may open, use and close descriptors concurrently, of the same pair or of others.
 */
#ifndef ICV_H
#define ICV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct icv_descriptor *icv_t;

#define ICV_MAX_CODESET_NAME 64

/*
 * Opens a conversion from `fromcode` to `tocode`. Returns a descriptor, or (icv_t)-1 with
 * errno EINVAL (no module for the pair, a module that cannot be loaded, or a refused name),
 * ENOMEM, or EMFILE/ENFILE.
 */
icv_t icv_open(const char *tocode, const char *fromcode);

/*
 * Why the last icv_open or icv_str of the calling thread failed, when it found the module
 * file of the pair but could not load it: "PATH: REASON", the file and the loader's reason
 * (or the entry point it lacks). Null when that call succeeded or failed otherwise (no module
 * file, a refused name). The text is the thread's own and stays valid until its next call of
 * icv_open or icv_str.
 */
const char *icv_load_error(void);

/*
 * Converts as many whole characters from *inbuf as *outbuf can take, advancing both pointers
 * and decreasing both counts by what was consumed and written. Returns the number of input
 * bytes converted non-identically (characters the target lacks, written as "?" by default), or
 * (size_t)-1 with errno:
 *   E2BIG   the output is full; call again with more room;
 *   EINVAL  the input ends inside a character; *inbuf stands at its first byte;
 *   EILSEQ  illegal input at *inbuf;
 *   EBADF   cd is not an open descriptor.
 * With inbuf or *inbuf null it ends the stream: writes what returns the output to its initial
 * shift state (E2BIG when that does not fit; call again) and resets the conversion.
 */
size_t icv(icv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);

/* Releases a descriptor. 0, or -1 with errno EBADF. */
int icv_close(icv_t cd);

/* Control requests of icv_ctl; `arg` points to one int, written by the queries and read by
 * the settings. */
#define ICV_GET_BEHAVIOR 1      /* *arg = the whole behaviour word */
#define ICV_GET_DISCARD 2       /* *arg = 1 when either discard flag is set */
#define ICV_GET_TRANSLITERATE 3 /* *arg = 1 when transliteration is on */
#define ICV_SET_BEHAVIOR 4      /* behaviour word = *arg */
#define ICV_SET_DISCARD 5       /* *arg != 0: set both discard flags; 0: clear them */
#define ICV_SET_TRANSLITERATE 6 /* *arg != 0: transliteration on; 0: off */
#define ICV_GET_RESERVED 7      /* *arg = 0 */
#define ICV_NEW_INPUT 8         /* the input that follows begins a stream of its own, read from
                                   its start as a fresh stream is (a mark at its start is a mark,
                                   no shift state carries over), while the output goes on as one
                                   stream; *arg is not read */

/* The behaviour word. Without flags, illegal input fails with EILSEQ and a character the
 * target lacks becomes "?". The first two are the attributes of icv_str. Illegal input: the
 * first of ICV_ILLEGAL_DISCARD, ICV_STR_REPLACE_INVALID and ICV_ILLEGAL_REPLACE_HEX set
 * decides. A character the target lacks: the first of ICV_NON_ID_DISCARD and
 * ICV_NON_ID_REPLACE_HEX set decides; else the transliteration library's proposal, when
 * ICV_NON_ID_TRANSLITERATE is set and it has one; else an escape, when one is set; else "?".
 * Whatever becomes of it, it counts in the result of icv(). */
#define ICV_STR_IGNORE_NULL 0x0001          /* icv_str: skip NUL instead of stopping at it */
#define ICV_STR_REPLACE_INVALID 0x0002      /* illegal input becomes "?" */
#define ICV_ILLEGAL_DISCARD 0x0100          /* illegal input is dropped */
#define ICV_ILLEGAL_REPLACE_HEX 0x0200      /* illegal input becomes "IL--XX" per byte */
#define ICV_ILLEGAL_RESTORE_HEX 0x0400      /* "IL--XX" in the input becomes byte XX */
#define ICV_NON_ID_DISCARD 0x0800           /* characters the target lacks are dropped */
#define ICV_NON_ID_REPLACE_HEX 0x1000       /* ... become "NI--XX" per input byte */
#define ICV_NON_ID_RESTORE_HEX 0x2000       /* "NI--XX" in the input becomes byte XX */
#define ICV_NON_ID_TRANSLITERATE 0x4000     /* ... are offered to the transliteration library */
/* ... are written as an escape of their code points, in place of "?" (after transliteration,
 * when that is on and has no proposal); of the three, the first set decides: */
#define ICV_NON_ID_ESCAPE_C 0x8000          /* \uXXXX, above U+FFFF \UXXXXXXXX (C, Python) */
#define ICV_NON_ID_ESCAPE_JAVA 0x10000      /* \uXXXX, above U+FFFF its surrogate pair (Java) */
#define ICV_NON_ID_ESCAPE_XML 0x20000       /* &#xXXXX; (XML, HTML) */
/* The byte-order mark U+FEFF before the output's first character, where the target has U+FEFF
 * and does not write a mark of its own (UTF-16 always writes one): */
#define ICV_MARK_KEEP 0x40000               /* when the input began with a mark */
#define ICV_MARK_ADD 0x80000                /* always */

/*
 * Passes a control request to the descriptor's module. 0, or -1 with errno ENOTSUP (unknown
 * request), EBADF (cd not open) or EINVAL (arg null).
 */
int icv_ctl(icv_t cd, int request, void *arg);

/*
 * Converts one whole string from `fromcode` to `tocode` in a single call, including the
 * closing shift sequence. Only ICV_STR_IGNORE_NULL and ICV_STR_REPLACE_INVALID are taken from
 * `attr`. Without ICV_STR_IGNORE_NULL the conversion stops at the first NUL character. `src`
 * and `dst` are not changed: *srclen becomes the input bytes not consumed, *dstlen the room
 * left. Returns as icv(); an incomplete last character fails with EINVAL. Names with "//"
 * suffixes are refused (EINVAL): a one-shot conversion takes no behaviour flags.
 */
size_t icv_str(const char *tocode, const char *fromcode, const char *src, size_t *srclen,
               char *dst, size_t *dstlen, int attr);

/*
 * Calls `fn` once for each conversion that a module directory offers (canonical names), each
 * pair once. Returns the number of pairs, or -1 with errno.
 */
int icv_list(void (*fn)(const char *fromcode, const char *tocode, void *context),
             void *context);

/*
 * Unloads every module the library keeps and forgets the pairs it found without one, so that
 * the next open searches the directories again: before unloading the library itself, after
 * installing a module for a pair already asked for, or before checking for leaks. 0, or -1
 * with errno EBUSY, nothing unloaded, while a descriptor is open or another thread is inside
 * icv_open or icv_str; an icv_open or icv_str that another thread begins meanwhile waits for
 * the release to end.
 */
int icv_release_modules(void);

/*
 * What the registry of encodings says of a name or a pair, for a program that streams: these
 * load nothing and succeed for well-formed names the registry does not know as well.
 */

/*
 * Stores the canonical name of `name` (NUL-terminated) in `canonical`, which has room for
 * `size` bytes: the registry's name when it knows `name`, else `name` itself. 0, or -1 with
 * errno EINVAL (a refused name, "//" suffixes included) or ERANGE (no room).
 */
int icv_canonical_name(const char *name, char *canonical, size_t size);

/*
 * The size in bytes of the code unit of encoding `name`: every character takes a whole
 * multiple of it (2 for UCS-2LE). 1 when the registry does not know the name; 0 with errno
 * EINVAL for a refused name.
 */
size_t icv_code_unit(const char *name);

/*
 * The most bytes of output that one byte of input can become converting `fromcode` to
 * `tocode` (which may carry "//" suffixes), under any behaviour flags; sequences written once
 * per stream or carried over from an earlier call (designators, a byte-order mark, the shift
 * back at the end, hexadecimal text of bytes read before) come on top: leave
 * ICV_OUTPUT_RESERVE bytes more, and still handle E2BIG. For a pair the registry does not
 * describe, the largest bound of the pairs it does. 0 with errno EINVAL for a refused name.
 */
size_t icv_output_bound(const char *tocode, const char *fromcode);
#define ICV_OUTPUT_RESERVE 64

/*
 * Where a program that cuts a stream into calls may cut it: a call that ends inside a
 * character fails (EINVAL), and with it goes its count of input converted non-identically.
 *
 * icv_whole_characters returns the length of the longest start of input[0, length) that ends
 * between two characters of encoding `name`, `input` beginning at a character. *stream carries
 * what the start of a stream tells (the byte order of UTF-16 from its mark): set it to 0 before
 * a stream's first call and keep it for the calls after. When not one whole character is there,
 * and for encodings of which the registry knows no such rule (names it does not know,
 * ISO2022-KR, whose shifts make it need none), the result is `length` in whole code units,
 * for the conversion to judge. (size_t)-1 with errno EINVAL for a refused name or a null
 * argument.
 */
size_t icv_whole_characters(const char *name, const char *input, size_t length,
                            unsigned *stream);

/*
 * The size in bytes of every character of encoding `name` when all have the same (2 for
 * UCS-2LE), 0 when their sizes differ and icv_whole_characters tells where they end (UTF-8,
 * UTF-16, CP949). (size_t)-1 with errno ENOENT when the registry knows no rule for its
 * characters, EINVAL for a refused name.
 */
size_t icv_character_width(const char *name);

/*
 * Calls `fn` once for each encoding of the registry, in its order, with its canonical name
 * and its aliases (a null-terminated array). Returns the number of encodings.
 */
int icv_list_names(void (*fn)(const char *canonical, const char *const *aliases, void *context),
                   void *context);

/*
 * Detection of the codeset of a text, from its bytes alone.
 *
 * icv_detect reads data[0, length) once and answers which of these codesets the bytes are in,
 * by the registry's canonical name: ASCII, UTF-8, UTF-16 (a byte-order mark FF FE or FE FF
 * first, then UTF-16 in the order it gives), UTF-16LE and UTF-16BE (no mark), ISO2022-KR,
 * EUC-KR, CP949, JOHAB. Each codeset reads the bytes as its codec does, in the same pass: it
 * counts the sequences that are no character of it and the characters that text does not hold
 * (NUL, the C0 controls other than tab, line ends, backspace, ESC and SUB, noncharacters), and
 * rates how common the characters it decodes are (the 2,350 Hangul syllables of KS X 1001 are
 * common, the other modern syllables rare; letters, spaces and line ends common, symbols less,
 * controls and private use seldom). The answer is the codeset whose reading is likeliest:
 * each character costs by how rare it is, and an illegal sequence or a character that is no
 * text costs more than any character, so that a valid reading wins unless the other's
 * characters are far more common, as those of a long text with one stray control character
 * in it are. Of codesets that read the bytes as the same text, the
 * narrowest is the answer: ASCII rather than UTF-8, EUC-KR, CP949 or JOHAB for bytes that are
 * all ASCII; EUC-KR rather than CP949, which reads every EUC-KR text alike, so that CP949 is
 * the answer only when an extension code (a syllable KS X 1001 lacks) is there.
 *
 * It allocates nothing and takes time in proportion to length. To bound it, pass a prefix
 * (icvconv passes the first 64 KiB). A long text may be passed in blocks: every call but the
 * last has ICV_DETECT_MORE in flags, reads its block and keeps what it read in
 * detection->state; the last call (its block may be empty) answers. Set the whole struct to
 * zero before the first call, as for mbstate_t; the answer sets the state to zero again. The
 * blocks may be cut anywhere, inside a character too: the answer is that of one call with all
 * of the bytes.
 *
 * The answer, in *detection:
 *   codeset     the canonical name (a string of the library's own); NULL after a call with
 *               ICV_DETECT_MORE, and when no codeset reads the bytes as text (below).
 *   confidence  0 to 100: 100 when no other codeset reads the bytes, as a different text,
 *               without an error; else the answer's share of the readings, each weighed by how
 *               common its characters are, less the share of its own characters that are
 *               errors, and at most 99.
 *   mark        the bytes of the byte-order mark at the start: 3 for UTF-8, 2 for UTF-16, 0
 *               when there is none.
 * The edges: no bytes at all are ASCII, confidence 100. A mark alone is UTF-8 or UTF-16. A
 * character cut off by the end of the bytes is not held against the codeset, since the bytes
 * may be a prefix of a longer text: its bytes count as unknown. Bytes that every codeset reads
 * with errors, and no codeset more plausibly than random bytes (binary data, such as
 * compressed files or programs), are no text: codeset NULL, confidence 0.
 *
 * Returns 0 with an answer, or after a call with ICV_DETECT_MORE; -1 with errno EILSEQ when
 * the bytes are no text, or EINVAL when detection is null, data is null with length not 0, or
 * flags has other bits than ICV_DETECT_MORE.
 */
#define ICV_DETECT_MORE 0x1
#define ICV_DETECT_STATE_WORDS 64

struct icv_detection {
    const char *codeset;
    int confidence;
    int mark;
    unsigned long long state[ICV_DETECT_STATE_WORDS]; /* what the blocks so far made; opaque */
};

int icv_detect(const void *data, size_t length, int flags, struct icv_detection *detection);

#ifdef __cplusplus
}
#endif

#endif /* ICV_H */

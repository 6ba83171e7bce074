// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * The interface between a framework and a conversion module "FROM%TO.so": the entry points a
 * module exports (their types and symbol names), the behaviour flags and control requests
 * they take, and icv_module_bind, the one way to find the entry points in a loaded module.
 *
 * Everything that loads a module goes through this header: the framework (libicv), the
 * benchmark, and through module_interface/loaded_module.h the tests, the fuzzers and the
 * transliteration coverage report. The module side
 * (generic_iconv/iconv_common_impl.h) checks at compile time that its definitions have these
 * types, and the engine takes its flag and request values from here, so the two sides cannot
 * drift apart. It is C, so that a module or a framework written in C can use it too.
 */
#ifndef ICV_MODULE_INTERFACE_ICV_MODULE_H
#define ICV_MODULE_INTERFACE_ICV_MODULE_H

#include <dlfcn.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* --- behaviour flags: the bits of a descriptor's behaviour word ------------------------- */
/* Bits not listed here may be set and read back but have no effect on a conversion. */
#define ICV_MODULE_STR_IGNORE_NULL 0x0001u           /* one-shot: skip NUL, not stop */
#define ICV_MODULE_STR_REPLACE_INVALID 0x0002u       /* illegal input -> target's "?" */
#define ICV_MODULE_ILLEGAL_DISCARD 0x0100u           /* illegal input is dropped */
#define ICV_MODULE_ILLEGAL_REPLACE_HEX 0x0200u       /* illegal input -> "IL--XX" text */
#define ICV_MODULE_ILLEGAL_RESTORE_HEX 0x0400u       /* "IL--XX" text in input -> byte */
#define ICV_MODULE_NON_ID_DISCARD 0x0800u            /* unmappable character is dropped */
#define ICV_MODULE_NON_ID_REPLACE_HEX 0x1000u        /* unmappable -> "NI--XX" text */
#define ICV_MODULE_NON_ID_RESTORE_HEX 0x2000u        /* "NI--XX" text in input -> byte */
#define ICV_MODULE_NON_ID_TRANSLITERATE 0x4000u      /* unmappable -> transliteration */
/* An unmappable character written as an escape of its code points, in place of "?" (after a
 * transliteration when that is on and has none); the first of the three set decides. */
#define ICV_MODULE_NON_ID_ESCAPE_C 0x8000u           /* \uXXXX, above U+FFFF \UXXXXXXXX */
#define ICV_MODULE_NON_ID_ESCAPE_JAVA 0x10000u       /* \uXXXX, above U+FFFF a surrogate pair */
#define ICV_MODULE_NON_ID_ESCAPE_XML 0x20000u        /* &#xXXXX; */
/* The byte-order mark, U+FEFF, before the output stream's first character, where the target
 * has U+FEFF and does not begin its streams with a mark of its own: */
#define ICV_MODULE_MARK_KEEP 0x40000u                /* when the input began with one */
#define ICV_MODULE_MARK_ADD 0x80000u                 /* always */

/* --- control requests of the control entry; *arg is written by queries, read by settings -- */
#define ICV_MODULE_CTL_GET_BEHAVIOR 1       /* *arg = the whole flags word */
#define ICV_MODULE_CTL_GET_DISCARD 2        /* *arg = 1 if either discard bit is set */
#define ICV_MODULE_CTL_GET_TRANSLITERATE 3  /* *arg = 1 if transliteration is on */
#define ICV_MODULE_CTL_SET_BEHAVIOR 4       /* flags = *arg, attribute bits included */
#define ICV_MODULE_CTL_SET_DISCARD 5        /* both discard bits set (*arg != 0) or cleared */
#define ICV_MODULE_CTL_SET_TRANSLITERATE 6  /* transliteration bit set or cleared */
#define ICV_MODULE_CTL_GET_RESERVED 7       /* *arg = the reserved field, always 0 */
#define ICV_MODULE_CTL_NEW_INPUT 8          /* the input that follows is a stream of its own;
                                               the output goes on; *arg is not read */

/* --- the entry points --------------------------------------------------------------------- */

/* Creates a descriptor; (void*)-1 with errno ENOMEM on failure. */
typedef void *(*icv_module_open_fn)(void);
#define ICV_MODULE_OPEN_SYMBOL "_icv_open"
/* As open, then the whole behaviour word is set to `attr`. The second argument is not read. */
typedef void *(*icv_module_open_attr_fn)(int attr, void *reserved);
#define ICV_MODULE_OPEN_ATTR_SYMBOL "_icv_open_attr"
/* The iconv call; with a null input it ends the stream. */
typedef size_t (*icv_module_iconv_fn)(void *cd, const char **inbuf, size_t *inbytesleft,
                                      char **outbuf, size_t *outbytesleft);
#define ICV_MODULE_ICONV_SYMBOL "_icv_iconv"
/* Releases a descriptor; a null one only sets errno to EBADF. */
typedef void (*icv_module_close_fn)(void *cd);
#define ICV_MODULE_CLOSE_SYMBOL "_icv_close"
/* A control request (above) on a descriptor; 0, or -1 with errno. */
typedef int (*icv_module_iconvctl_fn)(void *cd, int request, int *arg);
#define ICV_MODULE_ICONVCTL_SYMBOL "_icv_iconvctl"
/* One whole string converted with a descriptor of its own; attr: the two STR_ flags. */
typedef size_t (*icv_module_iconvstr_fn)(const char *src, size_t *srclen, char *dst,
                                         size_t *dstlen, int attr);
#define ICV_MODULE_ICONVSTR_SYMBOL "_icv_iconvstr"

/* The engine's own entries, which a module exports as well: the same conversion over any
 * pair of encoding descriptors, reached through a descriptor's slots. For tests. */
struct iconv_state;
typedef int (*icv_module_generic_open_fn)(struct iconv_state *st);
#define ICV_MODULE_GENERIC_OPEN_SYMBOL "_generic_iconv_open"
typedef size_t (*icv_module_generic_iconv_fn)(struct iconv_state *st, const char **inbuf,
                                              size_t *inbytesleft, char **outbuf,
                                              size_t *outbytesleft);
#define ICV_MODULE_GENERIC_ICONV_SYMBOL "_generic_iconv"
typedef void (*icv_module_generic_close_fn)(struct iconv_state *st);
#define ICV_MODULE_GENERIC_CLOSE_SYMBOL "_generic_iconv_close"

/* The entries of the copies of a module built with kernel selection (for tests and the
 * benchmark, never installed), which icv_module_bind leaves alone: which run kernels the module
 * has, and which one it uses. */
/* Puts the named kernel in use: 1; 0 when this CPU cannot run it; -1 for an unknown name. A
 * null name changes nothing and answers 1. When in_use is not null, *in_use is the name of the
 * kernel in use afterwards. */
typedef int (*icv_module_select_kernel_fn)(const char *name, const char **in_use);
#define ICV_MODULE_SELECT_KERNEL_SYMBOL "_icv_select_kernel"
/* The names of the kernels, from the plainest to the best, ended by a null pointer. */
typedef const char *const *(*icv_module_kernels_fn)(void);
#define ICV_MODULE_KERNELS_SYMBOL "_icv_kernels"

/* The entry points of one loaded module; an entry the module lacks is null. */
struct icv_module_entries {
    icv_module_open_fn open;
    icv_module_open_attr_fn open_attr;
    icv_module_iconv_fn iconv;
    icv_module_close_fn close;
    icv_module_iconvctl_fn iconvctl;    /* optional for a framework */
    icv_module_iconvstr_fn iconvstr;    /* optional for a framework */
    icv_module_generic_open_fn generic_open;
    icv_module_generic_iconv_fn generic_iconv;
    icv_module_generic_close_fn generic_close;
};

/*
 * Looks up every entry point in `handle` (from dlopen) and stores it in *entries, null where
 * the module lacks it. Returns 1 when the module has the three a framework cannot do without
 * (open, iconv, close), 0 otherwise. Allocates nothing and never fails in any other way.
 */
static inline int icv_module_bind(void *handle, struct icv_module_entries *entries) {
/* POSIX guarantees that the object pointer dlsym returns converts to a function pointer. */
#define ICV_MODULE_BIND_(field, symbol) \
    entries->field = (__typeof__(entries->field))dlsym(handle, symbol)
    ICV_MODULE_BIND_(open, ICV_MODULE_OPEN_SYMBOL);
    ICV_MODULE_BIND_(open_attr, ICV_MODULE_OPEN_ATTR_SYMBOL);
    ICV_MODULE_BIND_(iconv, ICV_MODULE_ICONV_SYMBOL);
    ICV_MODULE_BIND_(close, ICV_MODULE_CLOSE_SYMBOL);
    ICV_MODULE_BIND_(iconvctl, ICV_MODULE_ICONVCTL_SYMBOL);
    ICV_MODULE_BIND_(iconvstr, ICV_MODULE_ICONVSTR_SYMBOL);
    ICV_MODULE_BIND_(generic_open, ICV_MODULE_GENERIC_OPEN_SYMBOL);
    ICV_MODULE_BIND_(generic_iconv, ICV_MODULE_GENERIC_ICONV_SYMBOL);
    ICV_MODULE_BIND_(generic_close, ICV_MODULE_GENERIC_CLOSE_SYMBOL);
#undef ICV_MODULE_BIND_
    return entries->open != NULL && entries->iconv != NULL && entries->close != NULL;
}

#ifdef __cplusplus
}
#endif

#endif /* ICV_MODULE_INTERFACE_ICV_MODULE_H */

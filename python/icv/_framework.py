# SPDX-License-Identifier: LGPL-2.1-or-later
"""The framework as the package sees it: canonical names, the pairs the modules offer, and
which Unicode codeset carries a str to or from a codeset.

A str enters a conversion as UCS-2 in the machine's byte order when the framework has that
pair (a str stores most text that way, so nothing is copied) or as UTF-8; it leaves a
conversion as UCS-2 for a codeset without characters beyond U+FFFF, else as UTF-16LE, else as
UTF-8. The pairs are read once, from the module directories (icv_list); refresh() reads them
again.
"""

import functools
import re

from . import _icv

UCS2 = _icv.NATIVE_UCS2
UTF8 = "UTF-8"
UTF16LE = "UTF-16LE"

# A character beyond the Basic Multilingual Plane, for asking whether a codeset has such.
_BEYOND_BMP = "\U00010000"


def canonical(codeset):
    """The registry's canonical name of `codeset`; LookupError for a name it refuses."""
    name = _icv.canonical_name(codeset) if isinstance(codeset, str) else None
    if name is None:
        raise LookupError("icv: not a codeset name: %r" % (codeset,))
    return name


def normalized(name):
    """`name` as Python's codec lookup hands it to a search function: lower case, with every
    run of characters other than letters, digits and "." made one "_"."""
    return re.sub(r"[^0-9a-z.]+", "_", name.lower())


@functools.lru_cache(maxsize=None)
def _by_normalized_name():
    names = {}
    for canonical_name, aliases in _icv.names():
        for name in (canonical_name, *aliases):
            names.setdefault(normalized(name), canonical_name)
    return names


def canonical_of_normalized(name):
    """The canonical name of a codeset name as Python's lookup normalized it, or None."""
    return _by_normalized_name().get(name)


@functools.lru_cache(maxsize=None)
def pairs():
    """The (from, to) pairs of canonical names that the framework converts."""
    return frozenset(_icv.pairs())


def refresh():
    """Forgets what was read of the module directories (after modules were installed)."""
    pairs.cache_clear()
    decode_form.cache_clear()
    encode_forms.cache_clear()


def converts(fromcode, tocode):
    return (fromcode, tocode) in pairs()


@functools.lru_cache(maxsize=None)
def encode_forms(codeset):
    """(UCS-2 allowed, UTF-8 allowed) for text converted to `codeset`."""
    return converts(UCS2, codeset), converts(UTF8, codeset)


def _has_beyond_bmp(codeset):
    """Whether `codeset` writes a character beyond U+FFFF, when the framework can tell."""
    if not converts(UTF8, codeset):
        return True  # nothing shows it has none: keep every character
    exact = _icv.encode_whole(_BEYOND_BMP, codeset, False, True, _icv.NON_ID_DISCARD, True)
    return exact is not None


@functools.lru_cache(maxsize=None)
def decode_form(codeset):
    """The Unicode codeset that text from `codeset` is read through, or None."""
    bmp_only = not _has_beyond_bmp(codeset)
    for form in (UCS2, UTF16LE, UTF8) if bmp_only else (UTF16LE, UTF8, UCS2):
        if converts(codeset, form):
            return form
    return None


def unicode_pairs():
    """{canonical name: (encodable, decodable)} for each codeset that text reaches or leaves."""
    found = {}
    for fromcode, tocode in pairs():
        if fromcode in (UCS2, UTF8):
            found.setdefault(tocode, [False, False])[0] = True
        if tocode in (UCS2, UTF16LE, UTF8):
            found.setdefault(fromcode, [False, False])[1] = True
    return {name: tuple(sides) for name, sides in found.items()}

# SPDX-License-Identifier: LGPL-2.1-or-later
"""Error handling: which Python error-handler names the framework's own policies carry out,
and the handlers the package registers under its own names.

Python's protocol (PEP 293): a codec calls the handler registered under the `errors` name
with a UnicodeEncodeError or UnicodeDecodeError that gives the exact [start, end) of what it
could not convert, and goes on with what the handler returns. Where a framework policy gives
the very same result the conversion uses it and calls nothing: "ignore" drops what the target
lacks, "replace" writes "?" for it (what Python's own encoders write), and the package's names

    icv-hex       what cannot be converted becomes hexadecimal text of its bytes: "NI--XX"
                  for each byte of a character the target lacks, "IL--XX" for each byte of
                  illegal input (for text being encoded, the bytes of its UTF-8);
    icv-translit  a character the target lacks becomes the transliteration library's
                  proposal, else "?";
    icv-escape-c, icv-escape-java, icv-escape-xml
                  a character the target lacks becomes text of its code point: \\uXXXX, above
                  U+FFFF \\UXXXXXXXX (C, Python); \\uXXXX, above U+FFFF its surrogate pair
                  (Java, JSON); &#xXXXX; (XML), in upper-case digits, at least four;

select the framework's policies of that name. Everything else, and every decoding error but
"icv-hex", goes through the registered handler, exactly as Python's codecs do.

These names are registered with codecs.register_error as well, so that other codecs take
them too: there "icv-hex" and the escapes write the same text, and "icv-translit", which has
no target to ask, writes "?" for a character. All but "icv-hex" refuse illegal input (a lone
surrogate, or bytes being decoded) as "strict" does.
"""

import codecs

from . import _icv

HEX = "icv-hex"
TRANSLIT = "icv-translit"
# The escape of a code point, by handler name: the framework's flag, and the text it writes.
_ESCAPES = {
    "icv-escape-c": (_icv.NON_ID_ESCAPE_C,
                     lambda cp: "\\U%08X" % cp if cp > 0xFFFF else "\\u%04X" % cp),
    "icv-escape-java": (_icv.NON_ID_ESCAPE_JAVA,
                        lambda cp: "".join("\\u%04X" % unit for unit in _utf16_units(cp))),
    "icv-escape-xml": (_icv.NON_ID_ESCAPE_XML, lambda cp: "&#x%04X;" % cp),
}


def _utf16_units(cp):
    if cp <= 0xFFFF:
        return (cp,)
    return (0xD800 + ((cp - 0x10000) >> 10), 0xDC00 + ((cp - 0x10000) & 0x3FF))


# Flags of the descriptor that writes text into a codeset, per error-handler name. Illegal
# input (a lone surrogate) still stops the conversion under "replace" and "icv-translit", and
# is handed to the handler: the framework would write a "?" per byte of its UTF-8.
_ENCODE_FLAGS = {
    "replace": 0,
    "ignore": _icv.NON_ID_DISCARD | _icv.ILLEGAL_DISCARD,
    HEX: _icv.NON_ID_REPLACE_HEX | _icv.ILLEGAL_REPLACE_HEX,
    TRANSLIT: _icv.NON_ID_TRANSLITERATE,
    **{name: flag for name, (flag, _) in _ESCAPES.items()},
}
_DECODE_FLAGS = {HEX: _icv.ILLEGAL_REPLACE_HEX}
# The package's own names, whose policies a conversion between two codesets applies directly.
_OWN_NAMES = (HEX, TRANSLIT, *_ESCAPES)

# Where no policy carries the handler out, characters the target lacks are dropped, so that
# what a descriptor writes for a stretch without them is exact (see the text encoder).
EXACT_FLAGS = _icv.NON_ID_DISCARD


def encode_flags(errors):
    """The flags that carry out `errors` when encoding, or None when the handler is called."""
    return _ENCODE_FLAGS.get(errors)


def decode_flags(errors):
    return _DECODE_FLAGS.get(errors, 0)


def direct_flags(errors):
    """The flags that carry out one of the package's own names in a conversion from bytes to
    bytes, as icvconv's policies of the same name; None for every other name."""
    return _ENCODE_FLAGS[errors] if errors in _OWN_NAMES else None


def handler(errors):
    """The handler registered under `errors` (LookupError when there is none)."""
    return codecs.lookup_error(errors)


def is_surrogate(character):
    return "\ud800" <= character <= "\udfff"


def _hex(exception):
    if isinstance(exception, UnicodeEncodeError):
        text = []
        for character in exception.object[exception.start:exception.end]:
            prefix = "IL--" if is_surrogate(character) else "NI--"
            text.extend(prefix + "%02X" % byte
                        for byte in character.encode("utf-8", "surrogatepass"))
        return "".join(text), exception.end
    if isinstance(exception, UnicodeDecodeError):
        piece = exception.object[exception.start:exception.end]
        return "".join("IL--%02X" % byte for byte in piece), exception.end
    raise exception


def _translit(exception):
    if isinstance(exception, UnicodeEncodeError):
        if any(is_surrogate(c) for c in exception.object[exception.start:exception.end]):
            raise exception
        return "?" * (exception.end - exception.start), exception.end
    raise exception


def _escaping(write):
    def handler(exception):
        if isinstance(exception, UnicodeEncodeError):
            lacking = exception.object[exception.start:exception.end]
            if any(is_surrogate(c) for c in lacking):
                raise exception
            return "".join(write(ord(c)) for c in lacking), exception.end
        raise exception
    return handler


codecs.register_error(HEX, _hex)
codecs.register_error(TRANSLIT, _translit)
for _name, (_, _write) in _ESCAPES.items():
    codecs.register_error(_name, _escaping(_write))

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

select the framework's policies of that name. Everything else, and every decoding error but
"icv-hex", goes through the registered handler, exactly as Python's codecs do.

The two names are registered with codecs.register_error as well, so that other codecs take
them too: there "icv-hex" writes the same text, and "icv-translit", which has no target to
ask, writes "?" for a character (and refuses illegal input, as "strict" does).
"""

import codecs

from . import _icv

HEX = "icv-hex"
TRANSLIT = "icv-translit"

# Flags of the descriptor that writes text into a codeset, per error-handler name. Illegal
# input (a lone surrogate) still stops the conversion under "replace" and "icv-translit", and
# is handed to the handler: the framework would write a "?" per byte of its UTF-8.
_ENCODE_FLAGS = {
    "replace": 0,
    "ignore": _icv.NON_ID_DISCARD | _icv.ILLEGAL_DISCARD,
    HEX: _icv.NON_ID_REPLACE_HEX | _icv.ILLEGAL_REPLACE_HEX,
    TRANSLIT: _icv.NON_ID_TRANSLITERATE,
}
_DECODE_FLAGS = {HEX: _icv.ILLEGAL_REPLACE_HEX}

# Where no policy carries the handler out, characters the target lacks are dropped, so that
# what a descriptor writes for a stretch without them is exact (see the text encoder).
EXACT_FLAGS = _icv.NON_ID_DISCARD


def encode_flags(errors):
    """The flags that carry out `errors` when encoding, or None when the handler is called."""
    return _ENCODE_FLAGS.get(errors)


def decode_flags(errors):
    return _DECODE_FLAGS.get(errors, 0)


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


codecs.register_error(HEX, _hex)
codecs.register_error(TRANSLIT, _translit)

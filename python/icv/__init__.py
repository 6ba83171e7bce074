# SPDX-License-Identifier: LGPL-2.1-or-later
"""icv: the framework's conversions for Python.

    icv.encode(text, codeset, errors="strict")            str -> bytes
    icv.decode(data, codeset, errors="strict")            bytes -> str
    icv.convert(data, from_codeset, to_codeset, errors="strict")   bytes -> bytes
    icv.detect(data)                                      (codeset, confidence) or None
    icv.Converter(from_codeset, to_codeset, illegal=, unmappable=, restore=, mark=)
                                                          incremental, the framework's policies

Importing the package registers the codecs "icv:<codeset>" (see icv.codec), so that
`text.encode("icv:iso-2022-kr")`, `data.decode("icv:cp949")` and
`open(path, encoding="icv:cp949")` work, and the error handlers "icv-hex", "icv-translit",
"icv-escape-c", "icv-escape-java" and "icv-escape-xml" (see icv._policies). Codeset names are
any the framework's registry knows, matched without regard to case: "ks_c_5601-1987" is CP949
here, as mail software means it.
"""

from . import _framework, _icv, _policies, codec
from ._text_decoder import decode as _decode
from ._text_encoder import encode as _encode
from .converter import ConversionError, Converter

__all__ = ["encode", "decode", "convert", "detect", "Converter", "ConversionError",
           "canonical_name", "pairs", "codesets"]


def canonical_name(codeset):
    """The framework's canonical name of `codeset` ("ks_c_5601-1987" -> "CP949")."""
    return _framework.canonical(codeset)


def pairs():
    """The (from, to) pairs of canonical names that the framework converts, sorted."""
    return sorted(_framework.pairs())


def codesets():
    """{canonical name: aliases} of every codeset of the registry."""
    return {canonical: list(aliases) for canonical, aliases in _icv.names()}


def encode(text, codeset, errors="strict"):
    """`text` in `codeset`, its closing shift included; `errors` as for str.encode."""
    name = canonical_name(codeset)
    return _encode(text, name, errors, codec.codec_name(name))


def decode(data, codeset, errors="strict"):
    """`data` of `codeset` as a str; `errors` as for bytes.decode."""
    name = canonical_name(codeset)
    return _decode(data, name, errors, codec.codec_name(name))


def convert(data, from_codeset, to_codeset, errors="strict"):
    """`data` of `from_codeset` in `to_codeset`.

    The result is that of `decode(data, from_codeset, errors)` encoded with
    `encode(..., to_codeset, errors)`: illegal input reaches the handler as a
    UnicodeDecodeError (offsets in `data`), a character the target lacks as a
    UnicodeEncodeError (offsets in the decoded text). Where the framework converts the pair
    directly it does so, and the text is made only when something needs a handler. Under
    the package's own names ("icv-hex", "icv-translit", "icv-escape-c" and the others) the
    framework's policies apply to the direct pair, as icvconv's --illegal=hex
    --unmappable=hex, --unmappable=translit and --unmappable=escape=c do: the hexadecimal
    text is that of the input's own bytes.
    """
    source, target = canonical_name(from_codeset), canonical_name(to_codeset)
    if _framework.converts(source, target):
        own = _policies.direct_flags(errors)
        flags = _policies.EXACT_FLAGS if own is None else own
        descriptor = _icv.Descriptor(target, source, flags)
        out, consumed, count, error = descriptor.convert(data, end_stream=True)
        if not error and (count == 0 or flags != _policies.EXACT_FLAGS):
            return out
    return encode(decode(data, source, errors), target, errors)


def detect(data):
    """The codeset `data` is in, as the framework's detection tells: (canonical name,
    confidence in percent), or None when it cannot tell. NotImplementedError when the loaded
    libicv has no detection (icv_detect)."""
    if not _icv.has_detect():
        raise NotImplementedError("icv.detect: this libicv has no icv_detect; a library with "
                                  "detection is needed")
    return _icv.detect(data)

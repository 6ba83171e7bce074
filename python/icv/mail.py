# SPDX-License-Identifier: LGPL-2.1-or-later
"""Korean mail through the framework's codecs.

Mail software labels its Korean text in several ways: Outlook and Exchange write CP949
(Unified Hangul Code) and call it "ks_c_5601-1987"; Korean webmail writes "euc-kr", which
is often CP949 too; older Unix mailers write "iso-2022-kr". Python's codecs give the KS C 5601
names to EUC-KR, so the 8,822 syllables that only CP949 has (똠, 쨰, 뷁...) come out as
replacement characters or errors. Here every label of CP949 or EUC-KR is read as CP949,
which reads every EUC-KR text exactly as EUC-KR does and the CP949 text behind those labels
as it was meant; "iso-2022-kr" (and JOHAB's labels) through their own codecs. The labels are
the framework's registry's names for those codesets, matched as Python's codec lookup
normalizes them.

    decode_header(value)   a header value with RFC 2047 encoded words, as a str
    install()              the email package (and every other lookup of these labels in the
                           process) decodes them through the framework
    uninstall()            undoes install()
    installed()            a context manager that installs for its block

How install() works: Python finds a codec by asking its search functions in the order they
were registered, and its own (encodings.search_function) comes first. install() takes that
one out, registers ours, and registers Python's again after it (codecs.unregister, Python
3.10 and later, also empties Python's cache of codecs looked up before). Ours answers only
for the Korean labels whose codesets the framework decodes, and gives None for every other
name, which then goes to Python's as before. uninstall() unregisters ours (emptying the
cache again), so the next lookup of a Korean label finds Python's codec once more. Encoding
under these labels (writing mail) goes through the framework too, into the codeset the
label names.
"""

import base64
import binascii
import codecs
import contextlib
import encodings
import re

from . import _framework
from .codec import codec_info
from ._text_decoder import decode as _decode
from ._text_encoder import encode as _encode

# The codeset that text under each label is read as, by the label's codeset in the registry.
READ_AS = {"CP949": "CP949", "EUC-KR": "CP949", "ISO2022-KR": "ISO2022-KR", "JOHAB": "JOHAB"}


def _reading_codeset(label):
    """The codeset the framework reads `label` as, or None when Python's codec should."""
    codeset = _framework.canonical_of_normalized(_framework.normalized(label))
    reading = READ_AS.get(codeset)
    if reading is None or _framework.decode_form(reading) is None:
        return None
    return reading


def decode_text(data, label, errors="replace"):
    """`data` under the MIME charset `label`: through the framework for the Korean labels,
    through Python's codec for the others; a label neither knows is read as Latin-1."""
    reading = _reading_codeset(label)
    if reading is not None:
        return _decode(data, reading, errors, "icv:" + reading.lower())
    try:
        return data.decode(label, errors)
    except LookupError:
        return data.decode("latin-1")


# An RFC 2047 encoded word: =?charset(*language)?B|Q?text?=
_ENCODED_WORD = re.compile(r"=\?([^?\s*]+)(?:\*[^?\s]*)?\?([bBqQ])\?([^?\s]*)\?=")
_FOLD = re.compile(r"\r?\n(?=[ \t])")


def _word_bytes(encoding, text):
    if encoding in "bB":
        try:
            return base64.b64decode(text + "=" * (-len(text) % 4))
        except binascii.Error:
            return text.encode("ascii", "replace")
    return re.sub(rb"=([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]),
                  text.replace("_", " ").encode("ascii", "replace"))


def decode_header(value, errors="replace"):
    """A header value with its RFC 2047 encoded words decoded, as a str: B and Q encodings;
    the white space between two adjacent encoded words dropped (RFC 2047, 6.2); the bytes of
    adjacent words of the same charset joined before decoding, so that a character split
    between two words (as some mailers split them) comes out whole. Folding is undone."""
    value = _FOLD.sub("", value)
    pieces = []        # finished text
    run_label = None   # the charset of the encoded words being joined
    run = b""
    position = 0
    for word in _ENCODED_WORD.finditer(value):
        between = value[position:word.start()]
        label = word.group(1)
        if between and (between.strip() or run_label is None):
            if run_label is not None:
                pieces.append(decode_text(run, run_label, errors))
                run_label, run = None, b""
            pieces.append(between)
        if run_label is not None and label.lower() != run_label.lower():
            pieces.append(decode_text(run, run_label, errors))
            run = b""
        run_label = label
        run += _word_bytes(word.group(2), word.group(3))
        position = word.end()
    if run_label is not None:
        pieces.append(decode_text(run, run_label, errors))
    pieces.append(value[position:])
    return "".join(pieces)


def _codec_for_label(name):
    """The search function install() registers: Python hands it normalized names."""
    reading = _reading_codeset(name)
    if reading is None:
        return None
    writing = _framework.canonical_of_normalized(name)
    codec_name = "icv:" + reading.lower()

    def encode(text, errors="strict"):
        return _encode(text, writing, errors, "icv:" + writing.lower()), len(text)

    def decode(data, errors="strict"):
        return _decode(data, reading, errors, codec_name), len(data)

    reader = codec_info(reading)
    writer = codec_info(writing) if _framework.encode_forms(writing) != (False, False) else reader
    return codecs.CodecInfo(name=codec_name, encode=encode, decode=decode,
                            incrementalencoder=writer.incrementalencoder,
                            incrementaldecoder=reader.incrementaldecoder,
                            streamwriter=writer.streamwriter, streamreader=reader.streamreader)


_installed = False


def install():
    """Decodes the Korean labels through the framework, in the email package and everywhere
    else in the process (see the module's documentation); uninstall() undoes it."""
    global _installed
    if _installed:
        return
    codecs.unregister(encodings.search_function)
    codecs.register(_codec_for_label)
    codecs.register(encodings.search_function)
    _installed = True


def uninstall():
    """Undoes install(): the Korean labels find Python's codecs again."""
    global _installed
    if not _installed:
        return
    codecs.unregister(_codec_for_label)
    _installed = False


@contextlib.contextmanager
def installed():
    """install() for the block of a with statement, undone after it."""
    already = _installed
    install()
    try:
        yield
    finally:
        if not already:
            uninstall()

# SPDX-License-Identifier: LGPL-2.1-or-later
"""What the package's tests share: the codesets the framework converts text with, Python's
codec for each, and text to convert.

The tests are parametrized over the codesets the framework reaches from text and back
(icv._framework.unicode_pairs), so that they cover each codeset as its pairs are added.
Python's codecs are the reference where they have the codeset: the registry of codecs
(encodings/codecs.def, read through tools/icv_registry.py) names Python's codec of each.
"""

import os
import sys

import pytest
from hypothesis import settings

import icv
from icv import _framework

SOURCE_DIR = os.environ.get("ICV_SOURCE_DIR",
                            os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
import icv_registry  # noqa: E402

REGISTRY = {c.canonical: c for c in icv_registry.codecs()}

# The property tests draw the same examples in every run, so that the suite gives one verdict
# on any machine; HYPOTHESIS_PROFILE=explore draws new ones each run, to look for more.
settings.register_profile("repeatable", derandomize=True, database=None)
settings.register_profile("explore")
settings.load_profile(os.environ.get("HYPOTHESIS_PROFILE", "repeatable"))

# Python's codec for each codeset of ours that it has.
PYTHON_CODEC = {name: c.python_name for name, c in REGISTRY.items() if c.python_name}


def text_codesets():
    """The codesets text is both encoded into and decoded from."""
    return sorted(name for name, (encodable, decodable) in _framework.unicode_pairs().items()
                  if encodable and decodable)


def compared_codesets():
    """Those of text_codesets() that Python's codecs have."""
    return [name for name in text_codesets() if name in PYTHON_CODEC]


def has_shift_states(codeset):
    return REGISTRY[codeset].private_data == "shift_states"


# The Hangul filler, with which Python's euc_kr begins the eight-byte form of a syllable KS X
# 1001 lacks; for us the filler is a character of its own, and such a syllable one EUC-KR
# lacks (tools/compare_codecs_with_python.py lists the difference).
HANGUL_FILLER = "\u3164"


def python_repertoire(text, codeset):
    """`text` without the characters `codeset` lacks, as Python's codec for it tells: those it
    cannot encode, those it writes in the eight-byte form, and, for a codeset whose every
    character is one code unit (UCS-2), those it writes in more (Python's codec for it is
    UTF-16's)."""
    codec = PYTHON_CODEC[codeset]
    entry = REGISTRY[codeset]
    kept = []
    for character in text:
        try:
            written = character.encode(codec)
        except UnicodeEncodeError:
            continue
        if entry.characters == "fixed" and len(written) != entry.code_unit:
            continue
        if written_as_eight_bytes(character, codec):
            continue
        kept.append(character)
    return "".join(kept)


def written_as_eight_bytes(character, codec):
    """Whether Python's `codec` writes `character` in the eight-byte form of a syllable."""
    try:
        filler, written = HANGUL_FILLER.encode(codec), character.encode(codec)
    except UnicodeEncodeError:
        return False
    return character != HANGUL_FILLER and written.startswith(filler)


def is_ucs2(codeset):
    """Whether `codeset` is a UCS-2 (its every character one unit of two bytes)."""
    entry = REGISTRY[codeset]
    return entry.characters == "fixed" and entry.code_unit == 2


def python_encoded(text, codeset):
    """`text` as Python's codec writes it, but nothing for no text: Python's UTF-16 writes a
    mark even then, our writers only before a character."""
    return text.encode(PYTHON_CODEC[codeset]) if text else b""


def read_otherwise_than_python(codeset, data):
    """Whether `data` holds what our reader and Python's read otherwise by design: a mark (we
    drop one at the start of a stream, UCS-2LE every one), U+FFFE and U+FFFF (UCS-2 refuses
    them), the Hangul filler (Python's euc_kr reads 0xA4D4 only as the start of an eight-byte
    syllable, its johab JOHAB's filler as U+3000), a code of the user-defined rows (ours read
    them into the private use area or as the five extra syllables, Python's refuse them), for
    UCS-2 a surrogate (Python's codec for it is UTF-16's)."""
    ours = data.decode(codec_name(codeset), "replace")
    theirs = data.decode(PYTHON_CODEC[codeset], "replace")
    if "".encode(PYTHON_CODEC[codeset]) and data[:2] not in (b"\xff\xfe", b"\xfe\xff"):
        return True  # no mark: we read big-endian, Python's UTF-16 the machine's order
    if is_ucs2(codeset):
        units = data[:len(data) & ~1].decode(PYTHON_CODEC[codeset], "surrogatepass")
        if any(0xD800 <= ord(c) <= 0xDFFF or ord(c) > 0xFFFF for c in units):
            return True
    codec = PYTHON_CODEC[codeset]
    if any(c in ours + theirs for c in "\ufeff\ufffe\uffff"):
        return True
    if any((c == HANGUL_FILLER or "\ue000" <= c <= "\uf8ff") and not round_trips(c, codec)
           for c in ours + theirs):
        return True
    # In a double-byte codeset, a character ours reads from bytes that are not Python's for it:
    # a code of the user-defined rows (the five extra syllables among them).
    if REGISTRY[codeset].characters == "double_byte":
        for c in ours:
            if c <= "\x7f" or c == "\ufffd":
                continue
            try:
                if c.encode(codec) not in data:
                    return True
            except UnicodeEncodeError:
                return True
    return False


def round_trips(character, codec):
    """Whether Python's `codec` writes `character` and reads it back as itself."""
    try:
        return character.encode(codec).decode(codec) == character
    except UnicodeError:
        return False


def written_otherwise_than_python(codeset, text):
    """Whether our writer and Python's treat `text` otherwise by design: Python's codec writes
    a character we lack (in the eight-byte form; beyond U+FFFF, where its codec for UCS-2 is
    UTF-16's), or would write a mark and no character."""
    codec = PYTHON_CODEC[codeset]
    mark = "".encode(codec)  # Python's UTF-16 writes one even before no character
    if mark and text.encode(codec, "ignore") == mark:
        return True
    ucs2 = is_ucs2(codeset)
    return any(written_as_eight_bytes(c, codec) or (ucs2 and ord(c) > 0xFFFF) for c in text)


def apart_where_python_takes_runs(codeset, text):
    """`text` with a space between two characters that Python's codec would hand the error
    handler at once (its ascii does so with a run of characters it cannot write, its utf-8
    with a run of surrogates); ours hand it one at a time."""
    spaced = text[:1]
    for character in text[1:]:
        try:
            (spaced[-1] + character).encode(PYTHON_CODEC[codeset])
        except UnicodeEncodeError as error:
            if error.end - error.start > 1:
                spaced += " "
        spaced += character
    return spaced


def korean_prose():
    with open(os.path.join(SOURCE_DIR, "samples", "seoul.txt"), encoding="utf-8") as f:
        return f.read()


# Characters of several kinds for generated text: ASCII with line ends, Hangul syllables of
# KS X 1001 and beyond it, jamo, hanja, symbols, signs below U+0100 that KS X 1001 has (a
# text of those and ASCII is stored a byte a character), Latin letters, and beyond the BMP.
ALPHABET = ("abcXYZ019 .,!?\t\n\r" "가각간갈감나다라마바사아자차카타파하힣똠쨰뷁햏"
            "ㄱㄴㅏㅗ" "漢陽字" "★※℃『』―" "·±×°" "éüßÅ" "\U0001F600\U00020000")


@pytest.fixture(params=compared_codesets(), scope="session")
def codeset(request):
    return request.param


def codec_name(codeset):
    return "icv:" + codeset

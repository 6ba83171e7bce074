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

import icv
from icv import _framework

SOURCE_DIR = os.environ.get("ICV_SOURCE_DIR",
                            os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
import icv_registry  # noqa: E402

REGISTRY = {c.canonical: c for c in icv_registry.codecs()}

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


def python_repertoire(text, codeset):
    """`text` without the characters `codeset` lacks, as Python's codec for it tells: those it
    cannot encode, and, for a codeset whose every character is one code unit (UCS-2), those
    it writes in more (Python's codec for it is UTF-16's)."""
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
        kept.append(character)
    return "".join(kept)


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

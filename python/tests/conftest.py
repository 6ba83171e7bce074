"""What the package's tests share: the codesets the framework converts text with, Python's
codec for each, and text to convert.

The tests are parametrized over the codesets the framework reaches from text and back
(icv._framework.unicode_pairs), so that they cover each codeset as its pairs are added.
Python's codecs are the reference where they have the codeset.
"""

import os

import pytest

import icv
from icv import _framework

# Python's codec for each codeset of ours that it has.
PYTHON_CODEC = {"UTF-8": "utf_8", "UTF-16": "utf_16", "UTF-16LE": "utf_16_le",
                "UTF-16BE": "utf_16_be", "UCS-2LE": "utf_16_le", "UCS-2BE": "utf_16_be",
                "EUC-KR": "euc_kr", "CP949": "cp949", "ISO2022-KR": "iso2022_kr",
                "JOHAB": "johab", "ASCII": "ascii"}

SOURCE_DIR = os.environ.get("ICV_SOURCE_DIR",
                            os.path.join(os.path.dirname(__file__), "..", ".."))


def text_codesets():
    """The codesets text is both encoded into and decoded from."""
    return sorted(name for name, (encodable, decodable) in _framework.unicode_pairs().items()
                  if encodable and decodable)


def compared_codesets():
    """Those of text_codesets() that Python's codecs have."""
    return [name for name in text_codesets() if name in PYTHON_CODEC]


def python_repertoire(text, codeset):
    """`text` without the characters Python's codec for `codeset` cannot encode."""
    codec = PYTHON_CODEC[codeset]
    kept = []
    for character in text:
        try:
            character.encode(codec)
        except UnicodeEncodeError:
            continue
        kept.append(character)
    return "".join(kept)


def korean_prose():
    with open(os.path.join(SOURCE_DIR, "samples", "seoul.txt"), encoding="utf-8") as f:
        return f.read()


# Characters of several kinds for generated text: ASCII with line ends, Hangul syllables of
# KS X 1001 and beyond it, jamo, hanja, symbols, Latin letters, and beyond the BMP.
ALPHABET = ("abcXYZ019 .,!?\t\n\r" "가각간갈감나다라마바사아자차카타파하힣똠쨰뷁햏"
            "ㄱㄴㅏㅗ" "漢陽字" "★※℃『』―" "éüßÅ" "\U0001F600\U00020000")


@pytest.fixture(params=compared_codesets(), scope="session")
def codeset(request):
    return request.param


def codec_name(codeset):
    return "icv:" + codeset

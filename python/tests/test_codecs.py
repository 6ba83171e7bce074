# SPDX-License-Identifier: LGPL-2.1-or-later
"""The codecs icv:<codeset> against Python's own, for every codeset the framework converts
text with: the same bytes for text Python's codec can write, the same text back, through
every way Python takes an encoding."""

import codecs
import io

import pytest
from hypothesis import given, settings, strategies as st

import icv
from conftest import (ALPHABET, PYTHON_CODEC, codec_name, korean_prose, python_encoded,
                      python_repertoire)

texts = st.text(alphabet=ALPHABET, max_size=60)


@given(text=texts)
@settings(max_examples=150, deadline=None)
def test_encodes_and_decodes_as_python_does(codeset, text):
    text = python_repertoire(text, codeset)
    expected = python_encoded(text, codeset)
    assert text.encode(codec_name(codeset)) == expected
    assert expected.decode(codec_name(codeset)) == text


def test_korean_prose_round_trips(codeset):
    prose = python_repertoire(korean_prose(), codeset)
    text = prose * max(50, 1 + 16 * 1024 // len(prose.encode(PYTHON_CODEC[codeset])))
    data = icv.encode(text, codeset)
    assert data == text.encode(PYTHON_CODEC[codeset])
    assert icv.decode(data, codeset) == text
    # Large enough that the conversions run without the GIL.
    assert len(data) > 16 * 1024


@pytest.mark.parametrize("text", ["", "ASCII only", "·±×° signs below U+0100", "가·나"])
def test_decoded_text_is_stored_as_pythons(codeset, text):
    """A str stores its text in the narrowest form, and texts stored otherwise are unequal:
    what is decoded in place as two-byte units must end in Python's form."""
    for copies in (1, 4000):  # small, and large enough to convert without the GIL
        whole = python_repertoire(text, codeset) * copies
        assert whole.encode(PYTHON_CODEC[codeset]).decode(codec_name(codeset)) == whole


def test_every_way_python_takes_an_encoding(codeset, tmp_path):
    text = python_repertoire(korean_prose(), codeset)
    name = codec_name(codeset)
    data = text.encode(PYTHON_CODEC[codeset])
    path = tmp_path / "text"
    with open(path, "w", encoding=name, newline="") as f:
        for line in text.splitlines(keepends=True):
            f.write(line)
    assert path.read_bytes() == data
    with open(path, encoding=name, newline="") as f:
        assert f.read() == text
    assert "".join(codecs.iterdecode([data[i:i + 5] for i in range(0, len(data), 5)],
                                     name)) == text
    assert b"".join(codecs.iterencode(text.splitlines(keepends=True), name)) == data
    assert codecs.decode(data, name) == text and codecs.encode(text, name) == data
    with codecs.open(path, encoding=name) as f:
        assert f.read() == text
    writer = codecs.getwriter(name)(io.BytesIO())
    for line in text.splitlines(keepends=True):
        writer.write(line)
    writer.reset()
    assert writer.stream.getvalue() == data


@pytest.mark.parametrize("spelling", ["icv:{}", "ICV:{}", "icv:{lower}", "icv: {lower}"])
def test_names_as_users_spell_them(codeset, spelling):
    name = spelling.format(codeset, lower=codeset.lower())
    assert codecs.lookup(name).name == "icv:" + codeset.lower()


def test_aliases_of_the_registry_are_codec_names():
    for canonical, aliases in icv.codesets().items():
        if codecs_has(canonical):
            for alias in aliases:
                assert codecs.lookup("icv:" + alias).name == "icv:" + canonical.lower()


def codecs_has(canonical):
    try:
        codecs.lookup("icv:" + canonical)
        return True
    except LookupError:
        return False


def test_names_outside_the_prefix_or_the_registry_are_not_ours():
    with pytest.raises(LookupError):
        codecs.lookup("icv:no-such-codeset")
    assert codecs.lookup("utf-8").name == "utf-8"
    assert icv.canonical_name("ks_c_5601-1987") == "CP949"
    with pytest.raises(LookupError):
        icv.canonical_name("bad name!")


def test_detect_is_there_or_says_it_is_not():
    from icv import _icv
    if _icv.has_detect():
        found = icv.detect("가나다라 안녕하세요".encode("utf-8"))
        assert found is None or found[0] in icv.codesets()
    else:
        with pytest.raises(NotImplementedError, match="icv_detect"):
            icv.detect(b"abc")

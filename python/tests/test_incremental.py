# SPDX-License-Identifier: LGPL-2.1-or-later
"""The incremental codecs: decoding cut anywhere gives the text of decoding it whole,
encoding in pieces the bytes of encoding it whole, and the decoder's state, as getstate and
setstate carry it, lets TextIOWrapper tell() and seek() anywhere."""

import codecs
import io

from hypothesis import given, settings, strategies as st

import icv
from conftest import ALPHABET, PYTHON_CODEC, codec_name, korean_prose, python_repertoire

texts = st.text(alphabet=ALPHABET, min_size=1, max_size=40)


def decode_in_pieces(data, name, cuts):
    decoder = codecs.getincrementaldecoder(name)()
    pieces, start = [], 0
    for cut in sorted(cuts) + [len(data)]:
        pieces.append(decoder.decode(data[start:cut]))
        start = cut
    pieces.append(decoder.decode(b"", final=True))
    return "".join(pieces)


def test_every_split_of_prose_decodes_whole(codeset):
    text = python_repertoire(korean_prose(), codeset)[:200]
    data = text.encode(PYTHON_CODEC[codeset])
    name = codec_name(codeset)
    for cut in range(len(data) + 1):
        assert decode_in_pieces(data, name, [cut]) == text, cut
    assert decode_in_pieces(data, name, list(range(len(data)))) == text  # a byte at a time


@given(text=texts, data=st.data())
@settings(max_examples=150, deadline=None)
def test_any_cuts_decode_whole(codeset, text, data):
    text = python_repertoire(text, codeset)
    encoded = text.encode(PYTHON_CODEC[codeset])
    cuts = data.draw(st.lists(st.integers(0, len(encoded)), max_size=6))
    assert decode_in_pieces(encoded, codec_name(codeset), cuts) == text


@given(text=texts, data=st.data())
@settings(max_examples=150, deadline=None)
def test_encoding_in_pieces_writes_what_encoding_whole_does(codeset, text, data):
    text = python_repertoire(text, codeset)
    cuts = sorted(data.draw(st.lists(st.integers(0, len(text)), max_size=5)))
    encoder = codecs.getincrementalencoder(codec_name(codeset))()
    pieces, start = [], 0
    for cut in cuts + [len(text)]:
        pieces.append(encoder.encode(text[start:cut]))
        start = cut
    pieces.append(encoder.encode("", final=True))
    assert b"".join(pieces) == icv.encode(text, codeset)


@given(text=texts, data=st.data())
@settings(max_examples=100, deadline=None)
def test_getstate_and_setstate_resume_decoding(codeset, text, data):
    text = python_repertoire(text, codeset)
    encoded = text.encode(PYTHON_CODEC[codeset])
    cut = data.draw(st.integers(0, len(encoded)))
    name = codec_name(codeset)
    first = codecs.getincrementaldecoder(name)()
    head = first.decode(encoded[:cut])
    state = first.getstate()
    assert isinstance(state[0], bytes) and isinstance(state[1], int)
    assert -2**31 <= state[1] < 2**31  # TextIOWrapper packs it as a C int
    second = codecs.getincrementaldecoder(name)()
    second.setstate(state)
    assert head + second.decode(encoded[cut:], final=True) == text


def lines_of(codeset):
    text = python_repertoire(korean_prose(), codeset)
    return text.splitlines(keepends=True) * 3


def test_tell_and_seek_at_every_line(codeset):
    lines = lines_of(codeset)
    data = "".join(lines).encode(PYTHON_CODEC[codeset])
    f = io.TextIOWrapper(io.BytesIO(data), encoding=codec_name(codeset), newline="")
    cookies = []
    while True:
        cookie = f.tell()
        line = f.readline()
        if not line:
            break
        cookies.append((cookie, line))
    assert [line for _, line in cookies] == lines
    for cookie, line in reversed(cookies):
        f.seek(cookie)
        assert f.readline() == line


@given(data=st.data())
@settings(max_examples=60, deadline=None)
def test_tell_and_seek_at_any_character(codeset, data):
    text = "".join(lines_of(codeset))
    encoded = text.encode(PYTHON_CODEC[codeset])
    f = io.TextIOWrapper(io.BytesIO(encoded), encoding=codec_name(codeset), newline="")
    ahead = data.draw(st.integers(0, len(text)))
    assert f.read(ahead) == text[:ahead]
    cookie = f.tell()
    rest = f.read(30)
    assert rest == text[ahead:ahead + 30]
    f.seek(0)
    f.read(data.draw(st.integers(0, len(text))))
    f.seek(cookie)
    assert f.read(30) == rest


def test_a_file_written_after_a_seek_gets_no_second_start(codeset, tmp_path):
    text = python_repertoire(korean_prose(), codeset)
    path = tmp_path / "appended"
    with open(path, "w", encoding=codec_name(codeset), newline="") as f:
        f.write(text)
    with open(path, "a", encoding=codec_name(codeset), newline="") as f:
        f.write(text)
    assert path.read_bytes().decode(codec_name(codeset)) == text + text

# SPDX-License-Identifier: LGPL-2.1-or-later
"""icv.Converter and icv.convert: bytes to bytes with the framework's policies, to the byte
what icvconv writes with the same options, wherever the input is cut; and where a
conversion stops, the byte icvconv names."""

import os
import re
import subprocess

import pytest

import icv
from conftest import has_shift_states, korean_prose

ICVCONV = os.environ["ICVCONV"]

# (from, to): pairs the framework converts, with UTF-8 input, which every test can make.
PAIRS = sorted((f, t) for f, t in icv.pairs() if f == "UTF-8")

POLICIES = [
    ({}, []),
    ({"unmappable": "discard"}, ["--unmappable=discard"]),
    ({"unmappable": "hex", "illegal": "hex"}, ["--unmappable=hex", "--illegal=hex"]),
    ({"illegal": "replace"}, ["--illegal=replace"]),
    ({"illegal": "discard", "unmappable": "discard"}, ["-c"]),
    ({"restore": "both", "illegal": "hex", "unmappable": "hex"},
     ["--restore-hex=both", "--illegal=hex", "--unmappable=hex"]),
    ({"unmappable": "escape=c"}, ["--unmappable=escape=c"]),
    ({"unmappable": "escape=java", "illegal": "discard"},
     ["--unmappable=escape=java", "--illegal=discard"]),
    ({"unmappable": "escape=xml", "illegal": "replace"},
     ["--unmappable=escape=xml", "--illegal=replace"]),
]


def icvconv(data, fromcode, tocode, options):
    return subprocess.run([ICVCONV, "-s", "-f", fromcode, "-t", tocode, *options], input=data,
                          capture_output=True)


def troubled_text():
    """Prose with characters that some targets lack, illegal bytes, and hexadecimal text."""
    return (korean_prose() + "é — 😀 NI--41 IL--42\n").encode("utf-8") + b"\xff\xc3(" + \
        "끝".encode("utf-8")


@pytest.mark.parametrize("pair", PAIRS)
@pytest.mark.parametrize("policy, options", POLICIES)
def test_output_is_icvconvs_wherever_the_input_is_cut(pair, policy, options):
    data = troubled_text()
    expected = icvconv(data, *pair, options)
    if expected.returncode != 0:
        with pytest.raises(icv.ConversionError):
            icv.Converter(*pair, **policy).convert(data, final=True)
        return
    for step in (len(data), 1, 7, 64):
        converter = icv.Converter(*pair, **policy)
        out = b"".join(converter.convert(data[i:i + step]) for i in range(0, len(data), step))
        assert out + converter.convert(b"", final=True) == expected.stdout, step


@pytest.mark.parametrize("pair", PAIRS)
@pytest.mark.parametrize("data, policy, options", [
    ("가나\n다é라".encode(), {"unmappable": "stop"}, ["--unmappable=stop"]),
    ("가나 a".encode() + b"\xff" + "가".encode(), {}, []),
    ("가나 a".encode() + b"\xc3(", {}, []),
    ("가나 a".encode() + "가".encode()[:2], {}, []),
])
def test_stops_where_icvconv_stops(pair, data, policy, options):
    result = icvconv(data, *pair, options)
    if result.returncode == 0:
        pytest.skip("%s has every character" % pair[1])
    offset = int(re.search(rb"at byte (\d+)", result.stderr).group(1))
    converter = icv.Converter(*pair, **policy)
    with pytest.raises(icv.ConversionError) as raised:
        converter.convert(data, final=True)
    assert raised.value.offset == offset
    assert raised.value.output == result.stdout[:len(raised.value.output)]


@pytest.mark.parametrize("pair", PAIRS)
@pytest.mark.parametrize("mark", icv.converter.MARK_POLICIES)
def test_marks_are_icvconvs(pair, mark):
    data = "\ufeff가 a\ufeffb".encode("utf-8")  # a mark at the start, and U+FEFF inside
    expected = icvconv(data, *pair, ["--mark=" + mark])
    assert icv.Converter(*pair, mark=mark).convert(data, final=True) == expected.stdout


def written_in(codeset, text, final=True):
    """`text` in `codeset`, as the framework writes it; without `final`, the stream not ended
    (a codeset with shift states may stay shifted out)."""
    if codeset == "UTF-8":
        return text.encode("utf-8")
    return icv.Converter("UTF-8", codeset, mark="keep").convert(text.encode("utf-8"), final)


def has_character(codeset, character):
    """Whether `codeset` has `character`, written and read back."""
    converter = icv.Converter(codeset, "UTF-8")
    return converter.convert(written_in(codeset, character), final=True) == character.encode()


# Pairs whose source the framework writes from UTF-8, so that the tests can make their inputs.
WRITABLE_SOURCES = sorted(pair for pair in icv.pairs() if ("UTF-8", pair[0]) in icv.pairs()
                          or pair[0] == "UTF-8")


def test_new_input_reads_each_input_as_icvconv_reads_each_file(tmp_path):
    for pair in WRITABLE_SOURCES:
        # The first input ends shifted out, where its codeset has shifts; the second begins
        # with ASCII, and with a mark, where its codeset writes one.
        inputs = [written_in(pair[0], "가나", final=False), written_in(pair[0], "\ufeffab가")]
        paths = []
        for i, data in enumerate(inputs):
            paths.append(tmp_path / ("%d.txt" % i))
            paths[-1].write_bytes(data)
        expected = subprocess.run([ICVCONV, "-s", "-f", pair[0], "-t", pair[1], *paths],
                                  capture_output=True, check=True).stdout
        converter = icv.Converter(*pair)
        out = converter.convert(inputs[0])
        converter.new_input()
        assert out + converter.convert(inputs[1], final=True) == expected, pair
        if has_shift_states(pair[0]):  # as one stream, the second input reads otherwise
            assert icv.Converter(*pair).convert(b"".join(inputs), final=True) != expected


def test_new_input_after_an_input_that_ends_inside_a_character(tmp_path):
    for pair in WRITABLE_SOURCES:
        if not has_character(pair[0], "가"):  # ASCII: nothing to cut
            continue
        first = b"ab" + written_in(pair[0], "가", final=False)[:-1]
        (tmp_path / "first").write_bytes(first)
        (tmp_path / "second").write_bytes(b"cd")
        result = subprocess.run([ICVCONV, "-f", pair[0], "-t", pair[1], tmp_path / "first",
                                 tmp_path / "second"], capture_output=True)
        assert result.returncode == 1 and b"incomplete character" in result.stderr
        converter = icv.Converter(*pair)
        out = converter.convert(first[:1]) + converter.convert(first[1:])
        with pytest.raises(icv.ConversionError) as raised:
            converter.new_input()
        assert raised.value.kind == "incomplete"
        assert raised.value.offset == int(re.search(rb"at byte (\d+)", result.stderr).group(1))
        # icvconv stops there and ends its output (a shifted-out target shifts back).
        assert out + converter.convert(b"", final=True) == result.stdout, pair


def test_policies_are_checked():
    with pytest.raises(ValueError, match="unmappable"):
        icv.Converter("UTF-8", "ISO-2022-KR", unmappable="sometimes")
    with pytest.raises(LookupError):
        icv.Converter("UTF-8", "NO-SUCH-CODESET")


@pytest.mark.parametrize("pair", PAIRS)
def test_convert_is_decode_then_encode(pair):
    data = troubled_text()
    for errors in ("replace", "ignore", "backslashreplace", "xmlcharrefreplace"):
        try:
            text = icv.decode(data, pair[0], errors)
        except LookupError:
            pytest.skip("no text codec for %s" % pair[0])
        except TypeError:  # a handler for encoding only, as Python's own decoders find
            with pytest.raises(TypeError):
                icv.convert(data, *pair, errors)
            continue
        assert icv.convert(data, *pair, errors) == icv.encode(text, pair[1], errors)
    clean = korean_prose().replace("똠", "").encode("utf-8")
    expected = icvconv(clean, *pair, []).stdout
    try:
        assert icv.convert(clean, *pair) == expected
    except UnicodeEncodeError:  # a target without Korean (ASCII), where icvconv writes "?"
        assert expected == clean.decode().encode(pair[1], "replace")
    with pytest.raises(UnicodeDecodeError):
        icv.convert(data, *pair)

"""icv.Converter and icv.convert: bytes to bytes with the framework's policies, to the byte
what icvconv writes with the same options, wherever the input is cut; and where a
conversion stops, the byte icvconv names."""

import os
import re
import subprocess

import pytest

import icv
from conftest import korean_prose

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
        assert icv.convert(data, *pair, errors) == icv.encode(text, pair[1], errors)
    clean = korean_prose().replace("똠", "").encode("utf-8")
    assert icv.convert(clean, *pair) == icvconv(clean, *pair, []).stdout
    with pytest.raises(UnicodeDecodeError):
        icv.convert(data, *pair)

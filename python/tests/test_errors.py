# SPDX-License-Identifier: LGPL-2.1-or-later
"""Python's error-handler protocol: strict raises with the exact [start, end), and every
handler, Python's and registered ones, works as it does for Python's own codecs; the
package's own names icv-hex and icv-translit."""

import codecs
import os
import subprocess
import sys

import pytest
from hypothesis import assume, given, settings, strategies as st

import icv
from conftest import (ALPHABET, PYTHON_CODEC, apart_where_python_takes_runs, codec_name,
                      has_shift_states, python_repertoire, read_otherwise_than_python,
                      written_otherwise_than_python)

HANDLERS = ["strict", "replace", "ignore", "backslashreplace", "xmlcharrefreplace",
            "surrogateescape", "namereplace", "test.icv-marked",
            # The package's escapes, which select the framework's policy with our codecs.
            "icv-escape-c", "icv-escape-java", "icv-escape-xml"]


def marked(exception):
    """A registered handler that says where it was called, and skips one character more."""
    if isinstance(exception, UnicodeEncodeError):
        return "<%d:%d>" % (exception.start, exception.end), exception.end
    return "<%d:%d>" % (exception.start, exception.end), exception.end


codecs.register_error("test.icv-marked", marked)


def outcome(call):
    try:
        return "ok", call()
    except (UnicodeEncodeError, UnicodeDecodeError) as error:
        return type(error).__name__, (error.start, error.end)


# Characters no codeset here has, or none of some: Latin with accents, a syllable beyond KS X
# 1001, beyond the BMP, lone surrogates (a str may hold them; no codeset does).
troubled = st.text(alphabet=ALPHABET + "\udc80\udcff\ud800", max_size=40)


@given(text=troubled)
@settings(max_examples=200, deadline=None)
def test_encode_errors_as_python(codeset, text):
    text = apart_where_python_takes_runs(codeset, text)
    assume(not written_otherwise_than_python(codeset, text))
    for errors in HANDLERS:
        ours = outcome(lambda: text.encode(codec_name(codeset), errors))
        theirs = outcome(lambda: text.encode(PYTHON_CODEC[codeset], errors))
        assert ours == theirs, errors


# Where a decoder refuses input Python's own decoders read the same way but for a codeset
# with shift states (ISO-2022-KR) while shifted out: Python's refuses a bad byte pair whole,
# ours the first byte of it, and reads the second again (it may be the shift back, which
# Python's then loses).
def python_refusal(codeset, data, errors):
    return outcome(lambda: data.decode(PYTHON_CODEC[codeset], errors))


@given(text=st.text(alphabet=ALPHABET, max_size=20), junk=st.binary(min_size=1, max_size=3),
       at=st.integers(0, 40))
@settings(max_examples=200, deadline=None)
def test_decode_errors_as_python(codeset, text, junk, at):
    if has_shift_states(codeset):
        pytest.skip("its refusals differ from Python's as explained above")
    if codeset == "JOHAB":
        pytest.skip("JOHAB's reads differ from Python's in the ways tools/compare_johab.py "
                    "explains (fill-field codes, where an error ends), compared read by read there")
    encoded = python_repertoire(text, codeset).encode(PYTHON_CODEC[codeset])
    at = min(at, len(encoded))
    data = encoded[:at] + junk + encoded[at:]
    assume(not read_otherwise_than_python(codeset, data))
    for errors in ["strict", "replace", "ignore", "backslashreplace", "surrogateescape",
                   "test.icv-marked"]:
        assert outcome(lambda: data.decode(codec_name(codeset), errors)) == \
            python_refusal(codeset, data, errors), errors


@pytest.mark.parametrize("data, start, end, reason", [
    (b"A\x0e\x7f\x21B", 2, 3, "illegal"),                 # a byte no pair begins with
    (b"\x1b$)C\x0e\x30\x0fB", 5, 6, "illegal"),          # a pair cut by the shift back
    (b"\x1b$)Cab\x0e\x22\x68\x0f", 7, 8, "illegal"),     # a cell KS X 1001 leaves empty
    (b"ab\xff", 2, 3, "illegal"),                         # not 7-bit
    (b"\x1b$)C\x0e\x30", 5, 6, "incomplete"),            # the end inside a pair
    (b"ab\x1b$", 2, 4, "incomplete"),                     # ... inside a designator
])
def test_iso2022kr_refusals(data, start, end, reason):
    if "ISO2022-KR" not in icv.codesets() or not codecs_has("ISO2022-KR"):
        pytest.skip("no ISO-2022-KR codec")
    with pytest.raises(UnicodeDecodeError) as raised:
        data.decode("icv:iso-2022-kr")
    assert (raised.value.start, raised.value.end) == (start, end)
    assert reason in raised.value.reason
    assert raised.value.object == data


def codecs_has(codeset):
    try:
        codecs.lookup(codec_name(codeset))
        return True
    except LookupError:
        return False


def test_a_replacement_the_target_lacks_raises_the_original_error():
    codecs.register_error("test.icv-lacking", lambda e: ("똠", e.end))
    with pytest.raises(UnicodeEncodeError) as raised:
        "a\u00e9b".encode("icv:iso-2022-kr", "test.icv-lacking")
    assert (raised.value.start, raised.value.end) == (1, 2)


def test_a_handler_may_go_back_or_skip_ahead():
    calls = []

    def skip_two(exception):
        calls.append((exception.start, exception.end))
        return "[%X]" % ord(exception.object[exception.start]), exception.end + 1

    codecs.register_error("test.icv-skip", skip_two)
    assert "가é나다".encode("icv:iso-2022-kr", "test.icv-skip") == \
        "가[E9]다".encode("iso2022_kr")
    assert calls == [(1, 2)]
    def back_twice(exception):  # the text again from its start, twice, then "!"
        calls.append(exception.start)
        return ("", 0) if len(calls) < 4 else ("!", exception.end)

    codecs.register_error("test.icv-back", back_twice)
    assert "가é".encode("icv:iso-2022-kr", "test.icv-back") == "가가가!".encode("iso2022_kr")
    codecs.register_error("test.icv-far", lambda e: ("", 99))
    with pytest.raises(IndexError):
        "é".encode("icv:iso-2022-kr", "test.icv-far")


def icvconv(data, fromcode, tocode, *options):
    return subprocess.run([os.environ["ICVCONV"], "-f", fromcode, "-t", tocode, *options],
                          input=data, capture_output=True, check=True).stdout


def test_hex_text_is_icvconvs():
    text = "a똠\udc80b가"
    ours = text.encode("icv:iso-2022-kr", "icv-hex")
    assert ours == icvconv(text.encode("utf-8", "surrogatepass"), "UTF-8", "ISO-2022-KR",
                           "--illegal=hex", "--unmappable=hex")
    assert b"NI--EBNI--98NI--A0IL--EDIL--B2IL--80" in ours  # the UTF-8 of each character
    data = b"A\x0e\x7f\x21\x30\x21\x0f\xff"
    assert data.decode("icv:iso-2022-kr", "icv-hex").encode("utf-8") == \
        icvconv(data, "ISO-2022-KR", "UTF-8", "--illegal=hex")
    # The same names with Python's own codecs.
    assert "aé".encode("ascii", "icv-hex") == b"aNI--C3NI--A9"
    assert b"a\xffb".decode("utf-8", "icv-hex") == "aIL--FFb"


def test_transliteration_through_this_builds_library():
    module_path = os.environ.get("ICV_TEST_TRANSLIT_MODULE_PATH")
    if not module_path:
        pytest.skip("this build has no modules that find its transliteration library")
    # In a process of its own, whose modules are looked for there first.
    script = ("import icv; print(ascii('똠é—'.encode('icv:iso-2022-kr', 'icv-translit')),"
              " ascii(icv.convert('똠'.encode(), 'UTF-8', 'ISO-2022-KR', 'icv-translit')))")
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            env=dict(os.environ, ICV_MODULE_PATH=module_path), check=True)
    filler = "ㅤㄸㅗㅁ".encode("iso2022_kr")[:-1]  # the filler form, still shifted out
    expected = filler + b"\x0fe" + "―".encode("iso2022_kr")[4:]
    assert result.stdout.split() == [ascii(expected), ascii(filler + b"\x0f")]


@pytest.mark.parametrize("errors, option, text, escaped", [
    ("icv-escape-c", "escape=c", "aé😀", "a\\u00E9\\U0001F600"),
    ("icv-escape-java", "escape=java", "aé😀", "a\\u00E9\\uD83D\\uDE00"),
    ("icv-escape-xml", "escape=xml", "aé\U000E0001", "a&#x00E9;&#xE0001;"),
])
def test_escapes_are_icvconvs(codeset, errors, option, text, escaped):
    assert text.encode("ascii", errors) == escaped.encode("ascii")
    text += "가"
    assert text.encode(codec_name(codeset), errors) == \
        icvconv(text.encode("utf-8"), "UTF-8", codeset, "--unmappable=" + option)
    # Illegal input is refused, as under "strict".
    with pytest.raises(UnicodeEncodeError):
        "a\udc80".encode("ascii", errors)
    with pytest.raises(UnicodeDecodeError):
        b"a\xff".decode("utf-8", errors)


def test_transliteration_name_with_other_codecs_writes_a_question_mark():
    assert "aéb".encode("ascii", "icv-translit") == b"a?b"
    with pytest.raises(UnicodeEncodeError):
        "a\udc80".encode("ascii", "icv-translit")

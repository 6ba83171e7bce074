#!/usr/bin/env python3
"""Compare the pair modules with Python's codecs and the C library's iconv.

Our side is the tool, build/bin/icvconv, so every conversion goes through the real modules
and framework. The others are black boxes: Python's codecs (each codec's of
encodings/codecs.def, and iso2022_kr) and the C library's iconv called through ctypes.

The text is every character of KS X 1001 (what Python's iso2022_kr encodes beyond ASCII), a
line of 47 at a time with ASCII between, the repertoire every one of these encodings shares.
For each encoding X paired with ISO-2022-KR in the build (build/registry/pairs.def):

- X to ISO-2022-KR: what we write, read back by Python's iso2022_kr and by the C library,
  is the text;
- ISO-2022-KR to X: what Python and the C library write as ISO-2022-KR, converted by us to
  X, is what Python writes as X;
- for an X that has characters ISO-2022-KR lacks (its samples, tests/codec_samples.def,
  show one), the 8,822 modern syllables KS X 1001 lacks: one "?" each, and as hexadecimal
  text the very bytes Python writes for them; but for five of them, which our KS X 1001
  table carries at the end of row 0xC9 and the others lack.

Run from the repository root after building (a test of the build runs it):

    python3 tests/modules/compare_pair_modules.py [build]

It prints one line per comparison and exits 1 when any of them differs.
"""

import ctypes
import ctypes.util
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import icv_registry  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
ICVCONV = os.path.join(BUILD, "bin", "icvconv")

# The codecs paired with ISO-2022-KR both ways, with their Python codecs.
PAIRS = icv_registry.pairs(BUILD)
PYTHON_CODEC = {c.canonical: c.python_name for c in icv_registry.codecs()
                if c.python_name and (c.canonical, "ISO2022-KR") in PAIRS
                and ("ISO2022-KR", c.canonical) in PAIRS}
SAMPLES = icv_registry.samples()

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                       ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]


def libc_iconv(data, to, source):
    """The C library's conversion of the whole of `data`, its closing shift included."""
    cd = libc.iconv_open(to.encode(), source.encode())
    if cd in (None, ctypes.c_void_p(-1).value):
        raise RuntimeError("the C library cannot convert %s to %s" % (source, to))
    out = ctypes.create_string_buffer(len(data) * 4 + 64)
    in_buffer = ctypes.create_string_buffer(data, len(data))
    in_ptr = ctypes.c_char_p(ctypes.addressof(in_buffer))
    in_left = ctypes.c_size_t(len(data))
    out_ptr = ctypes.c_char_p(ctypes.addressof(out))
    out_left = ctypes.c_size_t(len(out))
    failed = ctypes.c_size_t(-1).value
    if libc.iconv(cd, ctypes.byref(in_ptr), ctypes.byref(in_left), ctypes.byref(out_ptr),
                  ctypes.byref(out_left)) == failed:
        libc.iconv_close(cd)
        raise RuntimeError("the C library failed converting %s to %s" % (source, to))
    libc.iconv(cd, None, None, ctypes.byref(out_ptr), ctypes.byref(out_left))
    libc.iconv_close(cd)
    return out.raw[:len(out) - out_left.value]


def ours(data, source, to, *options):
    result = subprocess.run([ICVCONV, "-s", "-f", source, "-t", to, *options], input=data,
                            capture_output=True)
    if result.returncode != 0:
        raise RuntimeError("icvconv -f %s -t %s: %s" % (source, to, result.stderr.decode()))
    return result.stdout


def ksx1001_text():
    characters = []
    for cp in range(0x80, 0x10000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        if in_ksx1001(chr(cp)):
            characters.append(chr(cp))
    lines = ["".join(characters[i:i + 47]) + " line %d" % (i // 47)
             for i in range(0, len(characters), 47)]
    return "\n".join(lines) + "\n", len(characters)


def in_ksx1001(c):
    # Python's iso2022_kr, not its euc_kr: that one also writes the syllables KS X 1001 lacks,
    # as the eight-byte filler sequences of its 1998 edition.
    try:
        c.encode("iso2022_kr")
        return True
    except UnicodeEncodeError:
        return False


# The five syllables our KS X 1001 table adds at the end of row 0xC9 (see data/README.md),
# which Python's and the C library's ISO-2022-KR lack, and other codecs give other codes.
ROW_C9_EXTRAS = {"\uB894": b"\x49\x7A", "\uC330": b"\x49\x7B", "\uC3BC": b"\x49\x7C",
                 "\uC4D4": b"\x49\x7D", "\uCB2C": b"\x49\x7E"}


def syllables_ksx1001_lacks():
    return [chr(cp) for cp in range(0xAC00, 0xD7A4)
            if not in_ksx1001(chr(cp)) and chr(cp) not in ROW_C9_EXTRAS]


failures = []


def check(what, agree):
    print("%-72s %s" % (what, "same" if agree else "DIFFERENT"))
    if not agree:
        failures.append(what)


def main():
    text, count = ksx1001_text()
    print("KS X 1001 text: %d characters in %d lines" % (count, text.count("\n")))
    python_iso = text.encode("iso2022_kr")
    libc_iso = libc_iconv(text.encode("utf-8"), "ISO-2022-KR", "UTF-8")
    for name, codec in PYTHON_CODEC.items():
        source = text.encode(codec)
        written = ours(source, name, "ISO-2022-KR")
        check("%s to ISO-2022-KR, read back by Python" % name,
              written.decode("iso2022_kr") == text)
        check("%s to ISO-2022-KR, read back by the C library" % name,
              libc_iconv(written, "UTF-8", "ISO-2022-KR") == text.encode("utf-8"))
        for other, iso in (("Python", python_iso), ("the C library", libc_iso)):
            check("ISO-2022-KR of %s to %s, as Python writes %s" % (other, name, name),
                  ours(iso, "ISO-2022-KR", name) == source)

    syllables = syllables_ksx1001_lacks()
    for name, codec in PYTHON_CODEC.items():
        sample = SAMPLES[name]
        if not sample.lacking:
            continue  # its repertoire is ISO-2022-KR's
        written = "".join(syllables).encode(codec)
        check("%s: %d syllables KS X 1001 lacks, one \"?\" each" % (name, len(syllables)),
              ours(written, name, "ISO-2022-KR") == b"?" * len(syllables))
        # Hexadecimal text of the characters' bytes, not of a mark before them.
        characters = written[len(sample.mark):] if written.startswith(sample.mark) else written
        as_hex = "".join("NI--%02X" % b for b in characters).encode()
        check("%s: those syllables as NI-- text of Python's bytes" % name,
              ours(written, name, "ISO-2022-KR", "--unmappable=hex") == as_hex)
        for c, code in ROW_C9_EXTRAS.items():
            encoded = c.encode(codec)
            check("%s %s (U+%04X): the extra syllable %s of row 0xC9, as our table has it"
                  % (name, encoded.hex().upper(), ord(c), code.hex().upper()),
                  ours(encoded, name, "ISO-2022-KR") == b"\x1b$)C\x0e" + code + b"\x0f")

    if failures:
        print("%d comparisons differ" % len(failures))
        return 1
    print("all comparisons agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())

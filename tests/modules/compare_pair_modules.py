#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Compare the pair modules with Python's codecs and the C library's iconv.

Our side is the tool, build/bin/icvconv, so every conversion goes through the real modules
and framework. The others are black boxes: Python's codecs (each codec's of
encodings/codecs.def, and iso2022_kr) and the C library's iconv called through ctypes.

First the text of every character of KS X 1001 (what Python's iso2022_kr encodes beyond
ASCII), a line of 47 at a time with ASCII between, the repertoire every Korean encoding shares.
For each encoding X that has it and ISO-2022-KR in both ways (build/registry/pairs.def):

- X to ISO-2022-KR: what we write, read back by Python's iso2022_kr and by the C library,
  is the text;
- ISO-2022-KR to X: what Python and the C library write as ISO-2022-KR, converted by us to
  X, is what Python writes as X;
- for an X that has characters ISO-2022-KR lacks (its samples, tests/codec_samples.def,
  show one), the 8,822 modern syllables KS X 1001 lacks: one "?" each, and as hexadecimal
  text the very bytes Python writes for them; but for five of them, which our KS X 1001
  table carries at the end of row 0xC9 and the others lack.

Then the Korean texts of this machine (vim's Korean tutor, the Korean manual pages), through
every pair of the build whose two codecs Python has: each text as Python writes it in the
source (what the source lacks as "?"), converted by us, is what Python writes in the target.
Where they differ by design, the comparison is made so, and says why:

- Python writes a character the target lacks as "?" (errors="replace"), as we do by default;
  but its euc_kr writes a syllable KS X 1001 lacks as its eight-byte filler form, which we
  write under transliteration: to EUC-KR we convert with --unmappable=translit.
- Python's euc_kr reads an eight-byte filler form as the syllable it stands for; we read its
  four characters, the filler and three jamo, as the C library, ICU and Python's cp949 do:
  from EUC-KR the text is what Python's cp949 reads of it.
- UCS-2, which Python lacks, is written and read by Python's utf_16 (the same bytes for text
  of the Basic Multilingual Plane: a mark FF FE, then little-endian units); UCS-2LE and UCS-2BE
  by utf_16_le and utf_16_be (the same bytes for text without U+FEFF, which our UCS-2LE and
  UCS-2BE read as a mark wherever it stands).

Run from the repository root after building (a test of the build runs it):

    python3 tests/modules/compare_pair_modules.py [build]

It prints one line per comparison and exits 1 when any of them differs.
"""

import ctypes
import ctypes.util
import glob
import gzip
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import icv_registry  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
ICVCONV = os.path.join(BUILD, "bin", "icvconv")

PAIRS = icv_registry.pairs(BUILD)
SAMPLES = icv_registry.samples()


def python_codec(codec):
    """Python's codec that writes a codec's bytes: its own, or UTF-16's for UCS-2."""
    return codec.python_name or ("utf_16" if codec.canonical == "UCS-2" else None)


# Every codec Python writes, with its Python codec.
PYTHON_CODECS = {c.canonical: python_codec(c) for c in icv_registry.codecs() if python_codec(c)}


def has_korean(codec):
    try:
        "\uac00".encode(codec)
        return True
    except UnicodeEncodeError:
        return False


# The Korean codecs paired with ISO-2022-KR both ways, with their Python codecs.
PYTHON_CODEC = {name: codec for name, codec in PYTHON_CODECS.items()
                if has_korean(codec) and (name, "ISO2022-KR") in PAIRS
                and ("ISO2022-KR", name) in PAIRS}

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


def korean_texts():
    """vim's Korean tutor and the Korean manual pages of this machine, by name."""
    texts = {}
    tutor = "/usr/share/vim/vim90/tutor/tutor.ko.utf-8"
    if os.path.exists(tutor):
        with open(tutor, encoding="utf-8") as f:
            texts["tutor.ko"] = f.read()
    for page in sorted(glob.glob("/usr/share/man/ko/*/*")):
        opener = gzip.open if page.endswith(".gz") else open
        with opener(page, "rb") as f:
            texts[os.path.basename(page)] = f.read().decode("utf-8")
    return texts


def python_writes(text, name):
    """What Python writes of `text` in our codec `name`, a character it lacks as "?"."""
    return text.encode(PYTHON_CODECS[name], "replace")


def compare_korean_texts():
    texts = korean_texts()
    if not texts:
        print("no Korean texts on this machine: vim's tutor and the Korean manual pages")
        return
    # One input of all of them, each after a line that names it.
    whole = "".join("== %s\n%s\n" % (name, text) for name, text in texts.items())
    print("Korean texts: %d, %d characters" % (len(texts), len(whole)))
    for source, target in PAIRS:
        if source not in PYTHON_CODECS or target not in PYTHON_CODECS:
            continue
        data = python_writes(whole, source)
        read = data.decode("cp949" if source == "EUC-KR" else PYTHON_CODECS[source])
        options = ["--unmappable=translit"] if target == "EUC-KR" else []
        got = ours(data, source, target, *options)
        want = python_writes(read, target)
        agree = got == want
        where = ""
        if not agree:
            at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b),
                      min(len(got), len(want)))
            where = " (from byte %d: ours %s, Python's %s)" % (
                at, got[at:at + 12].hex(" "), want[at:at + 12].hex(" "))
        check("Korean texts, %s to %s, as Python writes them%s" % (source, target, where), agree)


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

    compare_korean_texts()

    if failures:
        print("%d comparisons differ" % len(failures))
        return 1
    print("all comparisons agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())

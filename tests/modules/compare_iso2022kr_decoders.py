#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Compare our ISO-2022-KR conversions with two independent ones, run as black boxes.

The independent converters are Python's iso2022_kr codec and the C library's iconv command.
For each text (the bundled sample, generated Korean text, and hand-made byte sequences that
writers differ on) every encoder's ISO-2022-KR is decoded by every decoder, ours included, and
the results are compared with the text; our encoder's bytes are compared with the others'.

Run from the repository root after building:

    python3 tests/modules/compare_iso2022kr_decoders.py [build]

The test iso2022kr_decoders_agree runs it on the build.

It prints a report and exits 1 if our decoder disagrees with the text where an independent
decoder agrees, or our encoder's output does not decode to the text.
"""

import os
import random
import subprocess
import sys

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
ICVCONV = os.path.join(BUILD, "bin", "icvconv")


def run(argv, data):
    result = subprocess.run(argv, input=data, capture_output=True)
    if result.returncode != 0:
        return None, result.stderr.decode(errors="replace").strip()
    return result.stdout, None


# --- encoders: text -> ISO-2022-KR bytes (None when the text cannot be encoded) ---

def encode_ours(text):
    out, _ = run([ICVCONV, "-f", "UCS-2LE", "-t", "ISO-2022-KR"], text.encode("utf-16-le"))
    return out


def encode_python(text):
    try:
        return text.encode("iso2022_kr")
    except UnicodeEncodeError:
        return None


def encode_libc(text):
    out, _ = run(["iconv", "-f", "UTF-8", "-t", "ISO-2022-KR"], text.encode("utf-8"))
    return out


# --- decoders: ISO-2022-KR bytes -> text, or an error message ---

def decode_ours(data):
    out, error = run([ICVCONV, "-f", "ISO-2022-KR", "-t", "UCS-2LE"], data)
    return (out.decode("utf-16-le"), None) if out is not None else (None, error)


def decode_python(data):
    try:
        return data.decode("iso2022_kr"), None
    except UnicodeDecodeError as error:
        return None, str(error)


def decode_libc(data):
    out, error = run(["iconv", "-f", "ISO-2022-KR", "-t", "UTF-8"], data)
    return (out.decode("utf-8"), None) if out is not None else (None, error)


ENCODERS = {"ours": encode_ours, "python": encode_python, "libc": encode_libc}
DECODERS = {"ours": decode_ours, "python": decode_python, "libc": decode_libc}


def ksx1001_repertoire():
    """The KS X 1001 characters, as Python's euc_kr codec knows them."""
    chars = []
    for row in range(0xA1, 0xFF):
        for cell in range(0xA1, 0xFF):
            try:
                c = bytes([row, cell]).decode("euc_kr")
            except UnicodeDecodeError:
                continue
            if len(c) == 1:
                chars.append(c)
    return chars


def generated_texts(count, seed=1557):
    rng = random.Random(seed)
    repertoire = ksx1001_repertoire()
    hangul = [c for c in repertoire if "\uac00" <= c <= "\ud7a3"]
    texts = []
    for _ in range(count):
        pieces = []
        for _ in range(rng.randint(50, 400)):
            kind = rng.random()
            if kind < 0.55:
                pieces.append(rng.choice(hangul))
            elif kind < 0.7:
                pieces.append(" ")
            elif kind < 0.8:
                pieces.append(chr(rng.randint(0x21, 0x7E)))
            elif kind < 0.85:
                pieces.append("\n")
            else:
                pieces.append(rng.choice(repertoire))
        texts.append("".join(pieces))
    return texts


# Byte sequences that writers differ on, with the text they stand for.
HAND_MADE = [
    ("designator just before shift-out", b"A\x1b$)C\x0e\x30\x21\x0fB", "A\uac00B"),
    ("designator at the start of the text", b"\x1b$)CA\x0e\x30\x21\x0fB", "A\uac00B"),
    ("designator on every line",
     b"\x1b$)C\x0e\x30\x21\x0f\n\x1b$)C\x0e\x30\x22\x0f\n", "\uac00\n\uac01\n"),
    ("shift-out without any designator", b"\x0e\x30\x21\x0f", "\uac00"),
    ("text ends shifted out", b"\x1b$)C\x0e\x30\x21", "\uac00"),
    ("line end while shifted out", b"\x1b$)C\x0e\x30\x21\n\x0f", "\uac00\n"),
    ("shift-in only at the very end", b"\x1b$)C\x0e\x30\x21\x30\x22\x0f", "\uac00\uac01"),
    ("another escape sequence (ESC ( B)", b"\x1b(BA", "A"),
    ("eight-bit byte", b"A\xb0\xa1", "A\uac00"),
]


def main():
    if not os.access(ICVCONV, os.X_OK):
        sys.exit(f"{ICVCONV} not found: build first")
    sample = open("samples/seoul.txt", encoding="utf-8").read()
    texts = [("the sample without the character KS X 1001 lacks", sample.replace("똠", "땀"))]
    texts += [(f"generated text {i}", t) for i, t in enumerate(generated_texts(30))]

    failures = 0
    encodings_equal = {"python": 0, "libc": 0}
    agreement = {(e, d): [0, 0] for e in ENCODERS for d in DECODERS}
    for name, text in texts:
        encoded = {e: fn(text) for e, fn in ENCODERS.items()}
        if encoded["ours"] is None:
            print(f"FAIL {name}: our encoder failed")
            failures += 1
            continue
        for other in ("python", "libc"):
            if encoded[other] == encoded["ours"]:
                encodings_equal[other] += 1
        for e, data in encoded.items():
            if data is None:
                continue
            for d, fn in DECODERS.items():
                decoded, _ = fn(data)
                agreement[(e, d)][0] += decoded == text
                agreement[(e, d)][1] += 1
                if d == "ours" and decoded != text:
                    print(f"FAIL {name}: our decoder on {e}'s encoding")
                    failures += 1

    print(f"{len(texts)} texts: the sample and generated Korean text with ASCII, symbols, line ends")
    for other, equal in encodings_equal.items():
        print(f"  our encoding byte for byte equal to {other}'s: {equal} of {len(texts)}")
    print("  decoded back to the text (encoder -> decoder):")
    for (e, d), (ok, total) in agreement.items():
        print(f"    {e:6} -> {d:6}: {ok} of {total}")

    print("\nhand-made sequences (result of each decoder; 'error' means it refused the input):")
    for name, data, meant in HAND_MADE:
        results = []
        for d, fn in DECODERS.items():
            decoded, _ = fn(data)
            verdict = "error" if decoded is None else ("as meant" if decoded == meant
                                                      else "other text " + ascii(decoded))
            results.append(f"{d}: {verdict}")
        print(f"  {name}: " + "; ".join(results))
    print(f"\n{failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Writes the hand-made seeds of the fuzzers' corpora (tests/fuzz/corpus/<fuzzer>/seed-*).

The rest of each corpus is what libFuzzer found and minimised (see README.md). Every fuzzer a
build made (the list it writes, <build>/fuzz/fuzzers.txt) gets its seeds: the fuzzers of a
pair, and the fuzzer of every pair for each pair, the texts of the fuzzer program they are, in
the source codec (its Python codec, from encodings/codecs.def), and the trouble of its samples
(tests/codec_samples.def). Run from the
top of the tree after configuring a build: python3 tests/fuzz/write_seeds.py build
With --check it writes nothing and fails when the committed seeds differ from what it would
write, or when a committed seed-* file is one it no longer writes.
"""
import hashlib
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import icv_registry  # noqa: E402

ARGUMENTS = sys.argv[1:]
CHECK = ARGUMENTS[1:] == ["--check"]
if len(ARGUMENTS) not in (1, 2) or (len(ARGUMENTS) == 2 and not CHECK):
    sys.exit("usage: write_seeds.py BUILD [--check]")
with open(os.path.join(ARGUMENTS[0], "fuzz", "fuzzers.txt")) as listed:
    FUZZERS = listed.read().split()
problems = []


def ucs2(text):
    return text.encode("utf-16-le", "surrogatepass")


def convert_seed(flags, schedule, text):
    return struct.pack("<HB", flags, len(schedule)) + bytes(schedule) + text


def string_control_seed(selector, attr, room, script, text):
    return struct.pack("<BIHB", selector, attr & 0xFFFFFFFF, room, len(script)) + bytes(script) + text


FLAGS = [0, 0x0100, 0x0002, 0x0200, 0x0800, 0x1000, 0x4000, 0x0400, 0x2000, 0x1200, 0x4900,
         0x2600]
SCHEDULES = [[], [0, 0], [1, 3], [0, 1, 2, 9], [7, 200, 3, 1], [200, 47, 1, 30]]

UCS2_TEXTS = [
    ucs2("A"), ucs2("hello\r\n"), ucs2("\uac00\ub098\ub2e4"), ucs2("abc \ud55c\uae00 def\n\u4e00"),
    ucs2("\ufeffA\ufeff\uac00"), b"\x00\xd8A\x00", b"\xfe\xffA\x00", ucs2("caf\u00e9 \u0e01"),
    ucs2("A") + b"B", ucs2("IL--41 NI--e9 IL-"), ucs2("\u3400\uf759\uf700"), ucs2("\x00A\x00"),
    ucs2("\u00a1\u3131 \ub620\u00e9\uac00"), ucs2("\x0e\x0f\x1b"),
]
ISO_TEXTS = [
    b"A", b"hello\n", b"\x1b$)C\x0e\x30\x21\x0fA", b"\x1b$)C\x0e\x30\x21\x0f\n\x1b$)C\x0e\x30\x22\x0f",
    b"\x0e\x49\x7a\x49\x21\x7e\x7e\x0f", b"\x0e\x30\x21\n\x0fA", b"\x0e\x30", b"A\x1b$)",
    b"\x1b(BA", b"A\xc1B", b"\x0e\x2f\x21\x0f", b"IL--41NI--e9", b"\x00A", b"\x0e\x0e\x0f\x0f",
]


def write(fuzzer, seeds):
    directory = os.path.join(HERE, "corpus", fuzzer)
    names = set()
    for seed in seeds:
        name = "seed-" + hashlib.sha1(seed).hexdigest()[:16]
        names.add(name)
        path = os.path.join(directory, name)
        if CHECK:
            if not os.path.isfile(path):
                problems.append("missing: %s" % path)
            else:
                with open(path, "rb") as f:
                    if f.read() != seed:
                        problems.append("differs: %s" % path)
            continue
        os.makedirs(directory, exist_ok=True)
        with open(path, "wb") as f:
            f.write(seed)
    committed = os.listdir(directory) if os.path.isdir(directory) else []
    for name in sorted(committed):
        if name.startswith("seed-") and name not in names:
            problems.append("no longer written: %s" % os.path.join(directory, name))


def convert_seeds(texts):
    seeds = []
    for i, text in enumerate(texts):
        for j, flags in enumerate(FLAGS):
            if (i + j) % 3 == 0:
                seeds.append(convert_seed(flags, SCHEDULES[(i + j) % len(SCHEDULES)], text))
    return seeds


# Interludes between the calls. Call k takes its step and room from schedule bytes 2k and
# 2k + 1 and, before it, its interlude from byte k of the reversed schedule: b % 16 < 2 a flush
# with (b >> 4) % 3 bytes of room, 0x02 the flags without the restoration bits, other values
# nothing.
INTERLUDE_UCS2_SEEDS = [
    # "IL-" held, the bits cleared, then text.
    convert_seed(0x0400, [5, 64, 64, 0x47, 0x02, 0x07], ucs2("IL-xyz\uac00IL--41IL")),
    # Korean, a flush without room, more Korean.
    convert_seed(0x0000, [3, 64, 64, 0x47, 0x00, 0x07], ucs2("\uac00A\uac01\uac04\uac07")),
    convert_seed(0x2600, [5, 64, 64, 0x47, 0x00, 0x07], ucs2("NI-\uac00NI--e9\u00e9IL")),
]
INTERLUDE_ISO_SEEDS = [
    # "IL" held, the bits cleared, a run of Korean, a flush without room, more Korean.
    convert_seed(0x0400, [1, 64, 6, 64, 2, 0x30, 0x02, 0x07],
                 b"IL\x0e\x30\x21\x30\x22\x30\x24\x30\x25"),
    # Codes held after Korean text, a flush that does not fit, the rest of the group.
    convert_seed(0x0400, [5, 64, 64, 0x47], b"\x0e\x30\x21\x0fIL--41\x0e\x30\x21"),
    convert_seed(0x0200, [1, 64, 64, 0x47], b"A\x0e\x80\x1b$)C\x80"),
    convert_seed(0x0000, [10, 64, 64, 0x47],
                 b"\x1b$)C\x0e\x30\x21\x1b$)C<script>\x0f\n\x1b$)C"),
]

# The texts of the other source codecs, each in the codec, and trouble of each one's own.
PAIR_TEXTS = ["A", "hello\r\n", "\uac00\ub098\ub2e4", "abc \ud55c\uae00 def\n\u4e00",
              "caf\u00e9 \u0e01", "IL--41 NI--e9 IL-", "\u00a1\u3131 \ub620\u00e9\uac00",
              "\ufeffA\ufeff\uac00", "\x00A\x00"]

# Texts long enough for the blocks a fast path reads at a time (the UTF-8 pair's, 64 and 512
# bytes): sequences the blocks cut, and something the run does not take inside a block. Each
# is made of text, in the codec, and bytes as they are.
LONG_TEXTS = [
    ["\uac00" + "a" * 61 + "\ub2e4\uc774 " * 80],
    ["\uac00" + "\ub2e4\uc774\uc5d0 abc " * 40 + "\U0001F600" + "\ub2e4" * 30],
    ["\uac00 " * 200, b"\xea\xb0"],
    ["\uac00\u00b7" * 150 + "\uac02" + "abc " * 20],
    ["\uac00" + "b" * 509 + "\ub098" * 30, b"\x00", "\ub098\ufeff " * 20],
    ["\uac00" + "\uae00 " * 100, b"\xe0\x9f\xbf", "\uae00" * 40],
]


def in_codec(parts, codec):
    return b"".join(part if isinstance(part, bytes) else part.encode(codec, "replace")
                    for part in parts)


CODECS = {c.prefix: c for c in icv_registry.codecs()}
SAMPLES = icv_registry.samples()


def pair_of(fuzzer):
    """The (source, target) codecs of a pair's fuzzer <from>_to_<to>_fuzzer, or None."""
    if not fuzzer.endswith("_fuzzer") or "_to_" not in fuzzer:
        return None
    source, target = fuzzer[:-len("_fuzzer")].split("_to_", 1)
    if source not in CODECS or target not in CODECS:
        return None
    return CODECS[source], CODECS[target]


def python_codec(codec):
    """The Python codec that writes a codec's text: its own, or for UCS-2, which Python lacks,
    UTF-16, which writes the same bytes for text of the Basic Multilingual Plane."""
    return codec.python_name or ("utf_16" if codec.canonical == "UCS-2" else None)


def source_texts(source):
    """Texts in a source codec: the pairs' texts as the codec writes them, and its samples'
    trouble; ISO-2022-KR's own texts for ISO-2022-KR."""
    if source.canonical == "ISO2022-KR":
        return ISO_TEXTS
    texts = [text.encode(python_codec(source), "replace") for text in PAIR_TEXTS]
    return texts + SAMPLES[source.canonical].seeds


def source_seeds(source, target):
    """Seeds to ISO-2022-KR: convert_fuzzer.cpp's texts for a codec it models, else the
    texts in the codec, its samples' trouble, and the long texts where the pair's fast path
    reads blocks."""
    if source.fuzz_model == "ucs2le":
        return convert_seeds(UCS2_TEXTS) + INTERLUDE_UCS2_SEEDS
    texts = source_texts(source)
    fast_path = os.path.join(HERE, "..", "..", "modules",
                             "%s_%s_runs.h" % (source.prefix, target.prefix))
    if os.path.exists(fast_path):
        texts += [in_codec(parts, python_codec(source)) for parts in LONG_TEXTS]
    return convert_seeds(texts)


def pair_fuzzer_seeds():
    """pair_fuzzer.cpp's seeds: the pair (the codecs' indexes in the registry) and the kernel
    before convert_fuzzer.cpp's bytes. To ISO-2022-KR and from it, what the fuzzers of those
    pairs had; between any two codecs, three texts of the source, each under other flags."""
    codecs = icv_registry.codecs()
    index = {c.canonical: i for i, c in enumerate(codecs)}
    iso = icv_registry.codec("ISO2022-KR")
    seeds = []
    for source in codecs:
        for target in codecs:
            pair = bytes([index[source.canonical], index[target.canonical], 0])
            if target == iso and source != iso:
                seeds += [pair + seed for seed in convert_seeds(source_texts(source))]
            elif source == iso and target != iso:
                seeds += [pair + seed
                          for seed in convert_seeds(ISO_TEXTS) + INTERLUDE_ISO_SEEDS]
            else:
                texts = source_texts(source)
                turn = index[source.canonical] * len(codecs) + index[target.canonical]
                for k in range(3):
                    at = (turn + 5 * k) % len(texts)
                    seeds.append(pair + convert_seed(FLAGS[(turn + k) % len(FLAGS)],
                                                     SCHEDULES[(turn + k) % len(SCHEDULES)],
                                                     texts[at]))
    return seeds


for fuzzer in FUZZERS:
    pair = pair_of(fuzzer)
    if pair is None:
        continue
    source, target = pair
    if target.canonical == "ISO2022-KR":
        write(fuzzer, source_seeds(source, target))
    elif source.canonical == "ISO2022-KR":
        # The way back reads the same ISO-2022-KR whatever the target.
        write(fuzzer, convert_seeds(ISO_TEXTS) + INTERLUDE_ISO_SEEDS)
if "pair_fuzzer" in FUZZERS:
    write("pair_fuzzer", pair_fuzzer_seeds())

script = [1, 0, 0, 0, 0, 4, 0, 9, 0, 0, 0xF1, 8, 5, 2, 0, 0, 0, 0, 0xFF, 3, 3, 0, 0, 0, 0, 6, 1,
          0, 0, 0, 7, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0xE3, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0]
write("string_control_fuzzer", [
    string_control_seed(0, 0, 64, script, ucs2("A\uac00\u00e9")),
    string_control_seed(1, 0, 3, script, b"\x1b$)C\x0e\x30\x21\x0fA"),
    string_control_seed(0, 1, 100, [], ucs2("A\x00B")),
    string_control_seed(0, 2, 100, [], b"\x00\xd8A\x00B"),
    string_control_seed(1, 2, 100, [], b"A\x0e\x30"),
    string_control_seed(0, 3, 0, [0xF2, 1, 2], ucs2("\uac00") + b"\x00"),
    string_control_seed(4, 0x2600, 5, [], ucs2("IL--41NI--E9")),
    string_control_seed(2, 0x4000, 0, script, ucs2("\ub620")),
])

write("codeset_name_fuzzer", [
    b"ISO-2022-KR\0UCS-2LE\0A\0\xac",
    b"UCS-2LE\0ISO-2022-KR\0\x1b$)C\x0e\x30\x21\x0f",
    b"csiso2022kr//ignore\0ucs-2le\0\xe9\x00",
    b"ISO2022-KR//TRANSLIT//IGNORE\0UCS-2LE\0",
    b"ISO-2022-KR//\0UCS-2LE\0",
    b"TEST-TO\0TEST-FROM\0A\0",
    b"GARBAGE\0JUNK\0",
    b"POINTS\0NO-ENTRY\0",
    b"UCS-2LE.so\0A-DIRECTORY\0",
    b"../../lib/x\0UCS-2LE\0",
    b"ISO2022-KR%UCS-2LE\0UCS-2LE\0",
    b"A" * 64 + b"\0UCS-2LE\0",
    b"A" * 65 + b"\0UCS-2LE\0",
    b"ISO-2022-KR//IGNORE/\0UCS-2LE\0",
])

for problem in problems:
    print("write_seeds: " + problem, file=sys.stderr)
sys.exit(1 if problems else 0)

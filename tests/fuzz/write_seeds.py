#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzzers' corpora (tests/fuzz/corpus/<fuzzer>/seed-*).

The rest of each corpus is what libFuzzer found and minimised (see README.md). Run from the
top of the tree: python3 tests/fuzz/write_seeds.py
With --check it writes nothing and fails when the committed seeds differ from what it would
write, or when a committed seed-* file is one it no longer writes.
"""
import hashlib
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = sys.argv[1:] == ["--check"]
if sys.argv[1:] and not CHECK:
    sys.exit("usage: write_seeds.py [--check]")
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

write("ucs2le_to_iso2022kr_fuzzer", convert_seeds(UCS2_TEXTS) + INTERLUDE_UCS2_SEEDS)
write("iso2022kr_to_ucs2le_fuzzer", convert_seeds(ISO_TEXTS) + INTERLUDE_ISO_SEEDS)

# The other source codecs: the same texts in each encoding, and trouble of each one's own.
PAIR_TEXTS = ["A", "hello\r\n", "\uac00\ub098\ub2e4", "abc \ud55c\uae00 def\n\u4e00",
              "caf\u00e9 \u0e01", "IL--41 NI--e9 IL-", "\u00a1\u3131 \ub620\u00e9\uac00",
              "\ufeffA\ufeff\uac00", "\x00A\x00"]


def encoded_texts(codec, extra):
    texts = []
    for text in PAIR_TEXTS:
        texts.append(text.encode(codec, "replace"))
    return texts + extra


# UTF-8 long enough for the blocks the UTF-8 pair reads at a time (64 and 512 bytes): sequences
# the blocks cut, and something the run does not take inside a block.
LONG_UTF8 = [
    ("\uac00" + "a" * 61 + "\ub2e4\uc774 " * 80).encode(),
    ("\uac00" + "\ub2e4\uc774\uc5d0 abc " * 40 + "\U0001F600" + "\ub2e4" * 30).encode(),
    ("\uac00 " * 200).encode() + b"\xea\xb0",
    ("\uac00\u00b7" * 150 + "\uac02" + "abc " * 20).encode(),
    ("\uac00" + "b" * 509 + "\ub098" * 30).encode() + b"\x00" + ("\ub098\ufeff " * 20).encode(),
    ("\uac00" + "\uae00 " * 100).encode() + b"\xe0\x9f\xbf" + ("\uae00" * 40).encode(),
]

PAIR_SEEDS = {
    "utf8": encoded_texts("utf-8", [b"\xc0\xaf", b"\xed\xa0\x80", b"\xe3\x81A", b"\xf0\x9f\x98\x80",
                                    b"\xea\xb0", b"\x80\xbf", b"\xf4\x90\x80\x80"] + LONG_UTF8),
    "utf16": encoded_texts("utf-16", [b"\xfe\xff\x00A", b"\x00\xd8A\x00", b"=\xd8\x00\xde", b"A"]),
    "utf16le": encoded_texts("utf-16-le", [b"\x00\xdc", b"=\xd8\x00\xde", b"=\xd8", b"A"]),
    "utf16be": encoded_texts("utf-16-be", [b"\xdc\x00", b"\xd8=\xde\x00", b"\xd8=", b"A"]),
    "ucs2be": encoded_texts("utf-16-be", [b"\xdc\x00", b"\xfe\xff\x00A", b"\xff\xfe", b"A"]),
    "euckr": encoded_texts("euc-kr", [b"\xa2\xe8", b"\xb0\n", b"\x80", b"\xc9\xa1", b"\xb0"]),
    "cp949": encoded_texts("cp949", [b"\x81A\xb0\xa1", b"\xc6S", b"\xa2\xe8", b"\xff", b"\x81"]),
}
for prefix, texts in PAIR_SEEDS.items():
    write(prefix + "_to_iso2022kr_fuzzer", convert_seeds(texts))
    # The way back reads the same ISO-2022-KR as the UCS-2LE module does.
    write("iso2022kr_to_" + prefix + "_fuzzer", convert_seeds(ISO_TEXTS) + INTERLUDE_ISO_SEEDS)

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

#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Compare our JOHAB codec with Python's johab codec and the C library's iconv JOHAB.

All three are black boxes: ours is build/tests/johab_steps, which reads and writes many small
inputs with the codec; Python's is the codec johab; the C library's is iconv(3), called
through ctypes, converting to and from UTF-32BE.

- Reading: every single byte and every byte pair with a first byte 0x80..0xFF. Ours and
  Python's are compared read by read ("2:U+AC00", "1:EILSEQ 1:U+0041": how many bytes each
  read takes and what it gives, illegal input stepped over). The C library's iconv does not
  say how many bytes an illegal sequence is, so with it two views are compared: where a strict
  conversion stops and why, and what remains when illegal input is left out (//IGNORE).
- Writing: every BMP code point but the surrogates, and a few above.

Every difference is sorted into a named class with the reason for it; a difference no class
explains is a failure. Run from the repository root after building:

    python3 tools/compare_johab.py [build] [--without-libc]

It prints a report and exits 1 if there are unexplained differences. --without-libc leaves
the C library out (its JOHAB is whatever the machine has installed).
"""

import argparse
import codecs
import ctypes
import os
import subprocess
import sys

USER_DEFINED_LEAD = 0xD8
LATER_ADDITION = (0xD9E8, 0x327E)  # KS X 1001 0xA2E8, not in its 1998 repertoire
BACKSLASH, WON_SIGN = 0x5C, 0x20A9
HANGUL_LEADS = (0x84, 0xD3)
FILLS = (1, 2, 1)  # the fill value of the initial, medial and final field of a Hangul code


# --- the three converters -----------------------------------------------------------------

def ours(build, mode, lines):
    program = os.path.join(build, "tests", "johab_steps")
    if not os.access(program, os.X_OK):
        sys.exit(f"{program} not found: build first")
    result = subprocess.run([program, mode], input="\n".join(lines) + "\n", text=True,
                            capture_output=True, check=True)
    return result.stdout.splitlines()


def python_steps(data):
    """Python's reads of `data`, in our notation."""
    try:
        text = data.decode("johab")
    except UnicodeDecodeError as e:
        before = python_steps(data[:e.start]) if e.start else []
        if "incomplete" in e.reason:
            return before + ["0:EINVAL"]
        return before + ["%d:EILSEQ" % (e.end - e.start)] + python_steps(data[e.end:])
    decoder = codecs.getincrementaldecoder("johab")()
    steps, taken = [], 0
    for byte in data:
        taken += 1
        for ch in decoder.decode(bytes((byte,))):
            steps.append("%d:U+%04X" % (taken, ord(ch)))
            taken = 0
    return steps


def python_writes(cp):
    try:
        return chr(cp).encode("johab").hex(" ").upper()
    except UnicodeEncodeError:
        return "-"


class LibcIconv:
    """The C library's iconv(3) between JOHAB and UTF-32BE, through ctypes."""

    def __init__(self):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4
        self.libc.iconv_close.argtypes = [ctypes.c_void_p]
        self.cds = {}

    def available(self):
        return self._cd("UTF-32BE", "JOHAB") is not None

    def _cd(self, to, frm):
        if (to, frm) not in self.cds:
            cd = self.libc.iconv_open(to.encode(), frm.encode())
            self.cds[(to, frm)] = None if cd in (None, ctypes.c_void_p(-1).value) else cd
        return self.cds[(to, frm)]

    def convert(self, to, frm, data):
        """(output, consumed, errno): errno 0 when the whole input converted."""
        cd = self._cd(to, frm)
        self.libc.iconv(cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(64 + 8 * len(data))
        inptr = ctypes.c_char_p(ctypes.addressof(inbuf))
        outptr = ctypes.c_char_p(ctypes.addressof(outbuf))
        inleft = ctypes.c_size_t(len(data))
        outleft = ctypes.c_size_t(len(outbuf))
        ctypes.set_errno(0)
        result = self.libc.iconv(cd, ctypes.byref(inptr), ctypes.byref(inleft),
                                 ctypes.byref(outptr), ctypes.byref(outleft))
        error = ctypes.get_errno() if result == ctypes.c_size_t(-1).value else 0
        return outbuf.raw[:len(outbuf) - outleft.value], len(data) - inleft.value, error

    def reading(self, data):
        """(where a strict conversion stops and why, what //IGNORE leaves)."""
        out, consumed, error = self.convert("UTF-32BE", "JOHAB", data)
        strict = code_points(out) + (["%s at %d" % (errno_name(error), consumed)] if error
                                     else [])
        ignored, _, _ = self.convert("UTF-32BE//IGNORE", "JOHAB", data)
        return " ".join(strict), " ".join(code_points(ignored))

    def writes(self, cp):
        out, _, error = self.convert("JOHAB", "UTF-32BE", cp.to_bytes(4, "big"))
        return "-" if error else out.hex(" ").upper()


def code_points(utf32be):
    return ["U+%04X" % int.from_bytes(utf32be[i:i + 4], "big")
            for i in range(0, len(utf32be), 4)]


def errno_name(error):
    return {84: "EILSEQ", 22: "EINVAL"}.get(error, "errno %d" % error)


def libc_views_of(steps):
    """Our reads seen as the C library's two views."""
    strict, ignored, taken = [], [], 0
    failed = False
    for step in steps.split():
        length, what = step.split(":")
        if what.startswith("U+"):
            ignored.append(what)
            if not failed:
                strict.append(what)
        elif not failed:
            strict.append("%s at %d" % (what, taken))
            failed = True
        taken += int(length)
    return " ".join(strict), " ".join(ignored)


# --- the inputs ------------------------------------------------------------------------------

def reading_items():
    return [bytes((b,)) for b in range(0x100)] + [
        bytes((lead, trail)) for lead in range(0x80, 0x100) for trail in range(0x100)]


def code_points_to_write():
    return [cp for cp in range(0x10000) if not 0xD800 <= cp <= 0xDFFF] + [0x10000, 0x10FFFF]


# --- the classes of differences --------------------------------------------------------------

def fields(code):
    return (code >> 10) & 0x1F, (code >> 5) & 0x1F, code & 0x1F


def explain_python_reading(item, ours, python):
    code = int.from_bytes(item, "big")
    if ours.endswith("1:EILSEQ") and python == ours[:-len("1:EILSEQ")] + "0:EINVAL":
        return "no lead at the end"
    if len(item) == 2 and item[0] == USER_DEFINED_LEAD and "U+" in ours:
        return "user-defined rows"
    if len(item) == 2 and "U+" in python.split()[0]:
        initial, medial, final = fields(code)
        if (initial, medial) == FILLS[:2]:
            return "three fills" if final == FILLS[2] else "jamo in the final field"
    if ours.startswith("2:EILSEQ") and python.startswith("1:EILSEQ"):
        return "error grouping"
    return "unexplained"


# The C library's views: "<strict> / <what //IGNORE leaves>".
def explain_libc_reading(item, ours, libc):
    if ours == libc.replace("U+%04X" % WON_SIGN, "U+%04X" % BACKSLASH):
        return "won sign"
    if item[0] == USER_DEFINED_LEAD:
        return "user-defined rows"
    if int.from_bytes(item, "big") == LATER_ADDITION[0]:
        return "later addition"
    if ours.split(" / ")[0] == libc.split(" / ")[0] and "EILSEQ" in ours:
        return "error grouping"
    return "unexplained"


def explain_writing(cp):
    if 0x3400 <= cp <= 0x3D2D:
        return "unicode 1.1 aliases"
    if 0xF700 <= cp <= 0xF7BB:
        return "user-defined rows"
    if cp in (BACKSLASH, WON_SIGN):
        return "won sign"
    if cp == LATER_ADDITION[1]:
        return "later addition"
    return "unexplained"


REASONS = {
    "won sign": "0x5C is the backslash for us and Python, as in our EUC-KR and CP949; the C "
                "library reads it as U+20A9 WON SIGN and has no code for the backslash",
    "user-defined rows": "lead 0xD8 holds the user-defined rows 0xC9 and 0xFE of KS X 1001 for "
                         "us (U+F700..U+F7BB, its cells 0xD89C..0xD8A0 the five extra "
                         "syllables), as our EUC-KR's rows; the others leave it unmapped",
    "later addition": "0xD9E8 (KS X 1001 0xA2E8, U+327E) came after KS X 1001:1998, which our "
                      "Korean codecs implement; the C library's table has it, Python's not",
    "three fills": "0x8441, three fill values, is no character for us and the C library (the "
                   "filler is 0xDAD4); Python reads it as U+3000",
    "jamo in the final field": "a consonant that can begin a syllable has one code for us and "
                               "the C library, in the initial field; Python also reads it in "
                               "the final field (0x8442 as U+3131)",
    "error grouping": "a lead byte and the byte after it that make no character are one illegal "
                      "sequence for us, unless the second is ASCII, which is read again (as in "
                      "our EUC-KR and CP949); Python takes the lead alone and reads the second "
                      "byte again; the C library, by what //IGNORE leaves, takes both bytes "
                      "when the second is in the lead's trail ranges, ASCII or not",
    "no lead at the end": "a byte that is no lead (0x80..0x83, 0xD4..0xD7, 0xDF, 0xFA..0xFF) is "
                          "illegal for us wherever it stands; at the end of the input Python "
                          "calls any byte 0x80..0xFF incomplete",
    "unicode 1.1 aliases": "we write the Hangul of Unicode 1.1 (U+3400..U+3D2D) as the modern "
                           "syllables, as our other Korean codecs do; the others cannot",
}


# --- the comparisons ---------------------------------------------------------------------------

def compare(name, items, our_views, their_views, explain, differences):
    agree = 0
    for item, mine, theirs in zip(items, our_views, their_views):
        if mine == theirs:
            agree += 1
            continue
        shown = item.hex(" ").upper() if isinstance(item, bytes) else "U+%04X" % item
        differences.append((explain(item, mine, theirs), name, shown, mine, theirs))
    print(f"  {name}: {agree} of {len(items)} agree")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--without-libc", action="store_true")
    args = parser.parse_args()

    items = reading_items()
    our_reads = ours(args.build, "read", [item.hex(" ") for item in items])
    cps = code_points_to_write()
    our_writes = ours(args.build, "write", ["%X" % cp for cp in cps])
    differences = []

    print("reading and writing (ours against each):")
    compare("Python reading", items, our_reads, [" ".join(python_steps(i)) for i in items],
            explain_python_reading, differences)
    compare("Python writing", cps, our_writes, [python_writes(cp) for cp in cps],
            lambda cp, *_: explain_writing(cp), differences)
    libc = None if args.without_libc else LibcIconv()
    if libc is not None and not libc.available():
        print("  the C library has no JOHAB converter: left out")
        libc = None
    if libc is not None:
        compare("C library reading", items, [" / ".join(libc_views_of(s)) for s in our_reads],
                [" / ".join(libc.reading(i)) for i in items], explain_libc_reading, differences)
        compare("C library writing", cps, our_writes, [libc.writes(cp) for cp in cps],
                lambda cp, *_: explain_writing(cp), differences)

    print("differences by class (count, first examples as input: ours | theirs):")
    by_class = {}
    for cls, name, shown, mine, theirs in differences:
        by_class.setdefault((cls, name), []).append((shown, mine, theirs))
    unexplained = 0
    for (cls, name), examples in sorted(by_class.items()):
        print(f"  {cls} - {name}: {len(examples)}")
        for shown, mine, theirs in examples[:3]:
            print(f"      {shown}: {mine} | {theirs}")
        unexplained += len(examples) if cls == "unexplained" else 0
    print("why:")
    for cls in sorted({cls for cls, *_ in differences} - {"unexplained"}):
        print(f"  {cls}: {REASONS[cls]}")
    print(f"\n{unexplained} unexplained differences")
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())

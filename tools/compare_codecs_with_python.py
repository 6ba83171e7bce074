#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Compare our codecs with Python's codecs, as black boxes.

Our side is build/tests/codec_convert, which pairs two of our codecs in a built module's
engine; UTF-16LE is the pivot. Python's side is each codec's Python codec, as the registry
(encodings/codecs.def) names it. The codecs compared are those of a character rule the
comparisons below know how to cut into items: UTF-8, UTF-16 of one byte order, the
double-byte codecs and ASCII (the codecs of one-byte units, each one a character); the marked
UTF-16 only in the whole streams.

- Reading: many short byte sequences (every two-byte code of the double-byte codecs, every
  one- and two-byte sequence of UTF-8 and a spread of longer ones, surrogate cases of UTF-16)
  are decoded by both, one per line. Illegal input is shown twice: as hexadecimal text
  ("IL--C0IL--AF", which bytes were illegal) and as one replacement per illegal sequence (how
  they were grouped).
- Writing: every BMP code point and some beyond it, one per line; a character the encoding
  lacks is shown as hexadecimal text of its UTF-16LE bytes.
- Whole streams: marks at the start, text cut off at the end, what UTF-16 writes first.

Every difference is sorted into a named class with the reason for it; a difference no class
explains is a failure. Run from the repository root after building:

    python3 tools/compare_codecs_with_python.py [build]

It prints a report and exits 1 if there are unexplained differences.
"""

import codecs
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import icv_registry  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
CONVERT = os.path.join(BUILD, "tests", "codec_convert")

ILLEGAL_HEX = 0x0200
REPLACE_INVALID = 0x0002
NON_ID_HEX = 0x1000

# The codecs compared item by item, by the rule of their characters, with their Python codecs.
COMPARED_RULES = ("utf8", "utf16_le", "utf16_be", "double_byte")
REGISTRY = {c.canonical: c for c in icv_registry.codecs()}


def compared(c):
    one_byte_units = c.characters == "fixed" and c.code_unit == 1
    return (c.characters in COMPARED_RULES or one_byte_units) and c.python_name


COMPARED = [c for c in icv_registry.codecs() if compared(c)]
PYTHON_CODEC = {c.canonical: c.python_name for c in COMPARED}
UNIT = {c.canonical: c.python_name for c in COMPARED  # codecs of 16-bit units
        if c.characters in ("utf16_le", "utf16_be")}


def illegal_hex(error):
    bad = error.object[error.start:error.end]
    return "".join("IL--%02X" % b for b in bad), error.end


def non_id_hex(error):
    bad = error.object[error.start:error.end].encode("utf-16-le")
    return "".join("NI--%02X" % b for b in bad), error.end


def replace_with_question_mark(error):
    return "?", error.end


codecs.register_error("compare_illegal_hex", illegal_hex)
codecs.register_error("compare_non_id_hex", non_id_hex)
codecs.register_error("compare_question_mark", replace_with_question_mark)


def ours(src, dst, data, flags=0):
    """Our conversion: (output bytes, None) or (output so far, error message)."""
    result = subprocess.run([CONVERT, src, dst, str(flags)], input=data, capture_output=True)
    if result.returncode != 0:
        return result.stdout, result.stderr.decode().strip()
    return result.stdout, None


def newline(codec):
    return "\n".encode(UNIT.get(codec, "ascii"))


def split_output(codec, data):
    """Output bytes of `codec` split at its line ends, 16-bit units kept whole."""
    if codec not in UNIT:
        return data.split(b"\n")
    units = [data[i:i + 2] for i in range(0, len(data), 2)]
    lines, line = [], b""
    for u in units:
        if u == newline(codec):
            lines.append(line)
            line = b""
        else:
            line += u
    lines.append(line)
    return lines


# --- the inputs ----------------------------------------------------------------------------

def single_byte_items():
    return [bytes((b,)) for b in range(0x01, 0x100) if b != 0x0A]


def double_byte_items():
    return [bytes((lead, trail)) for lead in range(0x80, 0x100) for trail in range(0x41, 0x100)]


def utf8_items():
    items = [bytes((a,)) for a in range(0x80, 0x100)]
    items += [bytes((a, b)) for a in range(0xC0, 0x100) for b in range(0x00, 0x100) if b != 0x0A]
    edges = (0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0)
    items += [bytes((a, b, c)) for a in range(0xE0, 0xF0) for b in edges for c in edges]
    items += [bytes((a, b, c, d)) for a in range(0xF0, 0xF8) for b in edges for c in edges
              for d in edges]
    items += [b"\xed\xa0\x80\xed\xb0\x80", b"\xef\xbb\xbf", b"\xef\xbf\xbe", b"\xf4\x8f\xbf\xbf"]
    return items


def utf16_items(codec):
    order = "big" if REGISTRY[codec].characters == "utf16_be" else "little"
    units = (0x0041, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFEFF, 0xFFFE, 0xFFFF)
    items = []
    for a in units:
        items.append(a.to_bytes(2, order))
        for b in units:
            items.append(a.to_bytes(2, order) + b.to_bytes(2, order))
    return items


# The code points of the user-defined rows, and the filler that begins the eight-byte form of a
# syllable, as the Korean double-byte codecs read them.
def is_user_defined(cp):
    return 0xF700 <= cp <= 0xF7BB


HANGUL_FILLER = "\u3164"


def user_defined_leads(codec, known={}):
    """The lead bytes our codec writes the user-defined rows with."""
    if codec not in known:
        text = chr(0xF700) + chr(0xF7BB)
        out, _ = ours("UTF-16LE", codec, text.encode("utf-16-le"))
        known[codec] = {out[0], out[2]} if len(out) == 4 else set()
    return known[codec]


def code_points():
    cps = [cp for cp in range(0x20, 0x10000) if not 0xD800 <= cp <= 0xDFFF and cp != 0x0A]
    return cps + [0x10000, 0x1F600, 0x10FFFF]


# --- the comparisons ---------------------------------------------------------------------

def compare_reading(codec, items, differences):
    """Each item decoded by both, on its own line after "A" (so that no item starts the stream)."""
    sep = newline(codec)
    first = "A".encode(PYTHON_CODEC[codec])
    data = first + sep + sep.join(items) + sep
    views = []
    for flags, handler in ((ILLEGAL_HEX, "compare_illegal_hex"),
                           (REPLACE_INVALID, "compare_question_mark")):
        out, error = ours(codec, "UTF-16LE", data, flags)
        if error:
            differences.append(("unexplained", codec, "whole input", error, ""))
            return 0
        our_lines = out.decode("utf-16-le").split("\n")[1:-1]
        python_lines = [item.decode(PYTHON_CODEC[codec], handler) for item in items]
        views.append((our_lines, python_lines))
    agree = 0
    for i, item in enumerate(items):
        ours_hex, python_hex = views[0][0][i], views[0][1][i]
        ours_q, python_q = views[1][0][i], views[1][1][i]
        if ours_hex == python_hex and ours_q == python_q:
            agree += 1
            continue
        reason = explain_reading(codec, item, ours_hex, python_hex, ours_q, python_q)
        differences.append((reason, codec + " reading", item.hex(" "),
                            ours_hex + " | " + ours_q, python_hex + " | " + python_q))
    return agree


def explain_reading(codec, item, ours_hex, python_hex, ours_q, python_q):
    if REGISTRY[codec].characters == "double_byte":
        if item[0] in user_defined_leads(codec) and "IL--" not in ours_hex:
            return "user-defined rows"
        if "IL--" in ours_hex and "IL--" not in python_hex and all(
                0x3000 <= ord(c) <= 0x318F for c in python_hex if ord(c) >= 0x80):
            return "codes beyond the mapping"
        if ours_hex == python_hex and ours_q.count("?") < python_q.count("?"):
            return "double-byte error grouping"
        if ours_hex == HANGUL_FILLER and HANGUL_FILLER not in python_hex:
            return "hangul filler"
    return "unexplained"


def compare_writing(codec, differences):
    cps = code_points()
    text = "\n".join(chr(cp) for cp in cps)
    out, error = ours("UTF-16LE", codec, text.encode("utf-16-le"), NON_ID_HEX)
    if error:
        differences.append(("unexplained", codec, "writing", error, ""))
        return 0
    our_lines = split_output(codec, out)
    agree = 0
    for cp, line in zip(cps, our_lines):
        python = chr(cp).encode(PYTHON_CODEC[codec], "compare_non_id_hex")
        if python == line:
            agree += 1
            continue
        differences.append((explain_writing(codec, cp, line, python), codec + " writing",
                            "U+%04X" % cp, line.hex(" "), python.hex(" ")))
    if len(our_lines) != len(cps):
        differences.append(("unexplained", codec, "writing", "%d lines" % len(our_lines), ""))
    return agree


def explain_writing(codec, cp, line, python):
    if REGISTRY[codec].characters == "double_byte":
        if 0x3400 <= cp <= 0x3D2D:
            return "unicode 1.1 aliases"
        if is_user_defined(cp):
            return "user-defined rows"
        if 0xAC00 <= cp <= 0xD7A3 and python.startswith(HANGUL_FILLER.encode(PYTHON_CODEC[codec])):
            return "eight-byte syllables" if line.startswith(b"NI--") else "extra syllables"
    return "unexplained"


# Whole streams: (name, our conversion, Python's result, class of the difference if any).
def whole_streams():
    def python_decode(codec, data):
        try:
            return data.decode(codec)
        except UnicodeDecodeError as e:
            return "error at byte %d: %s" % (e.start, e.reason)

    def our_decode(codec, data):
        out, error = ours(codec, "UTF-16LE", data)
        text = out.decode("utf-16-le")
        return text if not error else text + " then " + error

    cases = [
        ("UTF-8 mark at the start", "UTF-8", "utf_8", b"\xef\xbb\xbfA", "mark dropped"),
        ("  and as utf_8_sig reads it", "UTF-8", "utf_8_sig", b"\xef\xbb\xbfA", None),
        ("UTF-16 with FE FF", "UTF-16", "utf_16", b"\xfe\xff\x00A", None),
        ("UTF-16 with FF FE", "UTF-16", "utf_16", b"\xff\xfeA\x00", None),
        ("UTF-16 without a mark", "UTF-16", "utf_16", b"\x00A", "unmarked UTF-16"),
        ("UTF-16LE with its mark", "UTF-16LE", "utf_16_le", b"\xff\xfeA\x00", "mark dropped"),
        ("UTF-16BE with its mark", "UTF-16BE", "utf_16_be", b"\xfe\xff\x00A", "mark dropped"),
    ]
    results = []
    for name, codec, python_codec, data, expected_class in cases:
        ours_text = our_decode(codec, data)
        python_text = python_decode(python_codec, data)
        results.append((name, ascii(ours_text), ascii(python_text),
                        None if ours_text == python_text else expected_class or "unexplained"))
    # Cut off at the end: we stop before the character (incomplete, EINVAL), Python reports
    # the end of the data at the same byte. "A", then the codec's "가" without its last byte
    # (ASCII, which lacks it, has no character to cut).
    samples = icv_registry.samples()
    cut = [(c.canonical, c.python_name, samples[c.canonical].a + samples[c.canonical].ga[:-1],
            len(samples[c.canonical].a)) for c in COMPARED if samples[c.canonical].ga]
    cut.append(("UTF-16LE", "utf_16_le", b"A\x00\x3d\xd8", 2))  # a high surrogate alone
    for codec, python_codec, data, at in cut:
        _, error = ours(codec, "UTF-16LE", data)
        python = python_decode(python_codec, data)
        same = error == "errno 22 at byte %d" % at and python.startswith("error at byte %d" % at)
        cut = any(words in python for words in ("end of data", "incomplete", "truncated"))
        results.append(("%s cut off after one character" % codec, error, python,
                        None if same and cut else "unexplained"))
    out, _ = ours("UTF-16LE", "UTF-16", "A".encode("utf-16-le"))
    python = "A".encode("utf_16")
    results.append(("UTF-16 written", out.hex(" "), python.hex(" "),
                    None if out == python else "unexplained"))
    return results


REASONS = {
    "mark dropped": "our readers drop a byte-order mark at the start of a stream (UTF-8 as "
                    "Python's utf_8_sig does; UTF-16LE/BE too, for files that begin with one); "
                    "Python's utf_8, utf_16_le and utf_16_be keep it as U+FEFF",
    "unmarked UTF-16": "without a mark our UTF-16 is big-endian, as RFC 2781 prescribes; "
                       "Python's utf_16 takes the machine's order (little-endian here)",
    "double-byte error grouping": "a lead byte and a non-ASCII byte that make no character "
                                  "are one illegal sequence for us (one '?'); Python reports "
                                  "the lead alone and reads the second byte again, sometimes "
                                  "as the lead of another character",
    "codes beyond the mapping": "Python reads Hangul codes that the published mapping lacks "
                                "(fills in the wrong fields) as jamo or U+3000; they are "
                                "illegal for us",
    "user-defined rows": "the user-defined rows (0xC9 and 0xFE in EUC-KR) are U+F700..U+F7BB for "
                         "us, as in our ISO-2022-KR "
                         "codec (and 0xC9FA..0xC9FE the five extra syllables); Python's "
                         "tables leave them unmapped",
    "hangul filler": "0xA4D4 is U+3164 HANGUL FILLER for us, as in the published mapping; "
                     "Python's euc_kr reads it only as the start of an eight-byte syllable",
    "unicode 1.1 aliases": "we write the Hangul of Unicode 1.1 (U+3400..U+3D2D) as the modern "
                           "syllables, as our ISO-2022-KR codec does; Python cannot",
    "eight-byte syllables": "Python's euc_kr writes a syllable KS X 1001 lacks as the filler "
                            "and three jamo (eight bytes); our EUC-KR lacks it, as ISO-2022-KR "
                            "does (the transliteration library offers that form)",
    "extra syllables": "five syllables KS X 1001 lacks have codes 0xC9FA..0xC9FE for us, as in "
                       "our ISO-2022-KR codec; Python writes them as eight bytes",
}


def main():
    if not os.access(CONVERT, os.X_OK):
        sys.exit(f"{CONVERT} not found: build first")
    differences = []
    print("reading (items agreeing of items):")
    items_of = {"utf8": lambda codec: utf8_items(), "utf16_le": utf16_items,
                "utf16_be": utf16_items, "double_byte": lambda codec: double_byte_items(),
                "fixed": lambda codec: single_byte_items()}
    for codec in PYTHON_CODEC:
        items = items_of[REGISTRY[codec].characters](codec)
        agree = compare_reading(codec, items, differences)
        print(f"  {codec:8}: {agree} of {len(items)}")
    print("writing (code points agreeing of code points):")
    for codec in PYTHON_CODEC:
        agree = compare_writing(codec, differences)
        print(f"  {codec:8}: {agree} of {len(code_points())}")

    print("whole streams (ours | Python):")
    unexplained = 0
    for name, ours_result, python_result, cls in whole_streams():
        verdict = "same" if cls is None else cls
        unexplained += cls == "unexplained"
        print(f"  {name}: {ours_result} | {python_result}: {verdict}")

    print("differences by class (codec: count, first examples as input: ours | Python):")
    by_class = {}
    for cls, codec, item, our_view, python_view in differences:
        by_class.setdefault((cls, codec), []).append((item, our_view, python_view))
    for (cls, codec), examples in sorted(by_class.items()):
        print(f"  {cls} - {codec}: {len(examples)}")
        for item, our_view, python_view in examples[:3]:
            print(f"      {item}: {our_view} | {python_view}")
        unexplained += len(examples) if cls == "unexplained" else 0
    print("why:")
    for cls in sorted({cls for cls, *_ in differences} | {"mark dropped", "unmarked UTF-16"}):
        if cls in REASONS:
            print(f"  {cls}: {REASONS[cls]}")
    print(f"\n{unexplained} unexplained differences")
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())

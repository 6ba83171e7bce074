#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Generate encodings/johab_tables.h, the jamo codes of the JOHAB codec.

JOHAB, the combinational code of KS X 1001 (annex 3), is mostly arithmetic:

- A Hangul code is 16 bits, 1 iiiii mmmmm fffff: the initial consonant, the vowel and the
  final consonant each in a 5-bit field, lead bytes 0x84..0xD3. A syllable fills all three
  (the final with its fill value when it has none); a compatibility jamo (U+3131..U+3163)
  alone fills one field and puts the fill values in the other two.
- The symbols and hanja are the KS X 1001 rows, two rows per lead byte: rows 0x21..0x2C on
  leads 0xD9..0xDE, rows 0x4A..0x7D on leads 0xE0..0xF9; the first row of a pair on trail
  bytes 0x31..0x7E, 0x91..0xA0, the second on 0xA1..0xFE. Row 0x24's cells of the 51
  compatibility jamo are left out: the jamo have their Hangul codes.

What is not arithmetic is which 5-bit value each jamo takes in its field (the vowels' values
have gaps) and which field a compatibility consonant takes alone. That is what this writes,
read from the published mapping; the codec computes everything else.

Inputs: the GNU C Library's JOHAB charmap, kept as data/JOHAB.charmap, and its EUC-KR charmap,
data/EUC-KR.charmap (see data/README.md).

Output: a C++ header with

  JOHAB_INITIAL_FILL, JOHAB_MEDIAL_FILL, JOHAB_FINAL_FILL  the fill value of each field
  johab_initial_bits[19]  the field value of each initial consonant, in the order of the
  johab_medial_bits[21]   Unicode syllables (U+AC00 + (initial * 21 + vowel) * 28 + final);
  johab_final_bits[28]    johab_final_bits[0] is "no final", the fill
  johab_jamo_codes[51]    U+3131 + n -> its JOHAB code

The charmap is checked by named steps (see main()): every syllable's code is composed from
the three lists, the jamo are the compatibility jamo with two fields at their fill values,
and the symbol and hanja area is exactly the EUC-KR charmap's KS X 1001 rows moved by the
arithmetic above. On any error the generator prints a message, exits non-zero and writes
nothing. As a cross-check the charmap is compared with Python's johab codec, whose known
differences are listed.

Run from the repository root:

    python3 tools/gen_johab_tables.py data/JOHAB.charmap data/EUC-KR.charmap \\
        encodings/johab_tables.h
"""

import codecs
import os
import sys
import unicodedata

from gen_ksx1001_tables import (
    BYTE_FIRST, BYTE_LAST, CODES_ABSENT_FROM_1998, HANGUL_FILLER, HANJA_ROWS, SYMBOL_ROWS,
    TableError, c, generate, read_entries, read_two_byte_entries, require, u)

PROG = "gen_johab_tables"
GENERATOR_PATH = "tools/gen_johab_tables.py"
CHARMAP_PATH = "data/JOHAB.charmap"
EUCKR_CHARMAP_PATH = "data/EUC-KR.charmap"
OUTPUT_PATH = "encodings/johab_tables.h"

# The single bytes: ASCII, but for one byte the charmap gives the won sign.
WON_SIGN_BYTE = (0x5C, 0x20A9)

# The Hangul area and its fields.
HANGUL_LEADS = (0x84, 0xD3)
FIELD_SHIFTS = (10, 5, 0)  # initial, medial, final
FIELD_MASK = 0x1F
HANGUL_BIT = 0x8000
FILLS = (1, 2, 1)  # initial, medial, final
SYLLABLES_FIRST = 0xAC00
INITIALS, MEDIALS, FINALS = 19, 21, 28  # the final count includes "no final"
SYLLABLE_COUNT = INITIALS * MEDIALS * FINALS  # 11,172
COMPATIBILITY_JAMO = (0x3131, 0x3163)
JAMO_COUNT = COMPATIBILITY_JAMO[1] - COMPATIBILITY_JAMO[0] + 1  # 51
# The conjoining jamo of each field, whose names tell which compatibility jamo they are.
CONJOINING_FIRST = (0x1100, 0x1161, 0x11A8 - 1)  # the final's index 0 is "no final"
CONJOINING_PREFIXES = ("HANGUL CHOSEONG ", "HANGUL JUNGSEONG ", "HANGUL JONGSEONG ")
COMPATIBILITY_PREFIX = "HANGUL LETTER "

# The symbol and hanja area: KS X 1001 rows in pairs, each pair on one lead byte.
ROW_LEADS = ((SYMBOL_ROWS[0], 0xD9), (HANJA_ROWS[0], 0xE0))  # first row of an area, its lead
FIRST_ROW_TRAILS = ((0x31, 0x7E), (0x91, 0xA0))  # the second row's are its cell bytes
JAMO_ROW = 0xA4  # KS X 1001 row of the compatibility jamo, cells 0xA1..0xD3, then the filler


def field(code, position):
    return (code >> FIELD_SHIFTS[position]) & FIELD_MASK


def compose(values):
    code = HANGUL_BIT
    for position, value in enumerate(values):
        code |= value << FIELD_SHIFTS[position]
    return code


def syllable(initial, medial, final):
    return SYLLABLES_FIRST + (initial * MEDIALS + medial) * FINALS + final


# The JOHAB code of a KS X 1001 code (8-bit form) of the symbol or hanja rows.
def johab_of_ksx1001(code):
    row, cell = code >> 8, code & 0xFF
    first_row, lead = next((r, l) for r, l in reversed(ROW_LEADS) if row >= r)
    lead += (row - first_row) // 2
    if (row - first_row) % 2 == 1:
        return (lead << 8) | cell
    trails = [t for lo, hi in FIRST_ROW_TRAILS for t in range(lo, hi + 1)]
    return (lead << 8) | trails[cell - BYTE_FIRST]


def in_symbol_or_hanja_rows(code):
    return any(lo <= code >> 8 <= hi for lo, hi in (SYMBOL_ROWS, HANJA_ROWS))


def is_jamo_cell(code):
    return code >> 8 == JAMO_ROW and BYTE_FIRST <= code & 0xFF < BYTE_FIRST + JAMO_COUNT


# ---------------------------------------------------------------- named steps


# ASCII, except that the charmap gives 0x5C to the won sign (the codec keeps it ASCII).
def check_single_bytes(single):
    for byte in range(0x80):
        want = WON_SIGN_BYTE[1] if byte == WON_SIGN_BYTE[0] else byte
        got = single.get(byte)
        require(got == want, "single byte 0x%02X must map to %s, the charmap has %s"
                % (byte, u(want), u(got) if got is not None else "nothing"))
    others = sorted(b for b in single if b >= 0x80)
    require(not others, "single bytes above 0x7F: %s" % ", ".join("0x%02X" % b for b in others))
    print("%s: note: the charmap maps 0x%02X to %s; the codec reads it as ASCII"
          % (PROG, WON_SIGN_BYTE[0], u(WON_SIGN_BYTE[1])), file=sys.stderr)


def split_areas(charmap):
    hangul, rows = {}, {}
    for code, cp in charmap.items():
        lead = code >> 8
        if HANGUL_LEADS[0] <= lead <= HANGUL_LEADS[1]:
            hangul[code] = cp
        else:
            rows[code] = cp
    return hangul, rows


# The field values, read off the syllables with one jamo changing at a time, then checked on
# every syllable.
def derive_field_values(hangul):
    code_of = {cp: code for code, cp in hangul.items()}
    missing = [cp for cp in range(SYLLABLES_FIRST, SYLLABLES_FIRST + SYLLABLE_COUNT)
               if cp not in code_of]
    require(not missing, "%d modern syllables have no code, the first %s"
            % (len(missing), u(missing[0]) if missing else ""))
    values = (
        [field(code_of[syllable(i, 0, 0)], 0) for i in range(INITIALS)],
        [field(code_of[syllable(0, m, 0)], 1) for m in range(MEDIALS)],
        [field(code_of[syllable(0, 0, f)], 2) for f in range(FINALS)],
    )
    for position, name in enumerate(("initial", "medial", "final")):
        require(len(set(values[position])) == len(values[position]),
                "two %s jamo share a field value: %s" % (name, values[position]))
    require(values[2][0] == FILLS[2], "a syllable without a final must have the fill %d there"
            % FILLS[2])
    require(FILLS[0] not in values[0] and FILLS[1] not in values[1],
            "a fill value is also a jamo's")
    for i in range(INITIALS):
        for m in range(MEDIALS):
            for f in range(FINALS):
                cp = syllable(i, m, f)
                want = compose((values[0][i], values[1][m], values[2][f]))
                require(code_of[cp] == want, "%s is %s, the fields make %s"
                        % (u(cp), c(code_of[cp]), c(want)))
    return values


def jamo_name(position, index):
    name = unicodedata.name(chr(CONJOINING_FIRST[position] + index))
    require(name.startswith(CONJOINING_PREFIXES[position]), "unexpected name %s" % name)
    return name[len(CONJOINING_PREFIXES[position]):]


# The codes that are no syllable: the compatibility jamo, each with one field of its own and
# the fills in the other two. A consonant that can begin a syllable takes the initial field.
def check_jamo(hangul, values):
    syllables = range(SYLLABLES_FIRST, SYLLABLES_FIRST + SYLLABLE_COUNT)
    jamo = {cp: code for code, cp in hangul.items() if cp not in syllables}
    wanted = set(range(COMPATIBILITY_JAMO[0], COMPATIBILITY_JAMO[1] + 1))
    require(set(jamo) == wanted, "the Hangul area's other codes must be %s..%s, they are %s"
            % (u(COMPATIBILITY_JAMO[0]), u(COMPATIBILITY_JAMO[1]),
               ", ".join(u(cp) for cp in sorted(set(jamo) ^ wanted)[:10])))
    initial_names = {jamo_name(0, i) for i in range(INITIALS)}
    for cp, code in sorted(jamo.items()):
        own = [p for p in range(3) if field(code, p) != FILLS[p]]
        require(len(own) == 1, "%s = %s must fill exactly two fields" % (c(code), u(cp)))
        position = own[0]
        require(field(code, position) in values[position],
                "%s = %s: field value %d is no jamo's" % (c(code), u(cp), field(code, position)))
        name = jamo_name(position, values[position].index(field(code, position)))
        letter = unicodedata.name(chr(cp))[len(COMPATIBILITY_PREFIX):]
        require(name == letter, "%s = %s is %s, not %s" % (c(code), u(cp), name, letter))
        require(position != 2 or letter not in initial_names,
                "%s = %s takes the final field, though it can be an initial" % (c(code), u(cp)))
    return [jamo[cp] for cp in sorted(jamo)]


# The symbol and hanja area is the EUC-KR charmap's KS X 1001 rows, moved by the arithmetic.
def check_rows_area(rows, euckr):
    outside = sorted(code for code in euckr
                     if not all(BYTE_FIRST <= b <= BYTE_LAST for b in (code >> 8, code & 0xFF)))
    require(not outside, "the EUC-KR charmap has codes outside KS X 1001: %s"
            % ", ".join(c(code) for code in outside[:10]))
    moved = {johab_of_ksx1001(code): cp for code, cp in euckr.items()
             if in_symbol_or_hanja_rows(code) and not is_jamo_cell(code)}
    differing = sorted(code for code in set(rows) | set(moved) if rows.get(code) != moved.get(code))
    require(not differing, "the symbol and hanja area differs from the KS X 1001 rows at %s"
            % ", ".join(c(code) for code in differing[:10]))
    filler = johab_of_ksx1001(HANGUL_FILLER[0])
    require(rows.get(filler) == HANGUL_FILLER[1], "%s must be the Hangul filler" % c(filler))
    for code in CODES_ABSENT_FROM_1998:
        require(code in euckr, "the EUC-KR charmap lacks %s" % c(code))
        print("%s: note: %s (%s, KS X 1001 %s) is not read: the codec's KS X 1001 is that of "
              "1998" % (PROG, c(johab_of_ksx1001(code)), u(euckr[code]), c(code)),
              file=sys.stderr)


# Where Python's johab reads otherwise: code -> what Python reads (None: nothing). It reads a
# consonant that can begin a syllable in the final field too (fill, fill, final), and fill,
# fill, fill as U+3000; it lacks the later addition 0xD9E8.
def expected_python_readings(values, jamo_codes):
    readings = {johab_of_ksx1001(code): None for code in CODES_ABSENT_FROM_1998}
    readings[compose(FILLS)] = 0x3000
    final_of = {jamo_name(2, f): f for f in range(1, FINALS)}
    for n, code in enumerate(jamo_codes):
        if field(code, 0) == FILLS[0]:
            continue
        name = jamo_name(0, values[0].index(field(code, 0)))
        if name in final_of:
            readings[compose((FILLS[0], FILLS[1], values[2][final_of[name]]))] = (
                COMPATIBILITY_JAMO[0] + n)
    return readings


def python_reads(data):
    try:
        text = data.decode("johab")
    except UnicodeDecodeError:
        return None
    return ord(text) if len(text) == 1 else None


def python_writes(cp):
    try:
        return int.from_bytes(chr(cp).encode("johab"), "big")
    except UnicodeEncodeError:
        return None


# A second, independent source: Python's johab must read and write every code of the charmap
# alike, but for the known differences above and the single byte 0x5C, which it keeps ASCII.
def cross_check_with_python_codec(charmap, values, jamo_codes):
    expected = expected_python_readings(values, jamo_codes)
    unexpected = []
    for code in range(0x8000, 0x10000):
        python = python_reads(bytes((code >> 8, code & 0xFF)))
        want = expected.get(code, charmap.get(code))
        if python != want:
            unexpected.append("%s: charmap %s, Python johab reads %s" % (
                c(code), u(charmap[code]) if code in charmap else "none",
                u(python) if python is not None else "none"))
    for code, cp in sorted(charmap.items()):
        python = python_writes(cp)
        if python != (None if code in expected else code):
            unexpected.append("%s: charmap %s, Python johab writes %s"
                              % (u(cp), c(code), c(python) if python is not None else "none"))
    backslash, won = WON_SIGN_BYTE
    if (python_reads(bytes((backslash,))) != backslash or python_writes(backslash) != backslash
            or python_writes(won) is not None):
        unexpected.append("Python johab does not keep 0x%02X ASCII" % backslash)
    require(not unexpected, "charmap and Python's johab codec differ:\n  "
            + "\n  ".join(unexpected[:20]))
    print("%s: cross-check: Python johab reads and writes every code alike but 0x%02X and %d "
          "known codes: %s" % (PROG, backslash, len(expected),
                               ", ".join(c(x) for x in sorted(expected))), file=sys.stderr)


# ---------------------------------------------------------------- writing


def format_numbers(numbers, per_line, width):
    return ["    " + " ".join("0x%0*X," % (width, n) for n in numbers[i:i + per_line])
            for i in range(0, len(numbers), per_line)]


def render_header(values, jamo_codes):
    initial, medial, final = values
    out = [
        "// generated by %s from %s; do not edit." % (GENERATOR_PATH, CHARMAP_PATH),
        "// SPDX-License-Identifier: LGPL-2.1-or-later",
        "// Regenerate, as one command line:",
        "//   python3 %s %s %s" % (GENERATOR_PATH, CHARMAP_PATH, EUCKR_CHARMAP_PATH),
        "//   %s" % OUTPUT_PATH,
        "//",
        "// The part of JOHAB that is no arithmetic: the 5-bit value each jamo takes in its field",
        "// of a Hangul code (1 iiiii mmmmm fffff), and the codes of the compatibility jamo.",
        "// Checked: the %d syllables of the charmap are composed from these values; its other"
        % SYLLABLE_COUNT,
        "// Hangul codes are the %d jamo %s..%s, each filling one field (a consonant that can"
        % (JAMO_COUNT, u(COMPATIBILITY_JAMO[0]), u(COMPATIBILITY_JAMO[1])),
        "// begin a syllable the initial one); its symbol and hanja area is the KS X 1001 rows",
        "// of %s moved two rows to a lead byte, less the jamo cells. The charmap maps"
        % EUCKR_CHARMAP_PATH,
        "// 0x%02X to %s, which the codec does not take. Python's johab reads and writes alike"
        % (WON_SIGN_BYTE[0], u(WON_SIGN_BYTE[1])),
        "// but for its known differences (see the generator).",
        "#ifndef ICV_ENCODINGS_JOHAB_TABLES_H",
        "#define ICV_ENCODINGS_JOHAB_TABLES_H",
        "",
        "#include <cstdint>",
        "",
        "// The value of a field that holds no jamo.",
        "inline constexpr uint32_t JOHAB_INITIAL_FILL = %d;" % FILLS[0],
        "inline constexpr uint32_t JOHAB_MEDIAL_FILL = %d;" % FILLS[1],
        "inline constexpr uint32_t JOHAB_FINAL_FILL = %d;" % FILLS[2],
        "",
        "// Field values in the order of the Unicode syllables: U+AC00 + (initial * %d + medial)"
        % MEDIALS,
        "// * %d + final; final 0 is no final consonant." % FINALS,
        "inline constexpr uint8_t johab_initial_bits[%d] = {" % INITIALS,
        *format_numbers(initial, 10, 2),
        "};",
        "inline constexpr uint8_t johab_medial_bits[%d] = {" % MEDIALS,
        *format_numbers(medial, 11, 2),
        "};",
        "inline constexpr uint8_t johab_final_bits[%d] = {" % FINALS,
        *format_numbers(final, 14, 2),
        "};",
        "",
        "// U+%04X + n -> JOHAB code" % COMPATIBILITY_JAMO[0],
        "inline constexpr uint16_t johab_jamo_codes[%d] = {" % JAMO_COUNT,
        *format_numbers(jamo_codes, 10, 4),
        "};",
        "",
        "#endif  // ICV_ENCODINGS_JOHAB_TABLES_H",
        "",
    ]
    for line in out:
        require(len(line) < 100, "generated line is too long: %s" % line)
    return "\n".join(out)


def main(argv):
    if len(argv) != 4:
        print("usage: %s JOHAB-CHARMAP EUC-KR-CHARMAP OUTPUT" % os.path.basename(argv[0]),
              file=sys.stderr)
        return 2
    charmap_path, euckr_path, output_path = argv[1], argv[2], argv[3]

    def build():
        single = read_entries(charmap_path, 1)
        charmap = read_two_byte_entries(charmap_path)
        euckr = read_two_byte_entries(euckr_path)
        check_single_bytes(single)
        hangul, rows = split_areas(charmap)
        values = derive_field_values(hangul)
        jamo_codes = check_jamo(hangul, values)
        check_rows_area(rows, euckr)
        cross_check_with_python_codec(charmap, values, jamo_codes)
        return (render_header(values, jamo_codes),
                "%d field values, %d jamo codes" % (sum(map(len, values)), len(jamo_codes)))

    return generate(PROG, output_path, build)


if __name__ == "__main__":
    sys.exit(main(sys.argv))

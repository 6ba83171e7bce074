#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Generate encodings/ksx1001_tables.h, the KS X 1001 code tables of the ISO-2022-KR codec.

Input: the GNU C Library's EUC-KR charmap, kept in the repository as data/EUC-KR.charmap
(see data/README.md). Only its two-byte entries are read.

Output: a C++ header with two sorted tables of code_pair (encodings/code_pair.h):

  uni2euc_tbl  code point -> KS X 1001 code in 8-bit (EUC-KR) form, sorted by code point.
               It holds the KS X 1001:1998 mapping, the Hangul syllables of Unicode 1.1
               (U+3400..U+3D2D) as aliases of the modern ones, and five extra syllables
               at the end of row 0xC9.
  euc2uni_tbl  the same codes -> code point, sorted by code; aliases are never decoded to.

The charmap is turned into the tables by named steps (see main()). Every step and check
fails loudly: on any error the generator prints a message, exits non-zero and writes
nothing. As a cross-check the charmap is compared with Python's euc_kr codec.

Run from the repository root:

    python3 tools/gen_ksx1001_tables.py data/EUC-KR.charmap encodings/ksx1001_tables.h
"""

import codecs
import os
import re
import sys
import tempfile

PROG = "gen_ksx1001_tables"
GENERATOR_PATH = "tools/gen_ksx1001_tables.py"
CHARMAP_PATH = "data/EUC-KR.charmap"
OUTPUT_PATH = "encodings/ksx1001_tables.h"

BYTE_FIRST = 0xA1
BYTE_LAST = 0xFE
CELLS_PER_ROW = BYTE_LAST - BYTE_FIRST + 1  # 94

# Row ranges of the KS X 1001 repertoire and how many characters each holds.
SYMBOL_ROWS = (0xA1, 0xAC)
HANGUL_ROWS = (0xB0, 0xC8)
HANJA_ROWS = (0xCA, 0xFD)
SYMBOL_COUNT = 988
HANGUL_COUNT = 2350
HANJA_COUNT = 4888
KSX1001_1998_COUNT = SYMBOL_COUNT + HANGUL_COUNT + HANJA_COUNT  # 8,226

HANGUL_FIRST = 0xAC00
HANGUL_LAST = 0xD79D
UNICODE11_HANGUL_FIRST = 0x3400
UNICODE11_HANGUL_LAST = UNICODE11_HANGUL_FIRST + HANGUL_COUNT - 1  # U+3D2D

# The two characters added to KS X 1001 in 1998.
ADDED_IN_1998 = {0xA2E6: 0x20AC, 0xA2E7: 0x00AE}  # euro sign, registered sign
HANGUL_FILLER = (0xA4D4, 0x3164)

# Codes that the charmap has but that are not part of KS X 1001:1998.
CODES_ABSENT_FROM_1998 = (0xA2E8,)  # charmap: U+327E, added to KS X 1001 after 1998

# Codes whose code point tells which of the published variants of the mapping this is.
VARIANT_ROWS = {
    0xA1A4: 0x00B7,  # middle dot
    0xA1A9: 0x00AD,  # soft hyphen
    0xA1AA: 0x2015,  # horizontal bar
    0xA1AD: 0x223C,  # tilde operator
    0xA1CB: 0xFFE0,  # fullwidth cent sign
    0xA1FE: 0xFFE2,  # fullwidth not sign
    0xA2A6: 0xFF5E,  # fullwidth tilde
    0xA2B4: 0x00A4,  # currency sign
    0xA4D4: 0x3164,  # Hangul filler
}

# Five Hangul syllables outside the 2,350, placed at the end of row 0xC9.
EXTRA_SYLLABLES_ROW_C9 = {
    0xC9FA: 0xB894,
    0xC9FB: 0xC330,
    0xC9FC: 0xC3BC,
    0xC9FD: 0xC4D4,
    0xC9FE: 0xCB2C,
}

# Where the charmap and Python's euc_kr codec are known to differ: code -> (charmap, Python).
KNOWN_CODEC_DIFFERENCES = {
    0xA2E8: (0x327E, None),  # Python's table lacks this later addition; dropped anyway
    0xA4D4: (0x3164, None),  # Python decodes the filler only as the start of a jamo sequence
}

UNI2EUC_LEN = KSX1001_1998_COUNT + HANGUL_COUNT + len(EXTRA_SYLLABLES_ROW_C9)  # 10,581
EUC2UNI_LEN = KSX1001_1998_COUNT + len(EXTRA_SYLLABLES_ROW_C9)  # 8,231
UNI2EUC_FIRST = (0x00A1, 0xA2AE)
UNI2EUC_LAST = (0xFFE6, 0xA3DC)
LOWEST_CODE_POINT = 0x00A1
PRIVATE_USE = (0xE000, 0xF8FF)
HIGHEST_CODE_POINT = 0xFFFF

PAIRS_PER_LINE = 5


class TableError(Exception):
    """A check failed: the tables would be wrong, so nothing is written."""


def require(condition, message):
    if not condition:
        raise TableError(message)


def row_of(code):
    return code >> 8


def cell_of(code):
    return code & 0xFF


def in_rows(code, rows):
    return rows[0] <= row_of(code) <= rows[1]


def u(cp):
    return "U+%04X" % cp


def c(code):
    return "0x%04X" % code


# ---------------------------------------------------------------- reading the charmap


def read_escape_char(lines):
    """The charmap's escape character (default '/'), which prefixes each byte as /xHH."""
    for line in lines:
        m = re.match(r"<escape_char>\s+(\S)", line)
        if m:
            return m.group(1)
        if line.strip() == "CHARMAP":
            break
    return "/"


# Reads the CHARMAP section's entries of `byte_count` bytes: code -> code point, the code the
# bytes read as one number, most significant first. Entries of other lengths are skipped.
def read_entries(path, byte_count):
    try:
        with open(path, encoding="ascii") as f:
            lines = f.read().splitlines()
    except (OSError, UnicodeDecodeError) as e:
        raise TableError("cannot read charmap %s: %s" % (path, e))
    esc = re.escape(read_escape_char(lines))
    entry = re.compile(r"<U([0-9A-Fa-f]{4,8})>\s+((?:%sx[0-9A-Fa-f]{2})+)(?:\s|$)" % esc)
    byte = re.compile(r"%sx([0-9A-Fa-f]{2})" % esc)
    mapping = {}
    in_charmap = False
    for lineno, line in enumerate(lines, 1):
        if line.strip() == "CHARMAP":
            in_charmap = True
            continue
        if line.strip() == "END CHARMAP":
            break
        m = entry.match(line) if in_charmap else None
        if not m:
            continue
        data = [int(b, 16) for b in byte.findall(m.group(2))]
        if len(data) != byte_count:
            continue
        code = int.from_bytes(bytes(data), "big")
        require(code not in mapping,
                "%s:%d: code %s listed twice" % (path, lineno, c(code)))
        mapping[code] = int(m.group(1), 16)
    require(in_charmap, "%s: no CHARMAP section" % path)
    require(mapping, "%s: no %d-byte entries" % (path, byte_count))
    return mapping


# The two-byte entries, the only ones the KS X 1001 tables are made from.
def read_two_byte_entries(path):
    return read_entries(path, 2)


# ---------------------------------------------------------------- cross-check


def decode_with_python_codec():
    """Every two-byte code 0xA1A1..0xFEFE that Python's euc_kr decodes to one character."""
    decode = codecs.getdecoder("euc_kr")
    mapping = {}
    for row in range(BYTE_FIRST, BYTE_LAST + 1):
        for cell in range(BYTE_FIRST, BYTE_LAST + 1):
            try:
                text, _ = decode(bytes((row, cell)))
            except UnicodeDecodeError:
                continue
            if len(text) == 1:
                mapping[(row << 8) | cell] = ord(text)
    return mapping


# A second, independent source: if it disagrees beyond the known points, the charmap is not
# the mapping we expect.
def cross_check_with_python_codec(charmap):
    python = decode_with_python_codec()
    unexpected = []
    for code in sorted(set(charmap) | set(python)):
        ours, theirs = charmap.get(code), python.get(code)
        if ours == theirs:
            continue
        shown = "%s: charmap %s, Python euc_kr %s" % (
            c(code), u(ours) if ours is not None else "none",
            u(theirs) if theirs is not None else "none")
        if KNOWN_CODEC_DIFFERENCES.get(code) == (ours, theirs):
            print("%s: note: known difference, %s" % (PROG, shown), file=sys.stderr)
        else:
            unexpected.append(shown)
    require(not unexpected, "charmap and Python's euc_kr codec differ unexpectedly:\n  "
            + "\n  ".join(unexpected))
    print("%s: cross-check: charmap %d two-byte codes, Python euc_kr %d; "
          "no other differences" % (PROG, len(charmap), len(python)), file=sys.stderr)


# ---------------------------------------------------------------- named steps


# 0xA2E8 was added to KS X 1001 after 1998; the codec implements the 1998 repertoire.
def drop_codes_absent_from_1998_standard(charmap):
    for code in CODES_ABSENT_FROM_1998:
        if code in charmap:
            print("%s: note: dropped %s (charmap %s), not in KS X 1001:1998"
                  % (PROG, c(code), u(charmap[code])), file=sys.stderr)
    return {code: cp for code, cp in charmap.items() if code not in CODES_ABSENT_FROM_1998}


# These rows differ between published variants of the mapping; the source must be the one we
# implement, so a disagreement stops the build rather than being patched here.
def require_variant_rows(group1):
    for code, cp in sorted(VARIANT_ROWS.items()):
        got = group1.get(code)
        require(got == cp, "variant row %s must map to %s, the charmap has %s"
                % (c(code), u(cp), u(got) if got is not None else "nothing"))
    return group1


# Text from Unicode 1.1 encoded Hangul at U+3400..U+3D2D; it still encodes, to the same codes.
def add_unicode11_hangul_aliases(group1):
    hangul_codes = sorted(code for code in group1 if in_rows(code, HANGUL_ROWS))
    require(len(hangul_codes) == HANGUL_COUNT,
            "expected %d Hangul codes for the aliases, found %d"
            % (HANGUL_COUNT, len(hangul_codes)))
    aliases = {}
    for n in range(HANGUL_COUNT):
        code = ((HANGUL_ROWS[0] + n // CELLS_PER_ROW) << 8) | (BYTE_FIRST + n % CELLS_PER_ROW)
        require(code == hangul_codes[n], "Hangul code %d is %s, expected %s"
                % (n, c(hangul_codes[n]), c(code)))
        aliases[UNICODE11_HANGUL_FIRST + n] = code
    return aliases


# Five syllables that KS X 1001 lacks are given the last cells of row 0xC9, both ways.
def add_extra_syllables_row_c9(group1):
    for code, cp in EXTRA_SYLLABLES_ROW_C9.items():
        require(code not in group1, "extra syllable code %s is already used" % c(code))
        require(cp not in group1.values(), "extra syllable %s is already mapped" % u(cp))
    return dict(EXTRA_SYLLABLES_ROW_C9)


# ---------------------------------------------------------------- checks of group 1


def check_group1_rows(group1):
    require(len(group1) == KSX1001_1998_COUNT, "KS X 1001:1998 must have %d characters, got %d"
            % (KSX1001_1998_COUNT, len(group1)))
    for name, rows, want in (("symbol", SYMBOL_ROWS, SYMBOL_COUNT),
                             ("Hangul", HANGUL_ROWS, HANGUL_COUNT),
                             ("Hanja", HANJA_ROWS, HANJA_COUNT)):
        got = sum(1 for code in group1 if in_rows(code, rows))
        require(got == want, "%s rows 0x%02X..0x%02X must hold %d characters, got %d"
                % (name, rows[0], rows[1], want, got))
    for code in sorted(group1):
        require(BYTE_FIRST <= cell_of(code) <= BYTE_LAST, "code %s: bad cell byte" % c(code))
        require(any(in_rows(code, r) for r in (SYMBOL_ROWS, HANGUL_ROWS, HANJA_ROWS)),
                "code %s lies outside the KS X 1001 rows" % c(code))


def check_group1_hangul(group1):
    hangul = sorted((code, cp) for code, cp in group1.items() if in_rows(code, HANGUL_ROWS))
    require(hangul[0][1] == HANGUL_FIRST and hangul[-1][1] == HANGUL_LAST,
            "Hangul rows must run from %s to %s, they run from %s to %s"
            % (u(HANGUL_FIRST), u(HANGUL_LAST), u(hangul[0][1]), u(hangul[-1][1])))
    for (code0, cp0), (code1, cp1) in zip(hangul, hangul[1:]):
        require(cp0 < cp1, "Hangul %s = %s is not above %s = %s"
                % (c(code1), u(cp1), c(code0), u(cp0)))


def check_group1_contents(group1):
    for code in CODES_ABSENT_FROM_1998:
        require(code not in group1, "code %s must be absent" % c(code))
    for code, cp in list(ADDED_IN_1998.items()) + [HANGUL_FILLER]:
        require(group1.get(code) == cp, "code %s must map to %s" % (c(code), u(cp)))
    seen = {}
    for code, cp in sorted(group1.items()):
        require(cp not in seen, "%s is mapped from both %s and %s" % (u(cp), c(seen.get(cp, 0)),
                                                                       c(code)))
        seen[cp] = code


def check_group1(group1):
    check_group1_rows(group1)
    check_group1_hangul(group1)
    check_group1_contents(group1)


# ---------------------------------------------------------------- the tables


def build_uni2euc(group1, aliases, extras):
    pairs = {}
    for source in (group1, extras):
        for code, cp in source.items():
            require(cp not in pairs, "%s would be mapped twice" % u(cp))
            pairs[cp] = code
    for cp, code in aliases.items():
        require(cp not in pairs, "alias %s is already mapped" % u(cp))
        pairs[cp] = code
    return sorted(pairs.items())


def build_euc2uni(group1, extras):
    pairs = dict(group1)
    for code, cp in extras.items():
        require(code not in pairs, "code %s would decode twice" % c(code))
        pairs[code] = cp
    return sorted(pairs.items())


def check_strictly_ascending(name, table):
    for (k0, _), (k1, _) in zip(table, table[1:]):
        require(k0 < k1, "%s is not strictly ascending at key 0x%04X" % (name, k1))


def check_tables(uni2euc, euc2uni):
    require(len(uni2euc) == UNI2EUC_LEN,
            "uni2euc_tbl must have %d pairs, got %d" % (UNI2EUC_LEN, len(uni2euc)))
    require(len(euc2uni) == EUC2UNI_LEN,
            "euc2uni_tbl must have %d pairs, got %d" % (EUC2UNI_LEN, len(euc2uni)))
    require(uni2euc[0] == UNI2EUC_FIRST and uni2euc[-1] == UNI2EUC_LAST,
            "uni2euc_tbl must run from %s -> %s to %s -> %s"
            % (u(UNI2EUC_FIRST[0]), c(UNI2EUC_FIRST[1]), u(UNI2EUC_LAST[0]), c(UNI2EUC_LAST[1])))
    check_strictly_ascending("uni2euc_tbl", uni2euc)
    check_strictly_ascending("euc2uni_tbl", euc2uni)
    for cp, code in uni2euc:
        require(LOWEST_CODE_POINT <= cp <= HIGHEST_CODE_POINT
                and not PRIVATE_USE[0] <= cp <= PRIVATE_USE[1],
                "code point %s is out of range" % u(cp))
        require(all(BYTE_FIRST <= b <= BYTE_LAST for b in (row_of(code), cell_of(code))),
                "code %s is not a two-byte 8-bit code" % c(code))
    inverse = sorted((code, cp) for cp, code in uni2euc
                     if not UNICODE11_HANGUL_FIRST <= cp <= UNICODE11_HANGUL_LAST)
    require(euc2uni == inverse, "euc2uni_tbl is not the inversion of uni2euc_tbl less aliases")
    require({code for _, code in uni2euc} == {code for code, _ in euc2uni},
            "the two tables do not hold the same codes")


# ---------------------------------------------------------------- writing


def format_pairs(pairs):
    lines = []
    for i in range(0, len(pairs), PAIRS_PER_LINE):
        chunk = pairs[i:i + PAIRS_PER_LINE]
        lines.append("    " + " ".join("{0x%04X, 0x%04X}," % p for p in chunk))
    return lines


def render_header(uni2euc, euc2uni):
    extras = ", ".join("%s %s" % (u(cp), c(code))
                       for code, cp in sorted(EXTRA_SYLLABLES_ROW_C9.items()))
    out = [
        "// generated by %s from %s; do not edit." % (GENERATOR_PATH, CHARMAP_PATH),
        "// SPDX-License-Identifier: LGPL-2.1-or-later",
        "// Regenerate: python3 %s %s %s" % (GENERATOR_PATH, CHARMAP_PATH, OUTPUT_PATH),
        "//",
        "// KS X 1001 codes in 8-bit (EUC-KR) form: row byte * 256 + cell byte, each 0xA1..0xFE.",
        "// Steps applied to the charmap's two-byte entries:",
        "//   drop_codes_absent_from_1998_standard: %s removed; %d characters of KS X 1001:1998"
        % (", ".join(c(x) for x in CODES_ABSENT_FROM_1998), KSX1001_1998_COUNT),
        "//     (%d symbols, %d Hangul, %d Hanja) remain."
        % (SYMBOL_COUNT, HANGUL_COUNT, HANJA_COUNT),
        "//   require_variant_rows: checked that %d rows map as this codec expects."
        % len(VARIANT_ROWS),
        "//   add_unicode11_hangul_aliases: %s..%s encode like %s..%s (encoding only)."
        % (u(UNICODE11_HANGUL_FIRST), u(UNICODE11_HANGUL_LAST), u(HANGUL_FIRST), u(HANGUL_LAST)),
        "//   add_extra_syllables_row_c9, both ways:",
        "//     %s." % extras,
        "// uni2euc_tbl: %d pairs (%d + %d aliases + %d); euc2uni_tbl: %d pairs (%d + %d)."
        % (len(uni2euc), KSX1001_1998_COUNT, HANGUL_COUNT, len(EXTRA_SYLLABLES_ROW_C9),
           len(euc2uni), KSX1001_1998_COUNT, len(EXTRA_SYLLABLES_ROW_C9)),
        "#ifndef ICV_ENCODINGS_KSX1001_TABLES_H",
        "#define ICV_ENCODINGS_KSX1001_TABLES_H",
        "",
        "#include <cstddef>",
        "",
        '#include "encodings/code_pair.h"   '
        "// struct code_pair { uint32_t key; uint32_t value; };",
        "",
        "inline constexpr size_t UNI2EUC_TBL_LEN = %d;" % len(uni2euc),
        "// code point -> KS X 1001 code in 8-bit (EUC-KR) form, sorted by code point",
        "inline constexpr code_pair uni2euc_tbl[UNI2EUC_TBL_LEN] = {",
        *format_pairs(uni2euc),
        "};",
        "",
        "inline constexpr size_t EUC2UNI_TBL_LEN = %d;" % len(euc2uni),
        "// KS X 1001 code in 8-bit form -> code point, sorted by code",
        "inline constexpr code_pair euc2uni_tbl[EUC2UNI_TBL_LEN] = {",
        *format_pairs(euc2uni),
        "};",
        "",
        "#endif  // ICV_ENCODINGS_KSX1001_TABLES_H",
        "",
    ]
    for line in out:
        require(len(line) < 100, "generated line is too long: %s" % line)
    return "\n".join(out)


# A half-written header must never be left where the build would pick it up.
def write_atomically(path, text):
    directory = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(prefix=".ksx1001_tables.", suffix=".tmp", dir=directory)
    try:
        with os.fdopen(fd, "w", encoding="ascii", newline="\n") as f:
            f.write(text)
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(tmp, 0o666 & ~umask)
        os.replace(tmp, path)
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


# Runs `build`, which checks everything and returns the header's text with a summary of it,
# and writes the header; on a failed check or write, a message and 1, and nothing written.
def generate(prog, output_path, build):
    try:
        text, summary = build()
    except TableError as e:
        print("%s: error: %s" % (prog, e), file=sys.stderr)
        print("%s: nothing written to %s" % (prog, output_path), file=sys.stderr)
        return 1
    try:
        write_atomically(output_path, text)
    except OSError as e:
        print("%s: error: cannot write %s: %s" % (prog, output_path, e), file=sys.stderr)
        return 1
    print("%s: wrote %s: %s" % (prog, output_path, summary), file=sys.stderr)
    return 0


def main(argv):
    if len(argv) != 3:
        print("usage: %s CHARMAP OUTPUT" % os.path.basename(argv[0]), file=sys.stderr)
        return 2
    charmap_path, output_path = argv[1], argv[2]

    def build():
        charmap = read_two_byte_entries(charmap_path)
        group1 = drop_codes_absent_from_1998_standard(charmap)
        group1 = require_variant_rows(group1)
        check_group1(group1)
        cross_check_with_python_codec(charmap)
        aliases = add_unicode11_hangul_aliases(group1)
        extras = add_extra_syllables_row_c9(group1)
        uni2euc = build_uni2euc(group1, aliases, extras)
        euc2uni = build_euc2uni(group1, extras)
        check_tables(uni2euc, euc2uni)
        return (render_header(uni2euc, euc2uni),
                "uni2euc_tbl %d pairs, euc2uni_tbl %d pairs" % (len(uni2euc), len(euc2uni)))

    return generate(PROG, output_path, build)

if __name__ == "__main__":
    sys.exit(main(sys.argv))

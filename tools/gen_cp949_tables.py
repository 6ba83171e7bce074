#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Generate encodings/cp949_tables.h, the extension syllables of the CP949 codec.

CP949 (Unified Hangul Code) is EUC-KR with the 8,822 modern Hangul syllables that KS X 1001
lacks, on lead bytes 0x81..0xC6 with trail bytes outside the KS X 1001 range. The KS X 1001
part comes from encodings/ksx1001_tables.h; this generator only writes the extension.

Inputs: the GNU C Library's CP949 charmap, kept as data/CP949.charmap, and its EUC-KR
charmap, data/EUC-KR.charmap (see data/README.md). Only two-byte entries are read.

Output: a C++ header with one table of code_pair (encodings/code_pair.h):

  cp949_extension_tbl  CP949 code (lead * 256 + trail) -> code point, sorted by code; the
                       code points ascend with the codes.

The charmap is checked by named steps (see main()); on any error the generator prints a
message, exits non-zero and writes nothing. The KS X 1001 part of the charmap must be the
EUC-KR charmap's, less the later addition 0xA2E8, so that CP949 = EUC-KR + this table holds
for the published data. As a cross-check the extension is compared with Python's cp949 codec.

Run from the repository root:

    python3 tools/gen_cp949_tables.py data/CP949.charmap data/EUC-KR.charmap \\
        encodings/cp949_tables.h
"""

import codecs
import os
import sys

from gen_ksx1001_tables import (
    BYTE_FIRST, BYTE_LAST, CODES_ABSENT_FROM_1998, HANGUL_COUNT, HANGUL_FIRST, HANGUL_ROWS,
    TableError, c, format_pairs, generate, in_rows, read_two_byte_entries, require, u)

PROG = "gen_cp949_tables"
GENERATOR_PATH = "tools/gen_cp949_tables.py"
CHARMAP_PATH = "data/CP949.charmap"
EUCKR_CHARMAP_PATH = "data/EUC-KR.charmap"
OUTPUT_PATH = "encodings/cp949_tables.h"

MODERN_SYLLABLES = 11172
SYLLABLES_LAST = HANGUL_FIRST + MODERN_SYLLABLES - 1  # U+D7A3
EXTENSION_COUNT = MODERN_SYLLABLES - HANGUL_COUNT  # 8,822
EXTENSION_LEADS = (0x81, 0xC6)
# Trail byte ranges of the extension; on the leads that KS X 1001 also uses (0xA1 and up)
# only below its range.
EXTENSION_TRAILS = ((0x41, 0x5A), (0x61, 0x7A), (0x81, 0xFE))
KSX1001_LEADS_FIRST = BYTE_FIRST
EXTENSION_FIRST = (0x8141, 0xAC02)
EXTENSION_LAST = (0xC652, 0xD7A3)


def in_ksx1001_area(code):
    return BYTE_FIRST <= code >> 8 <= BYTE_LAST and BYTE_FIRST <= code & 0xFF <= BYTE_LAST


def is_extension_trail(lead, trail):
    if not any(lo <= trail <= hi for lo, hi in EXTENSION_TRAILS):
        return False
    return lead < KSX1001_LEADS_FIRST or trail < BYTE_FIRST


# ---------------------------------------------------------------- named steps


def split_extension(charmap):
    """The charmap's two-byte codes outside the KS X 1001 area: the extension."""
    return {code: cp for code, cp in charmap.items() if not in_ksx1001_area(code)}


# The codec takes its KS X 1001 part from the EUC-KR tables: the published CP949 must agree.
def require_ksx1001_area_is_euckr(charmap, euckr):
    ours = {code: cp for code, cp in charmap.items() if in_ksx1001_area(code)}
    theirs = {code: cp for code, cp in euckr.items() if code not in CODES_ABSENT_FROM_1998}
    differing = sorted(code for code in set(ours) | set(theirs)
                       if ours.get(code) != theirs.get(code))
    require(not differing, "the KS X 1001 area differs from the EUC-KR charmap at %s"
            % ", ".join(c(code) for code in differing[:10]))
    return ours


def check_extension_codes(extension):
    require(len(extension) == EXTENSION_COUNT, "the extension must hold %d codes, got %d"
            % (EXTENSION_COUNT, len(extension)))
    for code in sorted(extension):
        lead, trail = code >> 8, code & 0xFF
        require(EXTENSION_LEADS[0] <= lead <= EXTENSION_LEADS[1],
                "code %s: lead byte outside 0x%02X..0x%02X" % (c(code), *EXTENSION_LEADS))
        require(is_extension_trail(lead, trail), "code %s: not an extension trail byte" % c(code))


# The extension is exactly the modern syllables KS X 1001 lacks, in code point order.
def check_extension_syllables(extension, ksx1001_area):
    ksx1001_hangul = {cp for code, cp in ksx1001_area.items() if in_rows(code, HANGUL_ROWS)}
    require(len(ksx1001_hangul) == HANGUL_COUNT, "KS X 1001 must have %d syllables, got %d"
            % (HANGUL_COUNT, len(ksx1001_hangul)))
    wanted = set(range(HANGUL_FIRST, SYLLABLES_LAST + 1)) - ksx1001_hangul
    got = set(extension.values())
    require(got == wanted, "the extension is not the syllables KS X 1001 lacks: %d missing, "
            "%d others" % (len(wanted - got), len(got - wanted)))
    pairs = sorted(extension.items())
    for (code0, cp0), (code1, cp1) in zip(pairs, pairs[1:]):
        require(cp0 < cp1, "%s = %s is not above %s = %s" % (c(code1), u(cp1), c(code0), u(cp0)))
    require(pairs[0] == EXTENSION_FIRST and pairs[-1] == EXTENSION_LAST,
            "the extension must run from %s to %s" % (c(EXTENSION_FIRST[0]), c(EXTENSION_LAST[0])))
    return pairs


# A second, independent source: Python's cp949 must decode every extension code alike.
def cross_check_with_python_codec(pairs):
    decode = codecs.getdecoder("cp949")
    differing = []
    for code, cp in pairs:
        try:
            text, _ = decode(bytes((code >> 8, code & 0xFF)))
        except UnicodeDecodeError:
            text = ""
        if text != chr(cp):
            differing.append("%s: charmap %s, Python cp949 %r" % (c(code), u(cp), text))
    require(not differing, "charmap and Python's cp949 codec differ:\n  " + "\n  ".join(differing))
    print("%s: cross-check: Python cp949 decodes all %d extension codes alike"
          % (PROG, len(pairs)), file=sys.stderr)


# ---------------------------------------------------------------- writing


def render_header(pairs):
    out = [
        "// generated by %s from %s; do not edit." % (GENERATOR_PATH, CHARMAP_PATH),
        "// SPDX-License-Identifier: LGPL-2.1-or-later",
        "// Regenerate, as one command line:",
        "//   python3 %s %s %s" % (GENERATOR_PATH, CHARMAP_PATH, EUCKR_CHARMAP_PATH),
        "//   %s" % OUTPUT_PATH,
        "//",
        "// The CP949 codes outside the KS X 1001 area: the %d modern Hangul syllables that"
        % EXTENSION_COUNT,
        "// KS X 1001 lacks, lead bytes 0x%02X..0x%02X, trail bytes 0x41..0x5A, 0x61..0x7A and"
        % EXTENSION_LEADS,
        "// 0x81..0xFE (below 0xA1 on leads 0xA1 and up). Checked: the charmap's KS X 1001 area",
        "// equals that of %s without %s; the codes ascend with the code points;"
        % (EUCKR_CHARMAP_PATH, ", ".join(c(x) for x in CODES_ABSENT_FROM_1998)),
        "// Python's cp949 decodes every code alike.",
        "#ifndef ICV_ENCODINGS_CP949_TABLES_H",
        "#define ICV_ENCODINGS_CP949_TABLES_H",
        "",
        "#include <cstddef>",
        "",
        '#include "encodings/code_pair.h"   '
        "// struct code_pair { uint32_t key; uint32_t value; };",
        "",
        "inline constexpr size_t CP949_EXTENSION_TBL_LEN = %d;" % len(pairs),
        "// CP949 code -> code point, sorted by code",
        "inline constexpr code_pair cp949_extension_tbl[CP949_EXTENSION_TBL_LEN] = {",
        *format_pairs(pairs),
        "};",
        "",
        "#endif  // ICV_ENCODINGS_CP949_TABLES_H",
        "",
    ]
    for line in out:
        require(len(line) < 100, "generated line is too long: %s" % line)
    return "\n".join(out)


def main(argv):
    if len(argv) != 4:
        print("usage: %s CP949-CHARMAP EUC-KR-CHARMAP OUTPUT" % os.path.basename(argv[0]),
              file=sys.stderr)
        return 2
    charmap_path, euckr_path, output_path = argv[1], argv[2], argv[3]

    def build():
        charmap = read_two_byte_entries(charmap_path)
        euckr = read_two_byte_entries(euckr_path)
        ksx1001_area = require_ksx1001_area_is_euckr(charmap, euckr)
        extension = split_extension(charmap)
        check_extension_codes(extension)
        pairs = check_extension_syllables(extension, ksx1001_area)
        cross_check_with_python_codec(pairs)
        return render_header(pairs), "cp949_extension_tbl %d pairs" % len(pairs)

    return generate(PROG, output_path, build)

if __name__ == "__main__":
    sys.exit(main(sys.argv))

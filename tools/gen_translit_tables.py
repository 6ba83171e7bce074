#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Generate translit/translit_tables.h, the tables of the transliteration library glimvar.so.1.

The library is asked about one character at a time, a character that ISO-2022-KR lacks, and
proposes a replacement made only of characters the codec can write. This generator decides
every proposal ahead of time from the Unicode Character Database, so the library is a lookup.

Inputs:
  data/UnicodeData.txt         Unicode 15.0.0 (see data/README.md): names, general categories,
                               decompositions
  encodings/ksx1001_tables.h   the codec's generated repertoire (uni2euc_tbl); with ASCII and
                               the user-defined U+F700..U+F7BB it is everything ISO-2022-KR
                               can write

Output: a C++ header with
  translit_entries     sorted {code point, offset, length} for every BMP character that gets a
                       proposal from the table, into
  translit_pool        the proposals' code points, each distinct proposal stored once
  translit_choseong / translit_jungseong / translit_jongseong
                       the compatibility jamo of the 19 initials, 21 vowels and 27 finals of
                       modern Hangul (the finals' slot 0 is the filler), for the syllable
                       arithmetic the library does itself
  translit_ksx1001_syllables
                       a bit per syllable U+AC00..U+D7A3: set when the codec has it

A character gets the first proposal that one of these rules gives, tried in this order:
  local rules                  the small list LOCAL_RULES below, each with its reason
  hangul_syllable              (arithmetic in the library; here only to check it and for
                               decompositions that contain syllables)
  conjoining_jamo              HANGUL CHOSEONG/JUNGSEONG/JONGSEONG X -> HANGUL LETTER X
  canonical_equivalent         a character the codec has with the same canonical decomposition
  canonical_decomposition      the decomposition, each part proposed in turn; combining marks
                               the codec lacks are dropped from Latin, Greek and
                               Cyrillic letters and from spacing accents
  compatibility_decomposition  the same for <tag> decompositions (ligatures, width, super-
                               and subscripts, circled, squared, fractions ...)
  compatibility_equivalent     a character the codec has with the same compatibility
                               decomposition
  space_separator              general category Zs -> SPACE
  dash_punctuation             general category Pd, by name
  quotation_mark               punctuation named ... QUOTATION MARK, by name
  horizontal_ellipsis          named ... HORIZONTAL ELLIPSIS -> U+2026

Every check fails loudly: the generator prints the reason, exits non-zero and writes nothing.
The output is written atomically. A summary, counts per rule, goes to standard error.

Run from the repository root:

    python3 tools/gen_translit_tables.py data/UnicodeData.txt encodings/ksx1001_tables.h \\
        translit/translit_tables.h
"""

import os
import re
import sys
import tempfile

PROG = "gen_translit_tables"
GENERATOR_PATH = "tools/gen_translit_tables.py"
UNICODE_DATA_PATH = "data/UnicodeData.txt"
KSX1001_TABLES_PATH = "encodings/ksx1001_tables.h"
OUTPUT_PATH = "translit/translit_tables.h"

# The engine's buffer for one proposal, in code points.
MAX_RESULT_LEN = 32

BMP_LAST = 0xFFFF
USER_DEFINED = (0xF700, 0xF7BB)  # the codec's user-defined rows 0xC9 and 0xFE
UNICODE11_HANGUL = (0x3400, 0x3D2D)  # the codec writes these as modern syllables

# Unicode's Hangul syllable arithmetic.
S_BASE, L_BASE, V_BASE, T_BASE = 0xAC00, 0x1100, 0x1161, 0x11A7
L_COUNT, V_COUNT, T_COUNT = 19, 21, 28
N_COUNT = V_COUNT * T_COUNT
S_COUNT = L_COUNT * N_COUNT  # 11,172
HANGUL_FILLER = 0x3164
COMPATIBILITY_JAMO = (0x3131, 0x318E)

# The conjoining jamo blocks.
CONJOINING_JAMO_RANGES = ((0x1100, 0x11FF), (0xA960, 0xA97F), (0xD7B0, 0xD7FF))
JAMO_ROLES = ("CHOSEONG", "JUNGSEONG", "JONGSEONG")

# Scripts, as name prefixes, whose letters lose the combining marks the codec lacks.
MARK_DROPPING_SCRIPTS = ("LATIN ", "GREEK ", "CYRILLIC ")

SPACE = 0x0020
HYPHEN_MINUS = 0x002D
EQUALS_SIGN = 0x003D
APOSTROPHE = 0x0027
QUOTATION_MARK = 0x0022
LESS_THAN = 0x003C
GREATER_THAN = 0x003E
HORIZONTAL_BAR = 0x2015
HORIZONTAL_ELLIPSIS = 0x2026
FULLWIDTH_TILDE = 0xFF5E


class GeneratorError(Exception):
    pass


def fail(message):
    raise GeneratorError(message)


def u(cp):
    return "U+%04X" % cp


def text(seq):
    return " ".join(u(c) for c in seq) if seq else "(nothing)"


# --- local rules -----------------------------------------------------------------------------
#
# Characters that no Unicode property carries to a form the codec has. Each rule has a name,
# the reason in one line, and its mappings; the generator checks that every character it names
# exists and is one the codec lacks, and that every replacement is writable.

class LocalRule:
    def __init__(self, name, why, mapping):
        self.name = name
        self.why = why
        self.mapping = mapping


LOCAL_RULES = [
    LocalRule("reversed_and_modifier_primes",
              "the direction of a prime means nothing once written; KS X 1001 has U+2032/3",
              {0x2035: (0x2032,), 0x2036: (0x2033,), 0x2037: (0x2032, 0x2032, 0x2032),
               0x02B9: (0x2032,), 0x02BA: (0x2033,)}),
    LocalRule("modifier_apostrophe",
              "U+02BC has the glyph of U+2019, which Unicode recommends as the apostrophe",
              {0x02BC: (0x2019,)}),
    LocalRule("spacing_accents_with_ascii_twins",
              "their compatibility form is SPACE + a mark, but ASCII has the same glyph",
              {0x02C6: (0x005E,), 0x02DC: (0x007E,), 0x02CB: (0x0060,), 0x02CA: (0x00B4,)}),
    LocalRule("minus_sign",
              "KS X 1001 has no minus sign; the hyphen-minus is what plain text uses",
              {0x2212: (HYPHEN_MINUS,)}),
    LocalRule("fraction_and_division_slashes",
              "fractions decompose to digits around U+2044; the solidus reads the same",
              {0x2044: (0x002F,), 0x2215: (0x002F,)}),
    LocalRule("raised_dots",
              "bullets and centred dots: the middle dot is the only raised dot KS X 1001 has",
              {0x2022: (0x00B7,), 0x2027: (0x00B7,), 0x2219: (0x00B7,), 0x22C5: (0x00B7,),
               0x30FB: (0x00B7,)}),
    LocalRule("double_vertical_line",
              "the same glyph as U+2225 PARALLEL TO, which KS X 1001 has",
              {0x2016: (0x2225,)}),
    LocalRule("final_sigma",
              "the word-final form of sigma; KS X 1001 has Greek only in the ordinary forms",
              {0x03C2: (0x03C3,)}),
    LocalRule("zero_width_characters",
              "invisible, they carry no text; a '?' would add a character nobody sees",
              {0x200B: (), 0x200C: (), 0x200D: (), 0x2060: ()}),
]

LOCAL_RULE_BY_CODE = {}
for _rule in LOCAL_RULES:
    for _cp, _result in _rule.mapping.items():
        if _cp in LOCAL_RULE_BY_CODE:
            raise SystemExit("%s: %s is in two local rules" % (PROG, u(_cp)))
        LOCAL_RULE_BY_CODE[_cp] = (_rule.name, tuple(_result))

# Rules allowed to propose an empty result (the character is dropped).
DROPPING_RULES = {"zero_width_characters"}


# --- inputs ----------------------------------------------------------------------------------

class Char:
    __slots__ = ("cp", "name", "category", "tag", "decomposition")

    def __init__(self, cp, name, category, tag, decomposition):
        self.cp = cp
        self.name = name
        self.category = category
        self.tag = tag  # None for a canonical decomposition, else e.g. "<compat>"
        self.decomposition = decomposition  # tuple of code points, empty when none


def read_unicode_data(path):
    """Characters by code point (ranges given as First/Last are not expanded: none of them has
    a name or decomposition of its own that a rule could use)."""
    chars = {}
    with open(path, "rb") as f:
        for number, raw in enumerate(f, 1):
            try:
                line = raw.decode("ascii")
            except UnicodeDecodeError:
                fail("%s:%d: not ASCII; is this UnicodeData.txt?" % (path, number))
            fields = line.rstrip("\n").split(";")
            if len(fields) != 15:
                fail("%s:%d: %d fields, expected 15" % (path, number, len(fields)))
            cp = int(fields[0], 16)
            name, category, decomposition = fields[1], fields[2], fields[5]
            if cp in chars:
                fail("%s:%d: %s listed twice" % (path, number, u(cp)))
            tag = None
            parts = decomposition.split()
            if parts and parts[0].startswith("<"):
                tag = parts.pop(0)
            chars[cp] = Char(cp, name, category, tag, tuple(int(p, 16) for p in parts))
    # Anchors that prove the file is the UnicodeData.txt this generator was written for.
    expect = {0x00E9: ("LATIN SMALL LETTER E WITH ACUTE", None, (0x0065, 0x0301)),
              0xFB01: ("LATIN SMALL LIGATURE FI", "<compat>", (0x0066, 0x0069)),
              0xAC00: ("<Hangul Syllable, First>", None, ()),
              0xD7A3: ("<Hangul Syllable, Last>", None, ())}
    for cp, (name, tag, decomposition) in expect.items():
        c = chars.get(cp)
        if c is None or (c.name, c.tag, c.decomposition) != (name, tag, decomposition):
            fail("%s: %s is not as expected; is this UnicodeData.txt?" % (path, u(cp)))
    return chars


def read_repertoire(path):
    """The code points of uni2euc_tbl, checked against the length the header declares."""
    with open(path, encoding="utf-8") as f:
        source = f.read()
    declared = re.search(r"UNI2EUC_TBL_LEN = (\d+);", source)
    body = re.search(r"uni2euc_tbl\[UNI2EUC_TBL_LEN\] = \{(.*?)\n\};", source, re.S)
    if declared is None or body is None:
        fail("%s: uni2euc_tbl not found" % path)
    keys = [int(k, 16) for k in re.findall(r"\{0x([0-9A-F]+), 0x[0-9A-F]+\}", body.group(1))]
    if len(keys) != int(declared.group(1)):
        fail("%s: %d pairs read, the header declares %s" % (path, len(keys), declared.group(1)))
    if keys != sorted(set(keys)):
        fail("%s: uni2euc_tbl is not sorted by code point or has duplicates" % path)
    if any(k < 0x80 or k > BMP_LAST for k in keys):
        fail("%s: uni2euc_tbl has a key outside U+0080..U+FFFF" % path)
    return set(keys)


# --- the codec's repertoire ------------------------------------------------------------------

class Repertoire:
    def __init__(self, table_keys):
        # What the codec writes: ASCII, the table, the user-defined rows.
        self.writable = set(range(0x80)) | table_keys | set(range(USER_DEFINED[0],
                                                                  USER_DEFINED[1] + 1))
        # What a proposal may contain: the same without the Unicode 1.1 Hangul aliases, which
        # the codec writes as modern syllables (U+FAD2, for one, decomposes to U+3B9D).
        self.targets = self.writable - set(range(UNICODE11_HANGUL[0], UNICODE11_HANGUL[1] + 1))

    def lacks(self, cp):
        return cp not in self.writable


# --- decompositions --------------------------------------------------------------------------

def hangul_syllable_parts(cp):
    index = cp - S_BASE
    return index // N_COUNT, (index % N_COUNT) // T_COUNT, index % T_COUNT


def full_decomposition(chars, cp, compatibility, memo):
    """NFD (or NFKD) of one code point, without reordering: enough to compare two characters."""
    key = (cp, compatibility)
    if key in memo:
        return memo[key]
    if S_BASE <= cp < S_BASE + S_COUNT:
        l, v, t = hangul_syllable_parts(cp)
        result = (L_BASE + l, V_BASE + v) + ((T_BASE + t,) if t else ())
    else:
        c = chars.get(cp)
        if c is None or not c.decomposition or (c.tag is not None and not compatibility):
            result = (cp,)
        else:
            result = tuple(x for p in c.decomposition
                           for x in full_decomposition(chars, p, compatibility, memo))
    memo[key] = result
    return result


def compose_jamo(seq):
    """Conjoining jamo sequences L V (T) composed into syllables, the way a reader sees them
    (e.g. U+321D PARENTHESIZED KOREAN CHARACTER OJEON holds the jamo of two syllables)."""
    out = []
    i = 0
    while i < len(seq):
        l = seq[i] - L_BASE
        v = seq[i + 1] - V_BASE if i + 1 < len(seq) else -1
        if 0 <= l < L_COUNT and 0 <= v < V_COUNT:
            t = seq[i + 2] - T_BASE if i + 2 < len(seq) else -1
            if 0 < t < T_COUNT:
                out.append(S_BASE + (l * V_COUNT + v) * T_COUNT + t)
                i += 3
            else:
                out.append(S_BASE + (l * V_COUNT + v) * T_COUNT)
                i += 2
        else:
            out.append(seq[i])
            i += 1
    return tuple(out)


# --- the proposals ---------------------------------------------------------------------------

class Transliterator:
    def __init__(self, chars, repertoire):
        self.chars = chars
        self.rep = repertoire
        self.memo = {}
        self.decomposition_memo = {}
        self.letter_by_name = {c.name: cp for cp, c in chars.items()
                               if c.name.startswith("HANGUL LETTER ")}
        self.jamo = self.build_jamo()
        self.canonical_twins = self.index_targets(compatibility=False)
        self.compatibility_twins = self.index_targets(compatibility=True)

    # The compatibility jamo for one conjoining jamo, found by name.
    def compatibility_jamo(self, cp):
        c = self.chars.get(cp)
        if c is None:
            return None
        m = re.fullmatch(r"HANGUL (CHOSEONG|JUNGSEONG|JONGSEONG) (.+)", c.name)
        if m is None:
            return None
        if m.group(2) == "FILLER":
            # The conjoining fillers stand for an empty position, which KS X 1001 writes with
            # its one filler.
            letter = HANGUL_FILLER
        else:
            letter = self.letter_by_name.get("HANGUL LETTER " + m.group(2))
        if letter is None or letter not in self.rep.targets:
            return None
        return letter

    def build_jamo(self):
        """The 19 + 21 + 27 modern jamo as compatibility jamo; all must be found."""
        if HANGUL_FILLER not in self.rep.targets:
            fail("the codec cannot write HANGUL FILLER %s" % u(HANGUL_FILLER))
        tables = {}
        for role, base, count in (("choseong", L_BASE, L_COUNT), ("jungseong", V_BASE, V_COUNT),
                                  ("jongseong", T_BASE + 1, T_COUNT - 1)):
            row = []
            for cp in range(base, base + count):
                letter = self.compatibility_jamo(cp)
                name = self.chars[cp].name if cp in self.chars else "unassigned"
                if letter is None or not (COMPATIBILITY_JAMO[0] <= letter <= COMPATIBILITY_JAMO[1]):
                    fail("modern jamo %s %s has no writable compatibility jamo" % (u(cp), name))
                row.append(letter)
            if len(set(row)) != count:
                fail("two modern %s jamo map to the same compatibility jamo" % role)
            tables[role] = row
        tables["jongseong"] = [HANGUL_FILLER] + tables["jongseong"]
        return tables

    def syllable_filler_form(self, cp):
        l, v, t = hangul_syllable_parts(cp)
        return (HANGUL_FILLER, self.jamo["choseong"][l], self.jamo["jungseong"][v],
                self.jamo["jongseong"][t])

    def index_targets(self, compatibility):
        index = {}
        for cp in sorted(self.rep.targets):
            key = full_decomposition(self.chars, cp, compatibility, self.decomposition_memo)
            index.setdefault(key, []).append(cp)
        return index

    def twin(self, cp, compatibility):
        """A writable character equivalent to cp, either way round (U+00A2 CENT SIGN has no
        decomposition, but U+FFE0 FULLWIDTH CENT SIGN decomposes to it); ASCII first, then the
        lowest code point."""
        key = full_decomposition(self.chars, cp, compatibility, self.decomposition_memo)
        index = self.compatibility_twins if compatibility else self.canonical_twins
        found = [t for t in index.get(key, []) if t != cp]
        return (min(found, key=lambda t: (t >= 0x80, t)),) if found else None

    def is_mark(self, cp):
        c = self.chars.get(cp)
        return c is not None and c.category.startswith("M")

    def may_drop_marks_on(self, cp):
        """Combining marks the codec lacks are dropped only from a Latin, Greek or Cyrillic
        letter or from a spacing accent: U+00E9 becomes e, but U+2270 NEITHER LESS-THAN NOR
        EQUAL TO does not become its opposite, nor KATAKANA LETTER VA another sound."""
        c = self.chars.get(cp)
        if c is None:
            return False
        if c.category == "Sk":
            return True
        return c.category.startswith("L") and c.name.startswith(MARK_DROPPING_SCRIPTS)

    def map_parts(self, parts):
        """Each part of a decomposition proposed in turn, marks dropped as may_drop_marks_on
        allows."""
        parts = compose_jamo(parts)
        may_drop = self.may_drop_marks_on(parts[0])
        out = []
        for i, p in enumerate(parts):
            if i > 0 and may_drop and self.is_mark(p) and p not in self.rep.targets:
                continue
            r = self.propose(p)
            if r is None:
                return None
            out.extend(r[0])
        return tuple(out) if out else None

    def dash(self, c):
        m = re.search(r"\b(TWO|THREE)-EM DASH\b", c.name)
        if m:
            return (HORIZONTAL_BAR,) * {"TWO": 2, "THREE": 3}[m.group(1)]
        if "EM DASH" in c.name:
            return (HORIZONTAL_BAR,)  # KS X 1001's horizontal bar is the dash of Korean text
        if "WAVE DASH" in c.name or "WAVY DASH" in c.name:
            return (FULLWIDTH_TILDE,)
        if "DOUBLE" in c.name and "HYPHEN" in c.name:
            return (EQUALS_SIGN,)
        return (HYPHEN_MINUS,)

    def quotation(self, c):
        if "ANGLE QUOTATION MARK" in c.name:
            mark = LESS_THAN if "LEFT" in c.name else GREATER_THAN
            return (mark, mark) if "DOUBLE" in c.name else (mark,)
        # The direction of the others varies between languages; the ASCII marks have none.
        return (QUOTATION_MARK,) if "DOUBLE" in c.name else (APOSTROPHE,)

    def propose(self, cp):
        """(proposal, rule) for one code point, or None. Writable characters are themselves."""
        if cp in self.memo:
            return self.memo[cp]
        self.memo[cp] = None  # decompositions are acyclic; this only guards against bad data
        result = self.first_rule(cp)
        self.memo[cp] = result
        return result

    def first_rule(self, cp):
        if cp in self.rep.targets:
            return ((cp,), "identity")
        if not self.rep.lacks(cp):
            return None  # a Unicode 1.1 alias: the codec has it, but only as a syllable
        if cp in LOCAL_RULE_BY_CODE:
            name, result = LOCAL_RULE_BY_CODE[cp]
            return (result, name)
        if S_BASE <= cp < S_BASE + S_COUNT:
            return (self.syllable_filler_form(cp), "hangul_syllable")
        c = self.chars.get(cp)
        if c is None:
            return None
        if any(lo <= cp <= hi for lo, hi in CONJOINING_JAMO_RANGES):
            letter = self.compatibility_jamo(cp)
            return ((letter,), "conjoining_jamo") if letter is not None else None
        r = self.twin(cp, compatibility=False)
        if r is not None:
            return (r, "canonical_equivalent")
        if c.decomposition:
            r = self.map_parts(c.decomposition)
            if r is not None:
                return (r, "canonical_decomposition" if c.tag is None
                        else "compatibility_decomposition")
        r = self.twin(cp, compatibility=True)
        if r is not None:
            return (r, "compatibility_equivalent")
        if c.category == "Zs":
            return ((SPACE,), "space_separator")
        if c.category == "Pd":
            return (self.dash(c), "dash_punctuation")
        if c.category.startswith("P") and "QUOTATION MARK" in c.name:
            return (self.quotation(c), "quotation_mark")
        if c.name.endswith("HORIZONTAL ELLIPSIS"):
            return ((HORIZONTAL_ELLIPSIS,), "horizontal_ellipsis")
        return None


# --- building and checking -------------------------------------------------------------------

RULE_ORDER = ([r.name for r in LOCAL_RULES] +
              ["conjoining_jamo", "canonical_equivalent", "canonical_decomposition",
               "compatibility_decomposition", "compatibility_equivalent", "space_separator",
               "dash_punctuation", "quotation_mark", "horizontal_ellipsis"])


def build(chars, rep):
    tr = Transliterator(chars, rep)

    for rule in LOCAL_RULES:
        for cp, result in rule.mapping.items():
            if cp not in chars:
                fail("local rule %s names %s, which is not assigned" % (rule.name, u(cp)))
            if not rep.lacks(cp):
                fail("local rule %s names %s, which the codec has" % (rule.name, u(cp)))
            for r in result:
                if r not in rep.targets:
                    fail("local rule %s maps %s to %s, which the codec lacks"
                         % (rule.name, u(cp), u(r)))

    entries = {}  # code point -> (proposal, rule)
    for cp in sorted(chars):
        if cp > BMP_LAST or not rep.lacks(cp):
            continue
        if S_BASE <= cp < S_BASE + S_COUNT:
            continue  # the library does the syllables itself
        r = tr.propose(cp)
        if r is not None:
            entries[cp] = r

    syllables_lacking = [cp for cp in range(S_BASE, S_BASE + S_COUNT) if rep.lacks(cp)]
    for cp in syllables_lacking:
        form = tr.syllable_filler_form(cp)
        if any(x not in rep.targets for x in form):
            fail("the filler form of %s is not writable" % u(cp))
    return tr, entries, syllables_lacking


def check(rep, entries):
    keys = sorted(entries)
    for cp in keys:
        result, rule = entries[cp]
        if rule not in RULE_ORDER:
            fail("%s: unexpected rule %s" % (u(cp), rule))
        if not rep.lacks(cp):
            fail("%s has a proposal but the codec has it" % u(cp))
        if not result and rule not in DROPPING_RULES:
            fail("%s: rule %s proposes nothing" % (u(cp), rule))
        if len(result) > MAX_RESULT_LEN:
            fail("%s: a proposal of %d code points; the engine takes %d"
                 % (u(cp), len(result), MAX_RESULT_LEN))
        for r in result:
            if r not in rep.targets:
                fail("%s: proposal %s contains %s, which the codec cannot write"
                     % (u(cp), text(result), u(r)))
    # Anchors: one case of each of the main rules, as the library's users will see them.
    anchors = {0x00E9: (0x0065,), 0xFB01: (0x0066, 0x0069), 0x2014: (HORIZONTAL_BAR,),
               0x00A0: (SPACE,), 0x1100: (0x3131,), 0x00C5: (0x212B,), 0x2155: (0x31, 0x2F, 0x35),
               0x20A9: (0xFFE6,)}
    for cp, expected in anchors.items():
        got = entries.get(cp, (None,))[0]
        if got != expected:
            fail("%s: proposal %s, expected %s" % (u(cp), text(got or ()), text(expected)))
    for cp in (0xFAD2, 0x2270, 0x30F7):
        if cp in entries:
            fail("%s must get no proposal, got %s" % (u(cp), text(entries[cp][0])))
    for rule in LOCAL_RULES:
        used = [cp for cp in rule.mapping if cp in entries and entries[cp][1] == rule.name]
        if len(used) != len(rule.mapping):
            fail("local rule %s is shadowed for some of its characters" % rule.name)


def c_array(values, fmt, per_line):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + " ".join(fmt % v + "," for v in values[i:i + per_line]))
    return "\n".join(lines)


def render(tr, entries, syllables_lacking, counts):
    pool = []
    offsets = {}
    rows = []
    for cp in sorted(entries):
        result = entries[cp][0]
        if result not in offsets:
            offsets[result] = len(pool)
            pool.extend(result)
        rows.append((cp, offsets[result], len(result)))
    if len(pool) > 0xFFFF:
        fail("the pool has %d code points; offsets are 16-bit" % len(pool))
    if any(c > BMP_LAST for c in pool):
        fail("a proposal holds a code point beyond the BMP; the pool is 16-bit")
    if [r[0] for r in rows] != sorted(set(r[0] for r in rows)):
        fail("entries are not sorted")
    max_len = max(r[2] for r in rows)

    bitmap = [0] * ((S_COUNT + 7) // 8)
    lacking = set(syllables_lacking)
    for i in range(S_COUNT):
        if S_BASE + i not in lacking:
            bitmap[i >> 3] |= 1 << (i & 7)

    regen = "python3 %s %s %s %s" % (GENERATOR_PATH, UNICODE_DATA_PATH, KSX1001_TABLES_PATH,
                                     OUTPUT_PATH)
    out = []
    out.append("// generated by %s from %s and %s; do not edit."
               % (GENERATOR_PATH, UNICODE_DATA_PATH, KSX1001_TABLES_PATH))
    out.append("// SPDX-License-Identifier: LGPL-2.1-or-later")
    out.append("// Regenerate: " + regen)
    out.append("//")
    out.append("// Proposals of the transliteration library for the BMP characters ISO-2022-KR lacks,")
    out.append("// by rule (see the generator's docstring and LOCAL_RULES):")
    for rule in RULE_ORDER:
        out.append("//   %-34s %5d" % (rule, counts.get(rule, 0)))
    out.append("//   %-34s %5d (arithmetic in the library)" % ("hangul_syllable",
                                                               len(syllables_lacking)))
    out.append("// %d entries, %d distinct proposals in a pool of %d code points, longest %d."
               % (len(rows), len(offsets), len(pool), max_len))
    out.append("#ifndef ICV_TRANSLIT_TRANSLIT_TABLES_H")
    out.append("#define ICV_TRANSLIT_TRANSLIT_TABLES_H")
    out.append("")
    out.append("#include <cstddef>")
    out.append("#include <cstdint>")
    out.append("")
    out.append("struct translit_entry {")
    out.append("    uint16_t code;    // the character")
    out.append("    uint16_t offset;  // its proposal in translit_pool")
    out.append("    uint16_t length;  // code points; 0 drops the character")
    out.append("};")
    out.append("")
    out.append("inline constexpr size_t TRANSLIT_LONGEST_PROPOSAL = %d;" % max_len)
    out.append("inline constexpr size_t TRANSLIT_POOL_LEN = %d;" % len(pool))
    out.append("inline constexpr uint16_t translit_pool[TRANSLIT_POOL_LEN] = {")
    out.append(c_array(pool, "0x%04X", 10))
    out.append("};")
    out.append("")
    out.append("inline constexpr size_t TRANSLIT_ENTRIES_LEN = %d;" % len(rows))
    out.append("// sorted by code")
    out.append("inline constexpr translit_entry translit_entries[TRANSLIT_ENTRIES_LEN] = {")
    out.append(c_array(rows, "{0x%04X, %d, %d}", 4))
    out.append("};")
    out.append("")
    out.append("// Hangul syllables: U+AC00 + (L * 21 + V) * 28 + T.")
    out.append("inline constexpr uint32_t TRANSLIT_SYLLABLE_FIRST = 0x%04X;" % S_BASE)
    out.append("inline constexpr uint32_t TRANSLIT_SYLLABLE_COUNT = %d;" % S_COUNT)
    out.append("inline constexpr uint32_t TRANSLIT_JUNGSEONG_COUNT = %d;" % V_COUNT)
    out.append("inline constexpr uint32_t TRANSLIT_JONGSEONG_COUNT = %d;" % T_COUNT)
    out.append("inline constexpr uint16_t TRANSLIT_HANGUL_FILLER = 0x%04X;" % HANGUL_FILLER)
    for role, count in (("choseong", L_COUNT), ("jungseong", V_COUNT), ("jongseong", T_COUNT)):
        note = " (slot 0: no final, the filler)" if role == "jongseong" else ""
        out.append("// compatibility jamo of the modern %s%s" % (role, note))
        out.append("inline constexpr uint16_t translit_%s[%d] = {" % (role, count))
        out.append(c_array(tr.jamo[role], "0x%04X", 10))
        out.append("};")
    out.append("// bit (i & 7) of byte i / 8: syllable U+AC00 + i is one the codec has")
    out.append("inline constexpr uint8_t translit_ksx1001_syllables[%d] = {" % len(bitmap))
    out.append(c_array(bitmap, "0x%02X", 16))
    out.append("};")
    out.append("")
    out.append("#endif  // ICV_TRANSLIT_TRANSLIT_TABLES_H")
    return "\n".join(out) + "\n", len(rows), len(offsets), len(pool), max_len


def write_atomically(path, content):
    directory = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(dir=directory, prefix=".gen_translit_", suffix=".tmp")
    try:
        with os.fdopen(fd, "w", encoding="ascii", newline="\n") as f:
            f.write(content)
        os.chmod(tmp, 0o644)
        os.replace(tmp, path)
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


def main(argv):
    if len(argv) != 4:
        print("usage: %s UnicodeData.txt ksx1001_tables.h translit_tables.h" % argv[0],
              file=sys.stderr)
        return 2
    try:
        chars = read_unicode_data(argv[1])
        rep = Repertoire(read_repertoire(argv[2]))
        tr, entries, syllables_lacking = build(chars, rep)
        check(rep, entries)
        counts = {}
        for _, rule in entries.values():
            counts[rule] = counts.get(rule, 0) + 1
        content, n_rows, n_distinct, n_pool, max_len = render(tr, entries, syllables_lacking,
                                                              counts)
        write_atomically(argv[3], content)
    except (GeneratorError, OSError, ValueError) as e:
        print("%s: error: %s" % (PROG, e), file=sys.stderr)
        return 1

    print("%s: wrote %s" % (PROG, argv[3]), file=sys.stderr)
    for rule in RULE_ORDER:
        print("  %-34s %5d" % (rule, counts.get(rule, 0)), file=sys.stderr)
    print("  %-34s %5d (arithmetic in the library)" % ("hangul_syllable", len(syllables_lacking)),
          file=sys.stderr)
    print("  %d entries, %d distinct proposals, pool %d code points, longest %d"
          % (n_rows, n_distinct, n_pool, max_len), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

# SPDX-License-Identifier: LGPL-2.1-or-later
"""The registry of codecs (encodings/codecs.def), the codecs' samples (tests/codec_samples.def)
and the pairs a build made modules for (<build>/registry/pairs.def), for the scripts.

    import icv_registry                    # tools/ on sys.path
    icv_registry.codecs()                  # [Codec], in the registry's order
    icv_registry.codec("ISO2022-KR")       # one of them, by canonical name
    icv_registry.samples()                 # {canonical: Sample}
    icv_registry.pairs(build)              # [(from, to)]

The files are C preprocessor input, read here as the C++ code reads them: one macro call per
entry, its arguments strings, numbers and names; adjacent strings are one string.
"""

import collections
import os
import re

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

Codec = collections.namedtuple("Codec", [
    "canonical", "prefix", "header", "code_unit", "max_bytes", "characters", "private_data",
    "fuzz_model", "libc_name", "python_name", "icu_name", "aliases"])

Sample = collections.namedtuple("Sample", [
    "canonical", "alias", "a", "b", "ga", "lacking", "lacking_as_iso2022kr", "illegal", "mark",
    "dropped_mark", "astral", "mixed", "seeds"])

_TOKEN = re.compile(r'"((?:[^"\\]|\\.)*)"|([A-Za-z0-9_.+-]+)|(,)|(\()|(\))')


def _entries(path, macro):
    """The argument lists of every call of `macro` in `path`, each a list of strings."""
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"//[^\n]*", "", f.read())
    entries = []
    for call in re.finditer(r"\b%s\(" % macro, text):
        arguments, current, depth = [], None, 0
        for token in _TOKEN.finditer(text, call.end()):
            string, word, comma, opening, closing = token.groups()
            if opening:
                depth += 1
            elif closing and depth:
                depth -= 1
            elif closing:
                break
            elif comma:
                arguments.append(current)
                current = None
            elif string is not None:
                current = (current or "") + string  # adjacent strings join
            else:
                current = word
        arguments.append(current)
        entries.append(arguments)
    return entries


def codecs():
    made = []
    for fields in _entries(os.path.join(SOURCE, "encodings", "codecs.def"), "ICV_CODEC"):
        fixed = fields[:11]
        made.append(Codec(*fixed[:3], int(fixed[3]), int(fixed[4]), *fixed[5:], fields[11:]))
    return made


def codec(canonical):
    for c in codecs():
        if c.canonical == canonical:
            return c
    raise KeyError("no codec of encodings/codecs.def is named %s" % canonical)


def _bytes(hex_text):
    return bytes.fromhex(hex_text)


def samples():
    made = {}
    path = os.path.join(SOURCE, "tests", "codec_samples.def")
    for fields in _entries(path, "ICV_SAMPLE"):
        canonical, alias, *texts, seeds = fields
        made[canonical] = Sample(canonical, alias, *map(_bytes, texts),
                                 [_bytes(s) for s in seeds.split("|") if s])
    return made


def pairs(build):
    """The (from, to) pairs the build made modules for."""
    path = os.path.join(build, "registry", "pairs.def")
    return [(f[0], f[1]) for f in _entries(path, "ICV_PAIR")]


def ascii_in(sample, text):
    """ASCII `text` in the sample's codec, unit by unit, spelled as its "A" is."""
    return b"".join(sample.a.replace(b"A", bytes([ord(ch)])) for ch in text)

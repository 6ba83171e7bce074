#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Our codeset detection (icvconv --detect) beside uchardet and charset-normalizer, on samples
of real text in each codeset our detection knows, of 64 bytes to 1 MB.

The texts are this machine's own. Korean: vim's Korean tutor, the Korean manual pages and the
Korean message catalogs (the translations in /usr/share/locale/ko). Latin-script text: vim's
tutors in the languages written in Latin letters. English, for ASCII: vim's English tutor and
the English manual pages (their lines that are all ASCII). Each sample is a stretch of whole
characters of one corpus, as long as fits the length, made into its codeset by Python's codecs.
The CP949 samples must hold an extension code: they are stretches around the modern syllables
of the Korean texts that KS X 1001 lacks (떄, a common misspelling of 때, in the xz, xzgrep,
fuser, killall and pstree pages and in message catalogs, 핧 in the apropos page, and a few
others), each placed at a different point of its sample. The EUC-KR and ISO-2022-KR samples are stretches
that hold none.

A detector is right when it names the sample's codeset (names compared through our registry,
so UHC is CP949; for UTF-16 with a mark, UTF-16 and the name of its byte order are both
right). It reads right when Python's codec of the name it gave decodes the sample to its text,
a leading mark aside: EUC-KR for pure KS X 1001 text, which CP949 also reads, is not right but
reads right.

Usage: tools/compare_detectors.py [--build DIR] [--scale S]
       tools/compare_detectors.py --write-fixtures DIR
  --build DIR  the build tree whose bin/icvconv and lib/libicv.so are ours (default: build)
  --scale S    samples per cell, times S (default 1: 20 of each length up to 4 KiB, 10 of
               64 KiB, 4 of 1 MB)
Prints the two tables in Markdown, as the README shows them, and every wrong answer. A
detector that is not installed is left out, with a note. --write-fixtures writes one sample
of 64 and one of 512 bytes for each codeset into DIR instead (the tests' fixtures,
tests/framework/detect_samples). Exit status 0, or 2 when ours or the texts are missing.
"""

import argparse
import codecs
import ctypes
import glob
import gzip
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile

LENGTHS = [64, 256, 1024, 4096, 65536, 1048576]
PER_LENGTH = {64: 20, 256: 20, 512: 20, 1024: 20, 4096: 20, 65536: 10, 1048576: 4}
LATIN_TUTORS = ["ca", "cs", "da", "de", "eo", "es", "fr", "hr", "hu", "it", "lv", "nb", "nl",
                "pl", "pt", "sk", "sv", "tr"]
TUTOR_DIR = "/usr/share/vim/vim90/tutor"

# label, corpus, Python codec, mark, the names that are right
CODESETS = [
    ("ASCII (English)", "english", "ascii", b"", {"ASCII"}),
    ("UTF-8", "korean", "utf-8", b"", {"UTF-8"}),
    ("UTF-8 with a mark", "korean", "utf-8", codecs.BOM_UTF8, {"UTF-8"}),
    ("UTF-16LE with a mark", "korean", "utf-16-le", codecs.BOM_UTF16_LE, {"UTF-16", "UTF-16LE"}),
    ("UTF-16BE with a mark", "korean", "utf-16-be", codecs.BOM_UTF16_BE, {"UTF-16", "UTF-16BE"}),
    ("UTF-16LE", "korean", "utf-16-le", b"", {"UTF-16LE"}),
    ("UTF-16BE", "korean", "utf-16-be", b"", {"UTF-16BE"}),
    ("UTF-16LE with a mark, Latin", "latin", "utf-16-le", codecs.BOM_UTF16_LE,
     {"UTF-16", "UTF-16LE"}),
    ("UTF-16BE with a mark, Latin", "latin", "utf-16-be", codecs.BOM_UTF16_BE,
     {"UTF-16", "UTF-16BE"}),
    ("UTF-16LE, Latin", "latin", "utf-16-le", b"", {"UTF-16LE"}),
    ("UTF-16BE, Latin", "latin", "utf-16-be", b"", {"UTF-16BE"}),
    ("ISO-2022-KR", "korean-ksx1001", "iso2022_kr", b"", {"ISO2022-KR"}),
    ("EUC-KR", "korean-ksx1001", "euc_kr", b"", {"EUC-KR"}),
    ("CP949 (extension syllables)", "korean-extension", "cp949", b"", {"CP949"}),
    ("JOHAB", "korean", "johab", b"", {"JOHAB"}),
]

# Our canonical names as Python's codecs name them.
PYTHON_CODEC = {"ASCII": "ascii", "UTF-8": "utf-8", "UTF-16": "utf-16", "UTF-16LE": "utf-16-le",
                "UTF-16BE": "utf-16-be", "ISO2022-KR": "iso2022_kr", "EUC-KR": "euc_kr",
                "CP949": "cp949", "JOHAB": "johab"}


# ---- the texts

def mo_translations(path):
    """The translated strings of a gettext catalog."""
    data = open(path, "rb").read()
    order = "<" if struct.unpack("<I", data[:4])[0] == 0x950412DE else ">"
    count, _, translations = struct.unpack(order + "III", data[8:20])
    strings = []
    for i in range(count):
        length, offset = struct.unpack(order + "II", data[translations + 8 * i:translations + 8 * i + 8])
        text = data[offset:offset + length].decode("utf-8", "replace")
        strings.extend(s for s in text.split("\0") if s)
    return strings[1:] if strings and strings[0].startswith("Project-Id") else strings


def unique_man_pages(pattern):
    seen, texts = set(), []
    for path in sorted(glob.glob(pattern)):
        data = gzip.open(path).read()
        digest = hashlib.sha256(data).digest()
        if digest not in seen:
            seen.add(digest)
            texts.append(data.decode("utf-8", "replace"))
    return texts


def korean_text():
    parts = [open(os.path.join(TUTOR_DIR, "tutor.ko.utf-8"), encoding="utf-8").read()]
    parts += unique_man_pages("/usr/share/man/ko/man*/*.gz")
    for path in sorted(glob.glob("/usr/share/locale/ko/LC_MESSAGES/*.mo")):
        parts.append("\n".join(mo_translations(path)))
    return "\n".join(parts)


def latin_text():
    parts = []
    for language in LATIN_TUTORS:
        path = os.path.join(TUTOR_DIR, "tutor.%s.utf-8" % language)
        if os.path.exists(path):
            parts.append(open(path, encoding="utf-8").read())
    return "\n".join(parts)


def english_text(enough=1_300_000):
    parts = [open(os.path.join(TUTOR_DIR, "tutor.utf-8"), encoding="utf-8").read()]
    size = len(parts[0])
    for text in unique_man_pages("/usr/share/man/man1/*.gz"):
        lines = [line for line in text.splitlines() if line.isascii()]
        parts.append("\n".join(lines))
        size += len(parts[-1])
        if size >= enough:
            break
    return "\n".join(line for line in "\n".join(parts).splitlines() if line.isascii())


def in_ksx1001(c):
    """Whether a character is a single byte or one KS X 1001 code in EUC-KR (Python's euc_kr
    also writes the syllables KS X 1001 lacks, as eight-byte filler forms)."""
    try:
        return len(c.encode("euc_kr")) <= 2
    except UnicodeEncodeError:
        return False


def encodable(c, codec):
    try:
        c.encode(codec)
        return True
    except UnicodeEncodeError:
        return False


def without_what_it_lacks(text, codec, ksx1001_only):
    """The text less the characters the codeset lacks."""
    keep = {c: in_ksx1001(c) if ksx1001_only else encodable(c, codec) for c in set(text)}
    return "".join(c for c in text if keep[c])


def is_extension_syllable(c):
    return "\uac00" <= c <= "\ud7a3" and not in_ksx1001(c)


# ---- the samples

def encoded(text, codec, mark):
    return mark + text.encode(codec)


def fitting_stretch(text, start, codec, mark, length):
    """The longest text[start:start + n] whose encoding fits `length` bytes; None when even one
    character cannot be encoded."""
    low, high = 0, 1
    def fits(n):
        return len(encoded(text[start:start + n], codec, mark)) <= length
    try:
        while start + high <= len(text) and fits(high):
            low, high = high, high * 2
        high = min(high, len(text) - start + 1)
        while high - low > 1:
            middle = (low + high) // 2
            if fits(middle):
                low = middle
            else:
                high = middle
    except UnicodeEncodeError:
        return None
    return text[start:start + low]


def stretches(corpus, codec, mark, length, count, extension_points, holds):
    """`count` stretches of the corpus (read as a ring) that fit `length` bytes in the codec,
    each with a character for which `holds` is true; with extension_points, each around one of
    those places of the corpus."""
    ring = corpus + "\n" + corpus
    found = []
    attempt = 0
    while len(found) < count and attempt < count * 50:
        if extension_points:
            point = extension_points[(len(found) + attempt) % len(extension_points)]
            share = (((len(found) + 0.5) * 0.618 + attempt * 0.29) % 1.0)
            estimate = max(1, length // 2)
            start = max(0, point - int(share * estimate))
        else:
            start = (len(corpus) * (2 * len(found) + 1) // (2 * count) + attempt * 977) % len(corpus)
        attempt += 1
        text = fitting_stretch(ring, start, codec, mark, length)
        if not text or len(encoded(text, codec, mark)) < length * 0.9:
            continue
        if extension_points and not any(start <= p < start + len(text) for p in extension_points):
            continue
        if not any(holds(c) for c in text):
            continue
        found.append(text)
    return found


def make_samples(directory, scale, lengths=LENGTHS, name_of=None):
    texts = {"korean": korean_text(), "latin": latin_text(), "english": english_text()}
    hangul = lambda c: "\uac00" <= c <= "\ud7a3"
    samples = []  # (label, length, path, text, right names)
    extension_syllables = 0
    for row, (label, corpus, codec, mark, right) in enumerate(CODESETS):
        text = without_what_it_lacks(texts[corpus.split("-")[0]], codec,
                                     corpus == "korean-ksx1001")
        points = None
        holds = hangul if corpus.startswith("korean") else lambda c: c > "\x7f"
        if corpus == "korean-extension":
            points = [i for i, c in enumerate(text) if is_extension_syllable(c)]
            extension_syllables = len(points)
            holds = is_extension_syllable
        if corpus == "english":
            holds = lambda c: True
        for length in lengths:
            count = max(1, int(PER_LENGTH[length] * scale))
            for n, stretch in enumerate(stretches(text, codec, mark, length, count, points, holds)):
                name = name_of(label, length) if name_of else "%d-%d-%d" % (row, length, n)
                path = os.path.join(directory, name)
                with open(path, "wb") as f:
                    f.write(encoded(stretch, codec, mark))
                samples.append((label, length, path, stretch, right))
    return samples, extension_syllables


# ---- the detectors

class registry:
    """Names through our library's registry."""
    def __init__(self, library):
        self.lib = ctypes.CDLL(library)
        self.lib.icv_canonical_name.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t]

    def canonical(self, name):
        if not name:
            return None
        out = ctypes.create_string_buffer(128)
        if self.lib.icv_canonical_name(name.encode(), out, len(out)) != 0:
            return name.upper()
        return out.value.decode().upper()


def answers_by_lines(command, paths, batch=400):
    """Runs `command` on the paths in batches; its lines are 'PATH: NAME ...'."""
    answers = {}
    for i in range(0, len(paths), batch):
        chunk = paths[i:i + batch]
        run = subprocess.run(command + chunk, capture_output=True, text=True)
        for line in run.stdout.splitlines():
            path, _, rest = line.partition(": ")
            name = rest.split(" ")[0] if rest else None
            answers[path] = None if name in (None, "", "unknown") else name
    return answers


def ours(build, paths):
    return answers_by_lines([os.path.join(build, "bin", "icvconv"), "--detect"], paths)


def uchardet(paths):
    return answers_by_lines(["uchardet"], paths)


def charset_normalizer(paths):
    from charset_normalizer import from_bytes
    answers = {}
    for path in paths:
        best = from_bytes(open(path, "rb").read()).best()
        answers[path] = best.encoding if best is not None else None
    return answers


def detectors(build):
    found = [("ours", "icvconv --detect", lambda paths: ours(build, paths))]
    notes = []
    if shutil.which("uchardet"):
        version = subprocess.run(["uchardet", "--version"], capture_output=True,
                                 text=True).stdout.split("Version")[-1].split()[0]
        found.append(("uchardet", "uchardet %s" % version, uchardet))
    else:
        notes.append("uchardet is not installed (Debian: uchardet); left out")
    try:
        import charset_normalizer as cn
        found.append(("charset-normalizer", "charset-normalizer %s" % cn.__version__,
                      charset_normalizer))
    except ImportError:
        notes.append("charset-normalizer is not installed (Debian: python3-charset-normalizer);"
                     " left out")
    return found, notes


def reads_right(codec, data, text):
    try:
        decoded = data.decode(codec)
    except (LookupError, UnicodeDecodeError, ValueError):
        return False
    return decoded.lstrip("\ufeff") == text


# ---- the tables

def table(labels, cells, keys, counts):
    """A Markdown table: a row per codeset, a column per length, in each cell every detector's
    count of the samples."""
    lines = ["| codeset | " + " | ".join(size_name(n) for n in LENGTHS) + " |",
             "|---|" + "---:|" * len(LENGTHS)]
    for label in labels:
        row = [label]
        for length in LENGTHS:
            got = cells.get((label, length))
            row.append("-" if got is None else
                       " / ".join(str(got[k]) for k in keys) + " of %d" % counts[(label, length)])
        lines.append("| %s |" % " | ".join(row))
    return "\n".join(lines)


def fixture_name(label, length):
    """"UTF-16LE with a mark, Latin", 64 -> "utf-16le-with-a-mark-latin.64"."""
    slug = "".join(c if c.isalnum() or c == "-" else " " for c in label.lower())
    return "-".join(slug.split()) + ".%d" % length


def write_fixtures(directory):
    os.makedirs(directory, exist_ok=True)
    samples, _ = make_samples(directory, 1 / 20, lengths=[64, 512], name_of=fixture_name)
    for label, length, path, _, _ in samples:
        print("%-40s %s" % (os.path.basename(path), label))
    return 0


def size_name(n):
    if n >= 1048576:
        return "%d MB" % (n // 1048576)
    if n >= 1024:
        return "%d KiB" % (n // 1024)
    return "%d bytes" % n


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--write-fixtures", metavar="DIR")
    args = parser.parse_args()
    if args.write_fixtures:
        return write_fixtures(args.write_fixtures)
    library = os.path.join(args.build, "lib", "libicv.so")
    if not os.path.exists(os.path.join(args.build, "bin", "icvconv")) or not os.path.exists(library):
        print("compare_detectors: no icvconv and libicv in %s (build first)" % args.build,
              file=sys.stderr)
        return 2
    if not os.path.exists(os.path.join(TUTOR_DIR, "tutor.ko.utf-8")):
        print("compare_detectors: vim's Korean tutor is missing (Debian: vim-runtime)",
              file=sys.stderr)
        return 2
    names = registry(library)
    found, notes = detectors(args.build)
    with tempfile.TemporaryDirectory(prefix="icv-detectors.") as directory:
        samples, extension_points = make_samples(directory, args.scale)
        paths = [s[2] for s in samples]
        answers = {key: detect(paths) for key, _, detect in found}
        right, readable, counts = {}, {}, {}
        wrong_answers = {}
        for label, length, path, text, right_names in samples:
            data = open(path, "rb").read()
            counts[(label, length)] = counts.get((label, length), 0) + 1
            for key, _, _ in found:
                answer = answers[key].get(path)
                canonical = names.canonical(answer)
                r = right.setdefault((label, length), {k: 0 for k, _, _ in found})
                d = readable.setdefault((label, length), {k: 0 for k, _, _ in found})
                if canonical in right_names:
                    r[key] += 1
                else:
                    wrong = wrong_answers.setdefault((key, label), {})
                    wrong[answer] = wrong.get(answer, 0) + 1
                if answer and reads_right(PYTHON_CODEC.get(canonical, answer), data, text):
                    d[key] += 1
    keys = [key for key, _, _ in found]
    labels = [c[0] for c in CODESETS]
    print("Detectors: %s." % ", ".join(description for _, description, _ in found))
    for note in notes:
        print("Note: %s." % note)
    print("Samples: %d, in cells of %s; CP949 samples around %d extension syllables of the"
          " Korean texts." % (len(samples), " / ".join(keys), extension_points))
    print()
    print("Right (named the codeset):")
    print()
    print(table(labels, right, keys, counts))
    print()
    print("Reads right (its codec decodes the sample to the text):")
    print()
    print(table(labels, readable, keys, counts))
    print()
    totals = {k: sum(right[c][k] for c in right) for k in keys}
    print("Right in all: " + ", ".join("%s %d of %d" % (k, totals[k], len(samples)) for k in keys))
    print()
    print("Wrong answers, by detector and codeset:")
    for (key, label), wrong in sorted(wrong_answers.items()):
        print("  %s, %s: %s" % (key, label, ", ".join("%s x%d" % (a, n) for a, n in
                                                       sorted(wrong.items(), key=lambda x: -x[1]))))
    return 0


if __name__ == "__main__":
    sys.exit(main())

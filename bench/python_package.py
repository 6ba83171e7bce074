#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""The package icv's codecs against Python's own, on the bench's Korean prose.

icv_bench (make bench) runs this script after bench/python_codecs.py, with the package of its
build on PYTHONPATH and the interpreter the package was built for, and puts its figures in a
table of the summary. By hand:

    PYTHONPATH=build-release/python python3 bench/python_package.py \\
        --prose build-release/bench/data/prose.ucs2le

The codesets are those of the registry (encodings/codecs.def, read through
tools/icv_registry.py) that are not forms of Unicode and that Python has a codec for; one the
framework does not convert text to and from yet gets a row that says so, and is timed from
the day it does. The text is the prose (UCS-2LE) repeated to at least --megabytes MiB, as the
bench's large prose is, in each codeset as Python's codec writes it; ours must write the same
bytes and read the same text back before it is timed.

What is timed, ours ("icv:<codeset>") and Python's codec alike: str.encode of the text,
bytes.decode of its bytes, a TextIOWrapper reading a file of them line by line, and the
same str.encode and bytes.decode in 1, 2, 4 and 8 threads at once, each thread converting the
whole text. Each of --repeat samples runs the conversion as often as fills --min-time seconds,
of the process's CPU time (as the bench's other single-threaded figures are timed) or, for
threads, of the wall clock; ours and Python's samples are taken by turns, so that a change of
the machine's load falls on both. A figure is the best sample as MB/s of the codeset's bytes
(for threads, of all the threads' bytes together).

Prints one line per row, "PACKAGE<TAB>codeset<TAB>case<TAB>ours bytes/s<TAB>spread<TAB>
Python's bytes/s<TAB>spread<TAB>wanted ratio<TAB>status", then the same as a table; --json
writes the raw timings.
"""

import argparse
import io
import json
import os
import re
import sys
import tempfile
import threading
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tools"))
import icv_registry  # noqa: E402

import icv  # noqa: E402,F401 - registers the codecs icv:<codeset>
from icv import _framework  # noqa: E402

# The figures the package is held to, ours over Python's, by codeset and case.
WANTED = {
    "ISO2022-KR": {"str.encode": 10, "bytes.decode": 10, "TextIOWrapper lines": 3},
    "CP949": {"str.encode": 3, "bytes.decode": 3, "TextIOWrapper lines": 3},
    "EUC-KR": {"str.encode": 3, "bytes.decode": 3, "TextIOWrapper lines": 3},
}
THREAD_COUNTS = (1, 2, 4, 8)


def compared_codecs():
    """(canonical name, Python's codec) of the registry's codecs that are not forms of Unicode
    (whose private data, in the registry, is a Unicode word or stream state)."""
    return [(c.canonical, c.python_name) for c in icv_registry.codecs()
            if c.python_name and not c.private_data.startswith("unicode")]


def large_prose(path, megabytes):
    with open(path, "rb") as f:
        prose = f.read()
    copies = -(-(megabytes << 20) // len(prose))  # at least that many bytes of UCS-2LE
    return prose.decode("utf-16-le") * copies


def read_lines(path, encoding):
    with open(path, encoding=encoding) as f:
        for _ in f:
            pass


def threads_text(count):
    return "1 thread" if count == 1 else "%d threads" % count


def in_threads(count, work):
    """`work` in `count` threads at once; what each returned."""
    start = threading.Barrier(count)
    results = [None] * count

    def run(i):
        start.wait()
        results[i] = work()

    threads = [threading.Thread(target=run, args=(i,)) for i in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def samples_by_turns(runs, repeat, min_time, clock):
    """Seconds per call of each run by `clock`, `repeat` samples of each, taken by turns."""
    rounds = []
    for run in runs:
        start = clock()
        run()
        once = clock() - start
        rounds.append(max(1, int(min_time / max(once, 1e-6)) + 1))
    times = [[] for _ in runs]
    for _ in range(repeat):
        for run, count, samples in zip(runs, rounds, times):
            start = clock()
            for _ in range(count):
                run()
            samples.append((clock() - start) / count)
    return times


def first_difference(expected, actual):
    for i, (a, b) in enumerate(zip(expected, actual)):
        if a != b:
            return "differs from byte or character %d on" % i
    return "%d long where %d was expected" % (len(actual), len(expected))


class Rows:
    """The rows of the table, and their raw timings."""

    def __init__(self):
        self.raw = []

    def add(self, codeset, case, size, ours=None, theirs=None, status="ok"):
        def rate(times):
            return size / min(times) if times else 0.0

        def spread(times):
            return (max(times) - min(times)) / max(times) if times and len(times) > 1 else 0.0

        ours, theirs = ours or [], theirs or []
        wanted = WANTED.get(codeset, {}).get(case, 0)
        print("PACKAGE\t%s\t%s\t%.1f\t%.4f\t%.1f\t%.4f\t%g\t%s" % (
            codeset, case, rate(ours), spread(ours), rate(theirs), spread(theirs), wanted,
            status), flush=True)
        self.raw.append({"codeset": codeset, "case": case, "bytes": size, "ours": ours,
                         "python": theirs, "wanted": wanted, "status": status,
                         "ours_bytes_per_second": rate(ours),
                         "python_bytes_per_second": rate(theirs)})

    def print_table(self):
        print("%-12s %-26s %10s %10s %7s %7s" % ("codeset", "case", "icv MB/s", "Python",
                                                  "ratio", "wanted"))
        for row in self.raw:
            ours, theirs = row["ours_bytes_per_second"], row["python_bytes_per_second"]
            if row["status"] != "ok":
                print("%-12s %-26s %s" % (row["codeset"], row["case"], row["status"]))
                continue
            print("%-12s %-26s %10.0f %10.0f %6.1fx %7s" % (
                row["codeset"], row["case"], ours / 1e6, theirs / 1e6, ours / theirs,
                "%gx" % row["wanted"] if row["wanted"] else "-"))


def in_repertoire(text, codec):
    """`text` without the characters Python's `codec` cannot write."""
    lacking = [c for c in set(text) if not c.encode(codec, "ignore")]
    return text.translate(dict.fromkeys(map(ord, lacking)))


def problem_of(text, data, path, ours):
    """Empty when our codec writes `data` for `text`, reads `text` back from it, and a
    TextIOWrapper reads the lines of `text` from the file at `path`."""
    written = text.encode(ours)
    if written != data:
        return "str.encode " + first_difference(data, written)
    read = data.decode(ours)
    if read != text:
        return "bytes.decode " + first_difference(text, read)
    with open(path, encoding=ours) as f:
        if list(f) != io.StringIO(text).readlines():
            return "the lines a TextIOWrapper reads differ"
    return ""


def conversions(text, data, path):
    """(case, threads, clock, the conversion given a codec's name, what ours must give or
    None). One thread's conversion is timed in CPU time, as the bench's other single-threaded
    figures are; threads at once by the wall clock."""
    cpu, wall = time.process_time, time.perf_counter
    cases = [
        ("str.encode", 1, cpu, lambda name: text.encode(name), None),
        ("bytes.decode", 1, cpu, lambda name: data.decode(name), None),
        ("TextIOWrapper lines", 1, cpu, lambda name: read_lines(path, name), None),
    ]
    for n in THREAD_COUNTS:
        cases.append(("str.encode, " + threads_text(n), n, wall,
                      lambda name, n=n: in_threads(n, lambda: text.encode(name)), [data] * n))
        cases.append(("bytes.decode, " + threads_text(n), n, wall,
                      lambda name, n=n: in_threads(n, lambda: data.decode(name)), [text] * n))
    return cases


def measure_codeset(rows, codeset, python, prose, arguments, selected):
    def chosen(case):
        return selected("python_package/%s/%s" % (codeset, case))

    if not any(chosen(case) for case, *_ in conversions("", b"", "")):
        return
    ours = "icv:" + codeset.lower()
    if _framework.unicode_pairs().get(codeset) != (True, True):
        rows.add(codeset, "(every case)", 0,
                 status="not timed: the framework does not convert text to and from it yet")
        return
    text = in_repertoire(prose, python)
    data = text.encode(python)
    size = len(data)
    with tempfile.TemporaryDirectory(dir=arguments.work_dir) as directory:
        path = os.path.join(directory, "prose")
        with open(path, "wb") as f:
            f.write(data)
        problem = problem_of(text, data, path, ours)
        if problem:
            rows.add(codeset, "(every case)", size, status="not timed: " + problem)
            return
        for case, threads, clock, work, expected in conversions(text, data, path):
            if not chosen(case):
                continue
            if expected is not None and work(ours) != expected:
                rows.add(codeset, case, size * threads, status="not timed: a thread's "
                         "result differs")
                continue
            mine, theirs = samples_by_turns([lambda: work(ours), lambda: work(python)],
                                            arguments.repeat, arguments.min_time, clock)
            rows.add(codeset, case, size * threads, mine, theirs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--prose", required=True, help="the bench's prose, UCS-2LE")
    parser.add_argument("--megabytes", type=int, default=32,
                        help="MiB of UCS-2LE the prose is repeated to (default 32)")
    parser.add_argument("--repeat", type=int, default=5, help="samples per figure (default 5)")
    parser.add_argument("--min-time", type=float, default=0.2,
                        help="seconds each sample runs for at least (default 0.2)")
    parser.add_argument("--filter", default="",
                        help="time only the rows whose name python_package/CODESET/CASE "
                             "this regular expression finds")
    parser.add_argument("--work-dir", help="where the file read line by line is written")
    parser.add_argument("--json", help="write the raw timings here")
    parser.add_argument("--no-table", action="store_true",
                        help="print only the PACKAGE lines (icv_bench prints its own table)")
    arguments = parser.parse_args()
    pattern = re.compile(arguments.filter) if arguments.filter not in ("", "all") else None

    def selected(name):
        return pattern is None or pattern.search(name) is not None

    prose = large_prose(arguments.prose, arguments.megabytes)
    rows = Rows()
    for codeset, python in compared_codecs():
        measure_codeset(rows, codeset, python, prose, arguments, selected)
    if not arguments.no_table:
        rows.print_table()
    if arguments.json:
        with open(arguments.json, "w") as f:
            json.dump({"python": sys.version.split()[0], "repeat": arguments.repeat,
                       "min_time": arguments.min_time, "rows": rows.raw}, f, indent=2)
            f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

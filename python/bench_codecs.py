#!/usr/bin/env python3
"""The package's codecs against Python's own, on Korean prose: what `make bench` is to
measure for the Python package, runnable on its own.

    PYTHONPATH=build/python python3 python/bench_codecs.py [--megabytes 32] [--repeat 5]

For each codeset that both have (ISO-2022-KR, CP949, EUC-KR, where the framework converts
text with them), times str.encode and bytes.decode of the prose repeated to --megabytes,
TextIOWrapper reading a file of it line by line, and the threads: the same encode in 1, 2, 4
and 8 threads at once. The text is samples/seoul.txt without the characters the codeset
lacks. Figures are MB/s of the codeset's bytes, best of --repeat runs; the ratio is ours over
Python's.
"""

import argparse
import io
import os
import sys
import tempfile
import threading
import time

# This file's directory holds the package's sources, without the extension: the package is
# the one of PYTHONPATH (the build tree's).
sys.path = [p for p in sys.path if os.path.abspath(p or ".") != os.path.dirname(__file__)]

import icv  # noqa: E402
from icv import _framework  # noqa: E402

PYTHON_CODEC = {"ISO2022-KR": "iso2022_kr", "CP949": "cp949", "EUC-KR": "euc_kr"}
SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "seoul.txt")


def best(repeat, work):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


def prose(codeset, megabytes):
    with open(SAMPLE, encoding="utf-8") as f:
        text = f.read()
    codec = PYTHON_CODEC[codeset]
    text = "".join(c for c in text if c.encode(codec, "ignore"))
    return text * max(1, megabytes * 1_000_000 // len(text.encode(codec)))


def read_lines(path, encoding):
    with open(path, encoding=encoding) as f:
        for _ in f:
            pass


def in_threads(count, work):
    threads = [threading.Thread(target=work) for _ in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--megabytes", type=int, default=32)
    parser.add_argument("--repeat", type=int, default=5)
    arguments = parser.parse_args()
    available = _framework.unicode_pairs()
    print("%-12s %-22s %10s %10s %7s" % ("codeset", "case", "icv MB/s", "Python", "ratio"))
    for codeset, codec in PYTHON_CODEC.items():
        if available.get(codeset) != (True, True):
            print("%-12s (the framework does not convert text with it yet)" % codeset)
            continue
        ours = "icv:" + codeset
        text = prose(codeset, arguments.megabytes)
        data = text.encode(codec)
        assert text.encode(ours) == data and data.decode(ours) == text
        size = len(data) / 1e6
        with tempfile.NamedTemporaryFile(suffix=".txt") as f:
            f.write(data)
            f.flush()
            cases = [
                ("str.encode", lambda e: text.encode(e)),
                ("bytes.decode", lambda e: data.decode(e)),
                ("TextIOWrapper lines", lambda e: read_lines(f.name, e)),
            ]
            for label, work in cases:
                mine = size / best(arguments.repeat, lambda: work(ours))
                theirs = size / best(arguments.repeat, lambda: work(codec))
                print("%-12s %-22s %10.0f %10.0f %6.1fx" % (codeset, label, mine, theirs,
                                                             mine / theirs))
        for threads in (1, 2, 4, 8):
            seconds = best(arguments.repeat,
                           lambda: in_threads(threads, lambda: text.encode(ours)))
            print("%-12s %-22s %10.0f" % (codeset, "encode, %d threads" % threads,
                                          threads * size / seconds))
    return 0


if __name__ == "__main__":
    sys.exit(main())

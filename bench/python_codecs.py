#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Python's codecs on the benchmark's cases, for reference.

icv_bench (make bench) runs this script after its checks and before its timing, and puts the
figures into its table as the column "python". It hands over a list of cases (--cases), one
line each, apart by tabs: the case's key, its source and target encoding, Python's errors
mode ("strict", or "replace" where the target lacks characters), the file of the case's input
(the very bytes the other converters read) and the file of the text its output must read back
as (UCS-2LE).

What is timed: for UCS-2LE to X, text.encode(X) of the text decoded before the clock starts;
for X to UCS-2LE, data.decode(X); for two other encodings, data.decode(X).encode(Y). Each of the
--repeat samples runs the conversion as often as fills --min-time seconds, as Google Benchmark
does; the figure is the best sample, as MB/s of the same input bytes the other converters are
charged for. Before timing, the output, read back by Python, must be the expected text.

Prints one line per case on standard output, "RESULT<TAB>case<TAB>bytes/s<TAB>spread<TAB>status",
and writes the raw timings to --json.
"""

import argparse
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tools"))
import icv_registry  # noqa: E402


def codec(name):
    """Python's codec for an encoding of the bench, which names them as the C library does:
    the registry's (encodings/codecs.def); UCS-2LE's is UTF-16LE's."""
    for entry in icv_registry.codecs():
        if name in (entry.libc_name, entry.canonical) and entry.python_name:
            return entry.python_name
    return name


def read(path):
    with open(path, "rb") as f:
        return f.read()


def first_difference(expected, actual):
    for i, (a, b) in enumerate(zip(expected, actual)):
        if a != b:
            return "character %d is U+%04X where U+%04X was expected" % (i, ord(b), ord(a))
    return "%d characters where %d were expected" % (len(actual), len(expected))


def conversion(source, target, errors, data):
    """The timed call, and how its output reads back as text."""
    if source == "UCS-2LE":
        text = data.decode(codec(source))
        return (lambda: text.encode(codec(target), errors)), (lambda out: out.decode(codec(target)))
    if target == "UCS-2LE":
        return (lambda: data.decode(codec(source))), (lambda out: out)
    return ((lambda: data.decode(codec(source)).encode(codec(target), errors)),
            (lambda out: out.decode(codec(target))))


def problem_of(run, read_back, expected):
    """Empty when the conversion's output reads back as the expected text."""
    try:
        text = read_back(run())
    except UnicodeError as e:
        return "Python cannot convert the input: %s" % e
    return "" if text == expected else "output differs: " + first_difference(expected, text)


def best_of_samples(run, repeat, min_time):
    """Seconds per conversion, one figure per sample."""
    start = time.perf_counter()
    run()
    once = time.perf_counter() - start
    rounds = max(1, int(min_time / max(once, 1e-6)) + 1)
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        for _ in range(rounds):
            run()
        times.append((time.perf_counter() - start) / rounds)
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cases", required=True, help="the list of cases icv_bench writes")
    parser.add_argument("--json", help="write the raw timings here")
    parser.add_argument("--repeat", type=int, default=5, help="samples per case (default 5)")
    parser.add_argument("--min-time", type=float, default=0.2,
                        help="seconds each sample runs for at least (default 0.2)")
    args = parser.parse_args()

    results = []
    with open(args.cases, encoding="utf-8") as cases:
        rows = [line.rstrip("\n").split("\t") for line in cases if line.strip()]
    for case, source, target, errors, input_path, expected_path in rows:
        data = read(input_path)
        expected = read(expected_path).decode("utf-16-le")
        run, read_back = conversion(source, target, errors, data)
        problem = problem_of(run, read_back, expected)
        times = [] if problem else best_of_samples(run, args.repeat, args.min_time)
        best = min(times) if times else 0.0
        spread = (max(times) - best) / max(times) if len(times) > 1 else 0.0
        rate = len(data) / best if best > 0 else 0.0
        status = problem or "ok"
        print("RESULT\t%s\t%.1f\t%.4f\t%s" % (case, rate, spread, status), flush=True)
        results.append({
            "name": case + "+python",
            "input_bytes": len(data),
            "bytes_per_second": rate,
            "spread": spread,
            "seconds": times,
            "status": status,
        })

    if args.json:
        with open(args.json, "w") as f:
            json.dump({"python": sys.version.split()[0], "repeat": args.repeat,
                       "min_time": args.min_time, "results": results}, f, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()

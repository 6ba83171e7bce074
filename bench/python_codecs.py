#!/usr/bin/env python3
"""Python's iso2022_kr codec on the benchmark's inputs, for reference.

icv_bench (make bench) runs this script after its checks and before its timing, and puts the
figures into its table as the column "python". For each case the text is read and decoded from
UCS-2LE before the clock starts; what is timed is text.encode('iso2022_kr') (or, for the reverse
direction, data.decode('iso2022_kr')). Each of the --repeat samples runs the conversion as often
as fills --min-time seconds, as Google Benchmark does; the figure is the best sample, as MB/s of
the same input bytes the other converters are charged for. The prose cases run, as in icv_bench,
on the prose repeated to at least --large-input-bytes.

Before timing, Python's output is checked as icv_bench checks the others: it must decode to the
same text as our module's output (which icv_bench leaves in --work-dir), or, for the reverse
direction, be the text itself.

Prints one line per case on standard output, "RESULT<TAB>case<TAB>bytes/s<TAB>spread<TAB>status",
and writes the raw timings to --json.
"""

import argparse
import json
import os
import sys
import time

# (case, direction, input file, file of our module's output or of the text, errors, whether the
# text is repeated to the large size; the ISO-2022-KR inputs icv_bench writes already are)
CASES = [
    ("ucs2le_to_iso2022kr/prose", "encode", "prose.ucs2le", "prose.module.iso2022kr", "strict",
     True),
    ("ucs2le_to_iso2022kr/ascii", "encode", "ascii.ucs2le", "ascii.module.iso2022kr", "strict",
     False),
    ("ucs2le_to_iso2022kr/alternating", "encode", "alternating.ucs2le",
     "alternating.module.iso2022kr", "strict", False),
    ("ucs2le_to_iso2022kr/unmappable_replace", "encode", "unmappable.ucs2le",
     "unmappable.module.iso2022kr", "replace", False),
    ("iso2022kr_to_ucs2le/prose", "decode", "prose.iso2022kr", "prose.ucs2le", "strict", True),
    ("iso2022kr_to_ucs2le/ascii", "decode", "ascii.iso2022kr", "ascii.ucs2le", "strict", False),
]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def repeated_to(data, size):
    """The data repeated as icv_bench repeats it: whole copies until there are `size` bytes."""
    copies = 1 if not data else max(1, -(-size // len(data)))
    return data * copies


def first_difference(expected, actual):
    for i, (a, b) in enumerate(zip(expected, actual)):
        if a != b:
            return "character %d is U+%04X where U+%04X was expected" % (i, ord(b), ord(a))
    return "%d characters where %d were expected" % (len(actual), len(expected))


def check_encode(out, reference_path, text, errors):
    """Empty when Python's output decodes to the text our module's output decodes to."""
    try:
        ours = read(reference_path).decode("iso2022_kr")
    except FileNotFoundError:
        if errors != "strict":
            return "no output of our module to compare with"
        ours = text
    except UnicodeDecodeError as e:
        return "Python cannot read our module's output: %s" % e
    theirs = out.decode("iso2022_kr")
    return "" if theirs == ours else "output differs: " + first_difference(ours, theirs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--data-dir", required=True, help="the generated inputs (*.ucs2le)")
    parser.add_argument("--work-dir", required=True,
                        help="where icv_bench left the ISO-2022-KR inputs and our outputs")
    parser.add_argument("--json", help="write the raw timings here")
    parser.add_argument("--large-input-bytes", type=int, default=0,
                        help="the size the prose cases' text is repeated to (default: as read)")
    parser.add_argument("--repeat", type=int, default=5, help="samples per case (default 5)")
    parser.add_argument("--min-time", type=float, default=0.2,
                        help="seconds each sample runs for at least (default 0.2)")
    args = parser.parse_args()

    results = []
    for case, direction, input_name, reference_name, errors, large in CASES:
        text_size = args.large_input_bytes if large else 0
        where = args.data_dir if input_name.endswith(".ucs2le") else args.work_dir
        input_path = os.path.join(where, input_name)
        if not os.path.exists(input_path):
            print("%s: no input %s, left out" % (case, input_path))
            continue
        data = read(input_path)
        if direction == "encode":
            data = repeated_to(data, text_size)
            text = data.decode("utf-16-le")
            run = lambda: text.encode("iso2022_kr", errors)
            out = run()
            problem = check_encode(out, os.path.join(args.work_dir, reference_name), text, errors)
        else:
            run = lambda: data.decode("iso2022_kr")
            try:
                out = run()
            except UnicodeDecodeError as e:
                out = None
                problem = "Python cannot read the input: %s" % e
            if out is not None:
                expected = repeated_to(read(os.path.join(args.data_dir, reference_name)),
                                       text_size).decode("utf-16-le")
                problem = "" if out == expected else "output differs: " + first_difference(
                    expected, out)
        times = []  # seconds per conversion, one figure per sample
        if not problem:
            start = time.perf_counter()
            run()
            once = time.perf_counter() - start
            rounds = max(1, int(args.min_time / max(once, 1e-6)) + 1)
            for _ in range(args.repeat):
                start = time.perf_counter()
                for _ in range(rounds):
                    run()
                times.append((time.perf_counter() - start) / rounds)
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

#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Draws the benchmark's throughput per case and converter as an SVG bar chart.

    python3 bench/plot_bench.py [RESULTS.json] [-o bench/throughput.svg]

RESULTS.json is what `make bench` writes (build-release/bench/results.json, Google Benchmark's
JSON); python.json beside it, when there, adds Python's codecs, and throughput_rows.tsv the rows
and labels of the summary's throughput table, which the chart follows. Each bar is the best
repetition, in MB/s of input (10^6 bytes per second), on a logarithmic scale, since memcpy is a
hundred times faster than any converter; a bar whose repetitions spread over 10% is hatched. A
second panel shows the threads run. Standard library only: the SVG is written by hand.
"""

import argparse
import json
import math
import os
import re
import sys
from xml.sax.saxutils import escape

CONVERTERS = [
    # name in the benchmark, label, colour; a converter not listed (a new run kernel, say) is
    # drawn under its own name in one of OTHER_COLOURS
    ("module", "module (icv)", "#1f5fa8"),
    ("module_direct", "module, _icv_iconv direct", "#8fb8e8"),
    ("libc", "C library iconv", "#e8812a"),
    ("bridge", "C library through the gconv bridge", "#f0b070"),
    ("icu", "ICU", "#3a9a3a"),
    ("python", "Python codecs", "#8a5bb5"),
    ("memcpy", "memcpy", "#9a9a9a"),
    ("kernel_scalar", "run kernel: scalar", "#f2d16b"),
    ("kernel_sse2", "run kernel: SSE2", "#e0a030"),
    ("kernel_avx2", "run kernel: AVX2", "#c0602a"),
    ("kernel_avx512", "run kernel: AVX-512", "#8a2a1a"),
]
OTHER_COLOURS = ["#5a5a5a", "#b03060", "#2a8a8a", "#7a7a2a", "#603090"]

WIDE_SPREAD = 0.10

SUFFIX = re.compile(r"/(real_time|threads:\d+|repeats:\d+|min_time:[^/]+|iterations:\d+)")


def load_results(path):
    """{(registered name, threads): [bytes/s of each repetition]}, and the run's context."""
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") != "iteration" or "bytes_per_second" not in b:
            continue
        if b.get("error_occurred"):
            continue
        name = SUFFIX.sub("", b.get("run_name", b["name"]))
        runs.setdefault((name, int(b.get("threads", 1))), []).append(b["bytes_per_second"])
    return runs, data.get("context", {})


def table_rows(path, runs):
    """The throughput table's rows, (heading, None) or (case key, label): as icv_bench lists
    them in throughput_rows.tsv beside the results (a line "<TAB>heading" per pair and
    "key<TAB>label" per case), or, without that file, one heading per direction and its cases
    under their own names."""
    if os.path.exists(path):
        rows = []
        with open(path, encoding="utf-8") as f:
            for line in f:
                key, _, label = line.rstrip("\n").partition("\t")
                rows.append((label, None) if not key else (key, label))
        return rows
    threaded = {name.split("+")[0] for name, threads in runs if threads > 1}
    by_direction = {}
    for name, _ in sorted(runs):
        key = name.split("+")[0]
        if "/" in key and key not in threaded:
            cases = by_direction.setdefault(key.split("/", 1)[0], [])
            if key not in cases:
                cases.append(key)
    rows = []
    for direction, keys in by_direction.items():
        rows.append((direction, None))
        rows += [(key, key.split("/", 1)[1]) for key in keys]
    return rows


def converters_of(runs):
    """(name, label, colour) of every converter the results have, the known ones first."""
    names = []
    for name, _ in runs:
        converter = name.split("+", 1)[1] if "+" in name else None
        if converter and converter not in names:
            names.append(converter)
    known = [c for c in CONVERTERS if c[0] in names]
    others = [n for n in names if n not in [c[0] for c in CONVERTERS]]
    return known + [(n, n, OTHER_COLOURS[i % len(OTHER_COLOURS)]) for i, n in enumerate(others)]


def threads_name(runs):
    """The benchmark run with several thread counts, if any."""
    for name, threads in runs:
        if threads > 1:
            return name
    return None


def load_python(path):
    if not os.path.exists(path):
        return {}, None
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for r in data.get("results", []):
        if r.get("status") == "ok" and r.get("seconds"):
            runs[(r["name"], 1)] = [r["input_bytes"] / t for t in r["seconds"]]
    return runs, data.get("python")


def best_and_spread(values):
    best, worst = max(values), min(values)
    return best, (best - worst) / best if best > 0 else 0.0


def rate_text(mb):
    if mb >= 100:
        return "%.0f" % mb
    if mb >= 10:
        return "%.1f" % mb
    return "%.2f" % mb


class Svg:
    def __init__(self):
        self.parts = []

    def add(self, text):
        self.parts.append(text)

    def text(self, x, y, s, size=12, anchor="start", weight="normal", fill="#222", extra=""):
        self.add('<text x="%.1f" y="%.1f" font-size="%d" text-anchor="%s" font-weight="%s" '
                 'fill="%s"%s>%s</text>' % (x, y, size, anchor, weight, fill, extra, escape(s)))

    def rect(self, x, y, w, h, fill, extra=""):
        self.add('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s"%s/>'
                 % (x, y, w, h, fill, extra))

    def line(self, x1, y1, x2, y2, stroke="#ccc", width=1, extra=""):
        self.add('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="%s" stroke-width="%s"%s/>'
                 % (x1, y1, x2, y2, stroke, width, extra))


def draw(runs, rows_of_table, context, python_version):
    converters = converters_of(runs)
    threads_key = threads_name(runs)
    width = 1000
    left = 250          # case labels
    right = 70          # room for the value after the longest bar
    plot_width = width - left - right
    bar, gap, group_gap = 12, 2, 14

    # What there is to draw: per case, the converters measured.
    rows = []
    for key, label in rows_of_table:
        if label is None:
            rows.append(("heading", key, None))
            continue
        bars = []
        for name, _, colour in converters:
            values = runs.get((key + "+" + name, 1))
            if values:
                best, spread = best_and_spread(values)
                bars.append((name, colour, best / 1e6, spread))
        if bars:
            rows.append(("case", label, bars))
    all_rates = [b[2] for kind, _, bars in rows if kind == "case" for b in bars]
    if not all_rates:
        sys.exit("plot_bench: no throughput figures in the results")
    low = 10 ** math.floor(math.log10(min(all_rates)))
    high = 10 ** math.ceil(math.log10(max(all_rates)))

    def x_of(mb):
        return left + plot_width * (math.log10(mb) - math.log10(low)) / (
            math.log10(high) - math.log10(low))

    # The legend, in as many lines as the width needs.
    legend = []
    lx, ly = left, 52
    for name, label, colour in converters:
        if not any(b[0] == name for kind, _, bars in rows if kind == "case" for b in bars):
            continue
        entry_width = 26 + 6.2 * len(label)
        if lx + entry_width > width and lx > left:
            lx, ly = left, ly + 18
        legend.append((lx, ly, label, colour))
        lx += entry_width

    svg = Svg()
    top = ly + 22
    y = top
    layout = []
    for kind, label, bars in rows:
        if kind == "heading":
            y += 6
            layout.append((kind, label, None, y + 12))
            y += 22
        else:
            height = len(bars) * (bar + gap) - gap
            layout.append((kind, label, bars, y))
            y += height + group_gap
    plot_bottom = y

    thread_rows = []
    one = runs.get((threads_key, 1))
    for n in sorted(t for k, t in runs if k == threads_key):
        values = runs.get((threads_key, n))
        if values:
            best, spread = best_and_spread(values)
            thread_rows.append((n, best / 1e6, spread))
    threads_height = 0 if not thread_rows else 60 + len(thread_rows) * 20
    height = plot_bottom + 40 + threads_height + 50

    svg.add('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
            'font-family="DejaVu Sans, Helvetica, Arial, sans-serif">' % (width, height, width,
                                                                          height))
    svg.add('<defs><pattern id="hatch" width="5" height="5" patternUnits="userSpaceOnUse" '
            'patternTransform="rotate(45)"><line x1="0" y1="0" x2="0" y2="5" stroke="#fff" '
            'stroke-width="2" stroke-opacity="0.7"/></pattern></defs>')
    svg.rect(0, 0, width, height, "#fff")
    svg.text(left, 24, "UCS-2LE \u21c4 ISO-2022-KR: throughput, MB/s of input (log scale)",
             size=16, weight="bold")
    svg.text(left, 42, "best of the repetitions; hatched: repetitions spread over 10%; "
             "higher is better", size=11, fill="#555")

    for lx, ly, label, colour in legend:
        svg.rect(lx, ly, 12, 12, colour)
        svg.text(lx + 16, ly + 10, label, size=11)

    # Decade grid.
    decade = low
    while decade <= high * 1.0001:
        x = x_of(decade)
        svg.line(x, top - 4, x, plot_bottom, stroke="#ddd")
        label = ("%g" % decade) if decade < 1e4 else "%dk" % (decade / 1e3)
        svg.text(x, plot_bottom + 14, label, size=10, anchor="middle", fill="#555")
        for k in range(2, 10):
            sub = decade * k
            if sub < high:
                svg.line(x_of(sub), top - 4, x_of(sub), plot_bottom, stroke="#f0f0f0")
        decade *= 10
    svg.text(left + plot_width / 2, plot_bottom + 30, "MB/s (10^6 bytes of input per second)",
             size=11, anchor="middle", fill="#555")

    for kind, label, bars, y0 in layout:
        if kind == "heading":
            svg.text(12, y0, label, size=13, weight="bold")
            svg.line(12, y0 + 5, width - 12, y0 + 5, stroke="#888")
            continue
        group_height = len(bars) * (bar + gap) - gap
        svg.text(left - 10, y0 + group_height / 2 + 4, label, size=12, anchor="end")
        for i, (name, colour, mb, spread) in enumerate(bars):
            by = y0 + i * (bar + gap)
            x_end = max(x_of(mb), left + 1)
            svg.rect(left, by, x_end - left, bar, colour)
            if spread > WIDE_SPREAD:
                svg.rect(left, by, x_end - left, bar, "url(#hatch)")
            svg.text(x_end + 4, by + bar - 2, rate_text(mb), size=10, fill="#333")

    if thread_rows:
        ty = plot_bottom + 58
        svg.text(12, ty, "Threads: Korean prose through the module, each thread its own "
                 "descriptor (wall-clock)", size=13, weight="bold")
        svg.line(12, ty + 5, width - 12, ty + 5, stroke="#888")
        top_rate = max(r[1] for r in thread_rows)
        scale = (plot_width - 170) / top_rate  # room for the note after the longest bar
        for i, (n, mb, spread) in enumerate(thread_rows):
            by = ty + 16 + i * 20
            svg.text(left - 10, by + 11, "%d thread%s" % (n, "" if n == 1 else "s"), size=12,
                     anchor="end")
            svg.rect(left, by, mb * scale, 14, CONVERTERS[0][2])
            if spread > WIDE_SPREAD:
                svg.rect(left, by, mb * scale, 14, "url(#hatch)")
            note = rate_text(mb) + " MB/s total"
            if one:
                note += ", %.0f%% of %d x one thread" % (100 * mb / (n * max(one) / 1e6), n)
            svg.text(left + mb * scale + 4, by + 11, note, size=10, fill="#333")

    # Where the figures come from.
    machine = "%s, %s CPUs at %s MHz, load %s" % (
        context.get("host_name", "?"), context.get("num_cpus", "?"),
        context.get("mhz_per_cpu", "?"),
        " ".join("%.2f" % v for v in context.get("load_avg", [])) or "?")
    footer = "%s; %s" % (context.get("date", ""), machine)
    if python_version:
        footer += "; Python %s" % python_version
    svg.text(12, height - 14, footer, size=10, fill="#777")
    svg.add("</svg>")
    return "\n".join(svg.parts) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("results", nargs="?", default="build-release/bench/results.json")
    parser.add_argument("-o", "--output", default="bench/throughput.svg")
    args = parser.parse_args()
    runs, context = load_results(args.results)
    python_runs, python_version = load_python(
        os.path.join(os.path.dirname(args.results) or ".", "python.json"))
    runs.update(python_runs)
    rows = table_rows(os.path.join(os.path.dirname(args.results) or ".", "throughput_rows.tsv"),
                      runs)
    with open(args.output, "w") as f:
        f.write(draw(runs, rows, context, python_version))
    print("plot_bench: wrote %s" % args.output)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Runs two builds of the project on the same inputs and reports every difference.

    python3 tools/compare_builds.py REFERENCE_BUILD NEW_BUILD [--jobs N]

A restructuring changes no byte of any result: built from the commit before it (the reference)
and after it, icvconv must give the same standard output, standard error and exit status for
every pair both builds have, on every input of the fuzz corpora and regressions, the samples
and the fixtures below, under every set of policy options of POLICY_SETS; and the system's
iconv must do the same through each build's gconv bridge. The programs run in one scratch
directory with the same argument strings, so that file names in messages agree; the
environment holds nothing that points at either build or at an installed copy.

Exit status: 0 when every case agrees, 1 when one differs (each difference is listed), 2 for
usage errors.
"""

import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)

POLICY_SETS = [
    [],
    ["-s"],
    ["-c"],
    ["--verbose"],
    ["--illegal=discard"],
    ["--illegal=replace"],
    ["--illegal=hex"],
    ["--unmappable=discard"],
    ["--unmappable=hex"],
    ["--unmappable=translit"],
    ["--unmappable=stop"],
    ["--illegal=hex", "--unmappable=hex"],
    ["--illegal=replace", "--unmappable=stop"],
    ["--restore-hex=both"],
    ["--restore-hex=illegal", "--illegal=hex"],
    ["--restore-hex=unmappable", "--unmappable=hex", "--illegal=discard"],
    ["--report=-", "--illegal=hex"],
    ["--report=-", "-c"],
    ["--report=-", "--unmappable=translit", "--illegal=replace"],
]

# The system's iconv through the bridge: the suffixes it takes.
BRIDGE_SUFFIXES = ["", "//TRANSLIT", "//IGNORE", "//TRANSLIT//IGNORE"]

# Texts made from the sample in every codeset Python's codecs write (encodings/codecs.def).
sys.path.insert(0, HERE)
import icv_registry  # noqa: E402

PYTHON_CODECS = {c.canonical: c.python_name for c in icv_registry.codecs() if c.python_name}


def pairs_of(build):
    """The FROM%TO pairs whose modules the build has."""
    names = set()
    for entry in os.listdir(os.path.join(build, "modules")):
        if entry.endswith(".so") and "%" in entry:
            names.add(tuple(entry[:-3].split("%", 1)))
    return names


def corpus_prefix(name):
    return name.lower().replace("-", "")


def inputs_for(pair, scratch):
    """Input files for a pair: its fuzzers' corpus and regressions, and the sample."""
    source, target = pair
    files = []
    fuzzer = f"{corpus_prefix(source)}_to_{corpus_prefix(target)}_fuzzer"
    for kind in ("corpus", "regressions"):
        directory = os.path.join(SOURCE, "tests", "fuzz", kind, fuzzer)
        if os.path.isdir(directory):
            files += sorted(os.path.join(directory, f) for f in os.listdir(directory))
    sample = os.path.join(scratch, f"sample.{corpus_prefix(source)}")
    if source in PYTHON_CODECS and not os.path.exists(sample):
        with open(os.path.join(SOURCE, "samples", "seoul.txt"), encoding="utf-8") as f:
            text = f.read()
        try:
            data = text.encode(PYTHON_CODECS[source])
        except UnicodeEncodeError:
            data = text.encode(PYTHON_CODECS[source], errors="replace")
        with open(sample, "wb") as f:
            f.write(data)
    if os.path.exists(sample):
        files.append(sample)
    return files


def clean_environment():
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("ICV_", "GCONV_", "LD_", "LANG", "LC_"))}
    env["LC_ALL"] = "C"
    return env


def run(argv, cwd, env):
    try:
        done = subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120)
        return done.returncode, done.stdout, done.stderr
    except subprocess.TimeoutExpired:
        return "timeout", b"", b""


def compare_case(case):
    label, reference, new, cwd, env = case
    a = run(reference, cwd, env)
    b = run(new, cwd, env)
    if a == b:
        return None
    what = [name for name, x, y in zip(("exit status", "stdout", "stderr"), a, b) if x != y]
    return f"{label}: {', '.join(what)} differ\n  reference: {a[0]} {a[2][:300]!r}\n" \
           f"  new:       {b[0]} {b[2][:300]!r}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("reference")
    parser.add_argument("new")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    args = parser.parse_args()
    reference, new = os.path.abspath(args.reference), os.path.abspath(args.new)
    for build in (reference, new):
        if not os.access(os.path.join(build, "bin", "icvconv"), os.X_OK):
            print(f"compare_builds: {build}: no bin/icvconv", file=sys.stderr)
            return 2

    pairs = sorted(pairs_of(reference) & pairs_of(new))
    only = sorted(pairs_of(reference) ^ pairs_of(new))
    env = clean_environment()
    scratch = tempfile.mkdtemp(prefix="icv-compare-")
    try:
        cases = []
        for pair in pairs:
            for path in inputs_for(pair, scratch):
                for policies in POLICY_SETS:
                    argv = ["-f", pair[0], "-t", pair[1], *policies, path]
                    cases.append((" ".join(argv), [os.path.join(reference, "bin", "icvconv"), *argv],
                                  [os.path.join(new, "bin", "icvconv"), *argv], scratch, env))
        iconv = shutil.which("iconv")
        if iconv:
            sample = os.path.join(SOURCE, "samples", "seoul.txt")
            for path in [sample] + inputs_for(("UTF-8", "ISO2022-KR"), scratch):
                for suffix in BRIDGE_SUFFIXES:
                    argv = ["-f", "UTF-8", "-t", "ICV-ISO-2022-KR" + suffix, path]
                    cases.append(("iconv " + " ".join(argv),
                                  ["env", f"GCONV_PATH={reference}/gconv", iconv, *argv],
                                  ["env", f"GCONV_PATH={new}/gconv", iconv, *argv], scratch, env))
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            differences = [d for d in pool.map(compare_case, cases) if d is not None]
    finally:
        shutil.rmtree(scratch)

    for d in differences:
        print(d)
    print(f"compare_builds: {len(cases)} cases over {len(pairs)} pairs, "
          f"{len(differences)} differ" + (f"; pairs in one build only: {only}" if only else ""))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())

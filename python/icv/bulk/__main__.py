# SPDX-License-Identifier: LGPL-2.1-or-later
"""python3 -m icv.bulk SRC DST -f FROM -t TO [options]: see icv.bulk."""

import argparse
import sys

from ..converter import (ILLEGAL_POLICIES, MARK_POLICIES, RESTORE_POLICIES,
                         UNMAPPABLE_POLICIES)
from . import convert_tree


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="python3 -m icv.bulk",
        description="Convert every file under SRC into the same tree under DST, on Dask.")
    parser.add_argument("source", metavar="SRC")
    parser.add_argument("destination", metavar="DST")
    parser.add_argument("-f", "--from-code", required=True, metavar="FROM")
    parser.add_argument("-t", "--to-code", required=True, metavar="TO")
    parser.add_argument("-c", dest="drop", action="store_true",
                        help="drop illegal input and characters the target lacks")
    parser.add_argument("--illegal", choices=ILLEGAL_POLICIES,
                        help="illegal input: stop (the default), discard, ?, IL--XX")
    parser.add_argument("--unmappable", choices=UNMAPPABLE_POLICIES,
                        help="characters the target lacks: ? (the default), discard, NI--XX, "
                             "the code point escaped as in C, Java or XML, transliterated, stop")
    parser.add_argument("--restore-hex", choices=RESTORE_POLICIES,
                        help="IL--XX / NI--XX text in the input becomes the byte XX")
    parser.add_argument("--mark", choices=MARK_POLICIES,
                        help="the byte-order mark, where TO takes one: drop (the default: a "
                             "mark a file begins with is dropped), keep, add")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a Dask distributed scheduler (default: this machine)")
    parser.add_argument("--workers", type=int, help="local workers (default: one per core)")
    parser.add_argument("--batch-files", type=int, default=64,
                        help="files per task (default 64)")
    parser.add_argument("--batch-bytes", type=int, default=64 << 20,
                        help="bytes of input per task (default 64 MiB)")
    parser.add_argument("--redo", action="store_true",
                        help="convert files whose output is up to date as well")
    return parser.parse_args(argv)


def policies_of(arguments):
    """Converter's policies from the options: -c first, the named options over it, as
    icvconv takes them."""
    policies = {}
    if arguments.drop:
        policies.update(illegal="discard", unmappable="discard")
    if arguments.illegal:
        policies["illegal"] = arguments.illegal
    if arguments.unmappable:
        policies["unmappable"] = arguments.unmappable
    if arguments.restore_hex:
        policies["restore"] = arguments.restore_hex
    if arguments.mark:
        policies["mark"] = arguments.mark
    return policies


def main(argv=None):
    arguments = parse_arguments(sys.argv[1:] if argv is None else argv)
    try:
        summary = convert_tree(arguments.source, arguments.destination, arguments.from_code,
                               arguments.to_code, policies_of(arguments),
                               scheduler=arguments.scheduler, workers=arguments.workers,
                               files_per_batch=arguments.batch_files,
                               bytes_per_batch=arguments.batch_bytes, redo=arguments.redo)
    except (LookupError, ValueError, OSError) as error:
        print("icv.bulk: %s" % error, file=sys.stderr)
        return 2
    for line in summary.lines():
        print(line)
    return 1 if summary.failures else 0


if __name__ == "__main__":
    sys.exit(main())

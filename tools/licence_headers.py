#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Checks, or adds, the licence line at the top of every source file of the project.

    python3 tools/licence_headers.py check [SOURCE_DIR]   # lists the files without it, exit 1
    python3 tools/licence_headers.py add   [SOURCE_DIR]   # writes it where it is missing

A source file is code the project writes: C and C++ (with the templates and the registries
they include), CMake, Python, shell, make files and linker version scripts. The line stands in
the file's first lines (after a #! line and, in a generated file, after the line that says
what generated it). Data, fuzz inputs, manual pages, documents and the Debian packaging files
(covered by debian/copyright) are not source files.
"""
import os
import sys

IDENTIFIER = "SPDX-License-Identifier: LGPL-2.1-or-later"
# The lines from the top in which the identifier must stand.
HEAD_LINES = 8

# Directories of data, documents and Debian packaging (packaging/debian, and debian/ where a
# package build copies it), by name anywhere; and these paths below the top.
SKIPPED_DIRECTORIES = {".git", "data", "samples", "man", "docs", "debian", "__pycache__"}
SKIPPED_PATHS = {os.path.join("tests", "fuzz", "corpus"),
                 os.path.join("tests", "fuzz", "regressions"),
                 os.path.join("tests", "framework", "detect_samples")}

SLASH = "// "
HASH = "# "
BLOCK = "/* "
COMMENT_BY_SUFFIX = {".cpp": SLASH, ".h": SLASH, ".c": SLASH, ".def": SLASH,
                     ".py": HASH, ".cmake": HASH, ".sh": HASH, ".map": BLOCK}
COMMENT_BY_NAME = {"CMakeLists.txt": HASH, "Makefile": HASH}


def comment_of(path):
    """The comment leader of a source file's licence line, or None if it is no source file."""
    name = os.path.basename(path)
    if name in COMMENT_BY_NAME:
        return COMMENT_BY_NAME[name]
    base = name[:-3] if name.endswith(".in") else name
    suffix = os.path.splitext(base)[1]
    if suffix:
        return COMMENT_BY_SUFFIX.get(suffix)
    with open(path, "rb") as f:  # a script of its own: shell or Python after its #! line
        return HASH if f.read(2) == b"#!" else None


def is_build_tree(path):
    """A build directory (build/, build-release/, the Debian build's obj-*), wherever it is."""
    return os.path.basename(path).startswith("build") or os.path.exists(
        os.path.join(path, "CMakeCache.txt"))


def source_files(top):
    for directory, subdirectories, names in os.walk(top):
        relative = os.path.relpath(directory, top)
        subdirectories[:] = sorted(
            d for d in subdirectories
            if d not in SKIPPED_DIRECTORIES and not is_build_tree(os.path.join(directory, d))
            and os.path.normpath(os.path.join(relative, d)) not in SKIPPED_PATHS)
        for name in sorted(names):
            path = os.path.join(directory, name)
            leader = comment_of(path)
            if leader is not None:
                yield path, leader


def has_identifier(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        head = [f.readline() for _ in range(HEAD_LINES)]
    return any(IDENTIFIER in line for line in head)


def licence_line(leader):
    return leader + IDENTIFIER + (" */" if leader == BLOCK else "") + "\n"


def add_identifier(path, leader):
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    # After a #! line, and after the line of a generated file that says what generated it.
    at = 1 if lines and (lines[0].startswith("#!") or "enerated by" in lines[0]) else 0
    lines.insert(at, licence_line(leader))
    with open(path, "w", encoding="utf-8") as f:
        f.writelines(lines)


def main(argv):
    if len(argv) not in (2, 3) or argv[1] not in ("check", "add"):
        sys.exit(__doc__.strip().splitlines()[2].strip())
    top = argv[2] if len(argv) == 3 else os.path.join(os.path.dirname(__file__), "..")
    missing = [(path, leader) for path, leader in source_files(top) if not has_identifier(path)]
    if argv[1] == "add":
        for path, leader in missing:
            add_identifier(path, leader)
        return 0
    for path, _ in missing:
        print(f"{os.path.relpath(path, top)}: no line '{IDENTIFIER}' in its first {HEAD_LINES} lines")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

# SPDX-License-Identifier: LGPL-2.1-or-later
"""The files of a run: every regular file under the source tree, its place under the
destination tree, and which of them an earlier run already converted.

A file is converted again only when its output is missing or older than the source: an
output under its own name is complete (see files), so a second run goes on where the first
stopped.
"""

import os

from .files import PARTIAL_MARK


def source_files(source_root):
    """The relative names of the regular files under `source_root`, in sorted order."""
    names = []
    for directory, subdirectories, files in os.walk(source_root):
        subdirectories.sort()
        for name in sorted(files):
            path = os.path.join(directory, name)
            if os.path.isfile(path) and not os.path.islink(path):
                names.append(os.path.relpath(path, source_root))
    return names


def up_to_date(source, destination):
    try:
        return os.stat(destination).st_mtime_ns >= os.stat(source).st_mtime_ns
    except FileNotFoundError:
        return False


def remove_partial_files(destination_root):
    """Removes what interrupted conversions left under `destination_root`; returns how many."""
    removed = 0
    for directory, _, files in os.walk(destination_root):
        for name in files:
            if name.startswith(".") and PARTIAL_MARK in name:
                try:
                    os.unlink(os.path.join(directory, name))
                    removed += 1
                except FileNotFoundError:
                    pass
    return removed


def plan(source_root, destination_root, redo=False):
    """(work, skipped): the (relative name, source, destination) still to convert, and the
    number of files whose output is up to date."""
    if os.path.realpath(destination_root).startswith(os.path.realpath(source_root) + os.sep):
        raise ValueError("the destination must not lie inside the source tree")
    work, skipped = [], 0
    for name in source_files(source_root):
        source = os.path.join(source_root, name)
        destination = os.path.join(destination_root, name)
        if not redo and up_to_date(source, destination):
            skipped += 1
        else:
            work.append((name, source, destination))
    return work, skipped


def batches(work, files_per_batch, bytes_per_batch):
    """`work` cut into batches of at most `files_per_batch` files and about
    `bytes_per_batch` bytes of input, each one Dask task."""
    batch, size = [], 0
    for item in work:
        length = os.path.getsize(item[1])
        if batch and (len(batch) >= files_per_batch or size + length > bytes_per_batch):
            yield batch
            batch, size = [], 0
        batch.append(item)
        size += length
    if batch:
        yield batch

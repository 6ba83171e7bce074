# SPDX-License-Identifier: LGPL-2.1-or-later
"""Bulk conversion of a tree of files on Dask: `python3 -m icv.bulk SRC DST -f FROM -t TO`.

Every regular file under SRC is converted into the same place under DST, with the policies
of icvconv (--illegal, --unmappable, --restore-hex, --mark, -c), so that each output is
icvconv's output for that file to the byte. Outputs are written to a partial file and renamed when
complete (see files), so an interrupted run leaves nothing half-written, and a second run
converts only what has no up-to-date output yet (see tree).

The files go to Dask in batches (a task converts up to --batch-files files, about
--batch-bytes of input): by default on this machine, with Dask's local threaded scheduler
and a worker per core (the conversions release the GIL, so the threads run in parallel);
with --scheduler ADDRESS on an existing Dask distributed cluster, whose workers need this
package and read SRC and write DST at the same paths. A task whose worker dies is run again
on another, which the partial files make harmless.
"""

import os

from ..converter import Converter
from . import files, tree
from .progress import ProgressBar


class Summary:
    def __init__(self, skipped):
        self.converted = 0
        self.skipped = skipped  # already up to date
        self.failures = []      # (relative name, byte offset or None, message)

    def add(self, results):
        for name, failure in results:
            if failure is None:
                self.converted += 1
            else:
                self.failures.append((name, failure[0], failure[1]))

    def lines(self):
        yield "%d converted, %d already up to date, %d failed" % (
            self.converted, self.skipped, len(self.failures))
        for name, offset, message in sorted(self.failures):
            where = "" if offset is None else " byte %d:" % offset
            yield "  %s:%s %s" % (name, where, message)


def _run_locally(batches, job, workers, on_done):
    """Dask's local threaded scheduler, on a plain task graph of one task per batch."""
    from dask.callbacks import Callback
    from dask.threaded import get

    tasks = {"icv-bulk-%d" % i: (files.convert_batch, batch, *job)
             for i, batch in enumerate(batches)}

    class Progress(Callback):
        def _posttask(self, key, result, dsk, state, worker_id):
            if key in tasks:
                on_done(result)

    with Progress():
        get(tasks, list(tasks), num_workers=workers)


def _run_on_cluster(batches, job, address, on_done):
    """The batches as futures of a distributed cluster, followed as they complete."""
    from distributed import Client, as_completed

    with Client(address) as client:
        futures = client.map(files.convert_batch, batches, *[[x] * len(batches) for x in job],
                             pure=False)
        for future in as_completed(futures):
            on_done(future.result())


def convert_tree(source_root, destination_root, fromcode, tocode, policies=None,
                 scheduler=None, workers=None, files_per_batch=64, bytes_per_batch=64 << 20,
                 redo=False, progress_stream=None):
    """Converts the tree; returns its Summary. `policies` holds Converter's keyword arguments
    (illegal, unmappable, restore, mark)."""
    policies = dict(policies or {})
    Converter(fromcode, tocode, **policies)  # the pair and the policies, checked here first
    tree.remove_partial_files(destination_root)
    work, skipped = tree.plan(source_root, destination_root, redo)
    batches = list(tree.batches(work, files_per_batch, bytes_per_batch))
    summary = Summary(skipped)
    bar = ProgressBar(len(work), progress_stream)

    def on_done(results):
        summary.add(results)
        bar.advance(len(results), sum(1 for _, failure in results if failure is not None))

    job = (fromcode, tocode, policies)
    if batches:
        if scheduler is None:
            _run_locally(batches, job, workers or os.cpu_count() or 1, on_done)
        else:
            _run_on_cluster(batches, job, scheduler, on_done)
    bar.finish()
    # Tasks of a worker that died left their partial files; their files are converted now.
    tree.remove_partial_files(destination_root)
    return summary

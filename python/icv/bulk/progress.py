# SPDX-License-Identifier: LGPL-2.1-or-later
"""The progress bar of a run, on standard error: redrawn in place on a terminal, a line at
every tenth of the way otherwise (for logs)."""

import sys
import time


class ProgressBar:
    def __init__(self, total, stream=None, width=30):
        self.total, self.done, self.failed = total, 0, 0
        self.stream = sys.stderr if stream is None else stream
        self.width = width
        self.started = time.monotonic()
        self.interactive = getattr(self.stream, "isatty", lambda: False)()
        self._last_tenth = -1

    def advance(self, files, failed=0):
        self.done += files
        self.failed += failed
        tenth = self.done * 10 // max(self.total, 1)
        if self.interactive:
            self._draw("\r")
        elif tenth != self._last_tenth:
            self._draw("")
            self.stream.write("\n")
        self._last_tenth = tenth
        self.stream.flush()

    def finish(self):
        if self.interactive:
            self.stream.write("\n")
            self.stream.flush()

    def _draw(self, start):
        filled = self.width * self.done // max(self.total, 1)
        elapsed = time.monotonic() - self.started
        failed = ", %d failed" % self.failed if self.failed else ""
        self.stream.write("%s[%s%s] %d/%d files%s, %.1f s" % (
            start, "#" * filled, "." * (self.width - filled), self.done, self.total, failed,
            elapsed))

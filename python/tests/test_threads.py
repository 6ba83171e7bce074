# SPDX-License-Identifier: LGPL-2.1-or-later
"""Conversions from several threads at once, every result checked against Python's codecs or
icvconv: large inputs convert without the GIL into the objects they return, results that
outgrow their first room take the GIL back to grow, and the slow ways (a handler called for
each character, an error raised) run beside them."""

import codecs
import io
import os
import subprocess
import threading

from conftest import PYTHON_CODEC, codec_name, korean_prose, python_repertoire

THREADS = 8
# Large enough that every conversion runs without the GIL.
COPIES = 60


def run_together(works):
    """Runs each work in a thread of its own, started at once; what each returned, or the
    exception it raised, in order."""
    start = threading.Barrier(len(works))
    results = [None] * len(works)

    def run(i, work):
        start.wait()
        try:
            results[i] = work()
        except Exception as error:  # noqa: BLE001 - handed to the test, which checks it
            results[i] = error

    threads = [threading.Thread(target=run, args=(i, work)) for i, work in enumerate(works)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def thread_text(codeset, i):
    """A text of its own for thread `i`, in the repertoire of `codeset`."""
    lines = python_repertoire(korean_prose(), codeset).splitlines(keepends=True)
    lines = lines[i % len(lines):] + lines[:i % len(lines)]
    return ("%d\n" % i + "".join(lines)) * COPIES


def icvconv_hex(data, fromcode, tocode):
    return subprocess.run([os.environ["ICVCONV"], "-f", fromcode, "-t", tocode, "--illegal=hex",
                           "--unmappable=hex"], input=data, capture_output=True,
                          check=True).stdout


def test_threads_convert_at_once(codeset):
    name, python = codec_name(codeset), PYTHON_CODEC[codeset]
    works, checks = [], []

    def case(work, check):
        works.append(work)
        checks.append(check)

    for i in range(THREADS):
        text = thread_text(codeset, i)
        data = text.encode(python)
        case(lambda text=text: text.encode(name), data)
        case(lambda data=data: data.decode(name), text)
        # Characters the target lacks: so many that their hexadecimal text is three times
        # the input, beyond the room a result is first made with; one a line for a handler of
        # Python's, called for each after a search without the GIL.
        lacking = text.replace(" ", "éèêë ")
        case(lambda lacking=lacking: lacking.encode(name, "icv-hex"),
             icvconv_hex(lacking.encode("utf-8"), "UTF-8", codeset))
        lacking = text.replace("\n", "é\n")
        case(lambda lacking=lacking: lacking.encode(name, "xmlcharrefreplace"),
             lacking.encode(python, "xmlcharrefreplace"))
        # Illegal bytes, whose hexadecimal text outgrows the room of the str.
        illegal = data.replace(b" ", b"\xff\xfe ")
        case(lambda illegal=illegal: illegal.decode(name, "icv-hex"),
             icvconv_hex(illegal, codeset, "UTF-8").decode("utf-8"))
        # A lone surrogate near the end, which no codeset has, raised with its place.
        at = len(text) - 3
        case(lambda text=text, at=at: (text[:at] + "\udc80" + text[at:]).encode(name),
             (UnicodeEncodeError, at, at + 1))
        case(lambda data=data: [line for line in io.TextIOWrapper(io.BytesIO(data), name)],
             text.splitlines(keepends=True))

    for result, expected in zip(run_together(works), checks):
        if isinstance(expected, tuple):
            assert isinstance(result, expected[0]) and (result.start, result.end) == expected[1:]
        else:
            assert result == expected


def test_incremental_coders_in_threads(codeset):
    """Each thread with its coders of its own, block by block."""
    name, python = codec_name(codeset), PYTHON_CODEC[codeset]

    def round_trip(text):
        encoder = codecs.getincrementalencoder(name)()
        data = b"".join(encoder.encode(text[j:j + 1000]) for j in range(0, len(text), 1000))
        data += encoder.encode("", final=True)
        decoder = codecs.getincrementaldecoder(name)()
        back = "".join(decoder.decode(data[j:j + 777]) for j in range(0, len(data), 777))
        return data, back + decoder.decode(b"", final=True)

    texts = [thread_text(codeset, i) for i in range(THREADS)]
    results = run_together([lambda text=text: round_trip(text) for text in texts])
    for text, result in zip(texts, results):
        assert result == (text.encode(python), text)

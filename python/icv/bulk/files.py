# SPDX-License-Identifier: LGPL-2.1-or-later
"""Converting one file of the tree, and a batch of them: the work a Dask task does.

Each output is written to a partial file beside its place (".NAME.icv-partial-XXXXXXXX",
hidden and never matching the name of a source file) and renamed onto NAME only when the
whole conversion succeeded, so that an output under its own name is always complete: a run
that is interrupted, or a worker that dies, leaves at most partial files, which the next run
removes (tree.remove_partial_files) and a finished run removes as well.
"""

import os
import secrets

from ..converter import ConversionError, Converter

PARTIAL_MARK = ".icv-partial-"
_BLOCK = 1 << 20


def partial_name(destination):
    directory, name = os.path.split(destination)
    return os.path.join(directory, "." + name + PARTIAL_MARK + secrets.token_hex(4))


def convert_file(source, destination, fromcode, tocode, policies):
    """Converts `source` into `destination`; returns None, or (byte offset, message) when the
    conversion stopped, in which case nothing is written (the offset is None for an error of
    reading or writing)."""
    os.makedirs(os.path.dirname(destination) or ".", exist_ok=True)
    partial = partial_name(destination)
    converter = Converter(fromcode, tocode, **policies)
    try:
        with open(source, "rb") as reader, open(partial, "wb") as writer:
            while True:
                block = reader.read(_BLOCK)
                writer.write(converter.convert(block, final=not block))
                if not block:
                    break
        os.replace(partial, destination)
        return None
    except ConversionError as error:
        return error.offset, error.description
    except OSError as error:
        return None, str(error)
    finally:
        if os.path.exists(partial):
            os.unlink(partial)


def convert_batch(batch, fromcode, tocode, policies):
    """Converts each (relative name, source, destination) of `batch`; returns, for each, the
    relative name and None or (byte offset, message)."""
    return [(name, convert_file(source, destination, fromcode, tocode, policies))
            for name, source, destination in batch]

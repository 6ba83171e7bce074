# SPDX-License-Identifier: LGPL-2.1-or-later
"""Text into a codeset, with Python's error handlers: the encoder behind icv.encode and the
codecs' encoders.

A writer descriptor converts the text. Where the errors name is one of the framework's own
policies (see _policies) it converts everything in large calls and calls no handler but for
illegal input. Otherwise every character the target lacks must reach the handler with its
exact position, and the framework has no policy that stops at one: a second descriptor, the
counter, finds each ahead of the writer (find_loss), the writer converts the stretch before
it, and what the handler returns goes in between. A str replacement is converted by the
writer, so that a stateful target (ISO-2022-KR) stays in step; one it cannot convert whole
raises the original error, as Python's encoders do; bytes are written as they stand, when they
are whole code units of the target (Python's UTF-16 encoders refuse a byte on its own too).
"""

from . import _framework, _icv, _policies


def _forms(codeset, errors):
    """(UCS-2 allowed, UTF-8 allowed) for text into `codeset` under `errors`."""
    ucs2, utf8 = _framework.encode_forms(codeset)
    if errors == _policies.HEX:  # the hexadecimal text is that of the UTF-8 bytes
        ucs2 = ucs2 and not utf8
    return ucs2, utf8


def _position(index, length):
    """The handler's resume position as an index into a str of `length`."""
    if index < 0:
        index += length
    if not 0 <= index <= length:
        raise IndexError("position %d from error handler out of range" % index)
    return index


class TextEncoder:
    """Encodes str into `codeset` (a canonical name) across calls, under `errors`; `name` is
    the codec's name, for the exceptions. `forms` restricts the Unicode codesets text enters
    by: (UCS-2 allowed, UTF-8 allowed)."""

    def __init__(self, codeset, errors, name, forms=None):
        self.codeset = codeset
        self.name = name
        self.errors = errors
        self._forms = _forms(codeset, errors) if forms is None else forms
        if not any(self._forms):
            raise LookupError("icv: no conversion from text to %s" % codeset)
        self._unit = _icv.code_unit(codeset)
        self._writer = None
        self._counter = None

    def _open(self, form):
        """The writer (and the counter) for text entering through `form`, fixed from now on."""
        native = _policies.encode_flags(self.errors)
        flags = _policies.EXACT_FLAGS if native is None else native
        self._writer = _icv.Descriptor(self.codeset, form, flags)
        if native is None:
            self._counter = _icv.Descriptor(self.codeset, form, flags)
        self._forms = (form == _framework.UCS2, form == _framework.UTF8)

    def reset(self):
        self._writer = None
        self._counter = None

    def started(self):
        return self._writer is not None

    def encode(self, text, final=False):
        buffer = _icv.TextBuffer(text, *self._forms)
        if self._writer is None:
            self._open(buffer.codeset)
        pieces = []
        position = 0
        size = len(buffer)
        while True:
            loss = None if self._counter is None else self._counter.find_loss(buffer, position)
            end = size if loss is None else loss[0]
            # The last stretch of a final call ends the stream in the same output.
            out, consumed, _, error = self._writer.convert(buffer, position, end,
                                                           final and loss is None)
            pieces.append(out)
            position += consumed
            if error:  # illegal input: a surrogate on its own (no counter looked ahead)
                loss = (position, buffer.character_end(position), True)
            elif loss is None:
                break
            position = self._handle(buffer, loss, pieces)
        return b"".join(pieces)

    def _handle(self, buffer, loss, pieces):
        """Calls the handler for `loss` of the text in `buffer`; returns where to go on."""
        text = buffer.text
        begin, end = buffer.index_of(loss[0]), buffer.index_of(loss[1])
        reason = "surrogates not allowed" if loss[2] else "character not in %s" % self.codeset
        exception = UnicodeEncodeError(self.name, text, begin, end, reason)
        replacement, resume = _policies.handler(self.errors)(exception)
        if isinstance(replacement, str):
            pieces.append(self._encode_replacement(replacement, exception))
        else:
            replacement = bytes(replacement)
            if len(replacement) % self._unit:
                raise exception
            pieces.append(replacement)
        return buffer.byte_of(_position(resume, len(text)))

    def _encode_replacement(self, replacement, exception):
        try:
            buffer = _icv.TextBuffer(replacement, *self._forms)
        except ValueError:
            raise exception from None
        if self._counter is not None and self._counter.find_loss(buffer, 0) is not None:
            raise exception
        out, consumed, _, error = self._writer.convert(buffer)
        if error or consumed != len(buffer):
            raise exception
        return out


def encode(text, codeset, errors, name):
    """The whole of `text` in `codeset`, its closing shift included."""
    native = _policies.encode_flags(errors)
    ucs2, utf8 = _forms(codeset, errors)
    if ucs2 or utf8:
        flags = _policies.EXACT_FLAGS if native is None else native
        out = _icv.encode_whole(text, codeset, ucs2, utf8, flags, native is None)
        if out is not None:
            return out
    return TextEncoder(codeset, errors, name).encode(text, final=True)

# SPDX-License-Identifier: LGPL-2.1-or-later
"""Bytes of a codeset into text, with Python's error handlers: the decoder behind
icv.decode and the codecs' decoders.

The descriptor stops at illegal input (EILSEQ) with everything before it written, and before
an incomplete character at the end of the input (EINVAL). The refused bytes are found within
the unit it stopped at (locate_refused): the exception's [start, end) begins where the
refused sequence begins, past any shift or designator, and ends before the byte the
conversion refused, or one code unit on when that is its first, so that what follows is read
again, as Python's own decoders do. The handler's text is added and the conversion goes on
where it says; "icv-hex" is the framework's own policy and calls nothing.
"""

from . import _framework, _icv, _policies
from ._text_encoder import _position


class TextDecoder:
    """Decodes bytes of `codeset` (a canonical name) into str across calls, under `errors`;
    `name` is the codec's name, for the exceptions."""

    def __init__(self, codeset, errors, name):
        self.codeset = codeset
        self.name = name
        self.errors = errors
        self.form = _framework.decode_form(codeset)
        if self.form is None:
            raise LookupError("icv: no conversion from %s to text" % codeset)
        self.unit = _icv.code_unit(codeset)
        self.pending = b""   # the start of a character that the next input completes
        self.started = False  # the descriptor has taken input since it was opened or reset
        self.descriptor = self._open()

    def _open(self):
        return _icv.Descriptor(self.form, self.codeset, _policies.decode_flags(self.errors))

    def reset(self):
        self.descriptor = self._open()
        self.pending = b""
        self.started = False

    def take_pending(self):
        """The start of a character kept for the next input, which the caller keeps now."""
        pending, self.pending = self.pending, b""
        return pending

    def decode(self, data, final=False):
        # The common case, a block that converts whole, in one call: TextIOWrapper makes one
        # for every block it reads.
        if self.pending:
            data = self.pending + bytes(data)
            self.pending = b""
        text, consumed, error = self.descriptor.decode(data)
        if consumed:
            self.started = True
        if error == _icv.EINVAL and not final:  # a character the next block completes
            self.pending = bytes(data[consumed:])
        elif error:
            text = self._decode_rest(data, [text], consumed, error, final)
        if final:
            self.descriptor.finish()
            self.started = False
        return text

    def _decode_rest(self, data, pieces, position, error, final):
        """The text of `data` from `position`, where the descriptor stopped with `error`,
        after `pieces`."""
        size = len(data)
        while error:
            if error == _icv.EINVAL and not final:
                self.pending = bytes(data[position:])
                break
            position = self._handle(data, position, error, pieces)
            text, consumed, error = self.descriptor.decode(data, position, size)
            pieces.append(text)
            if consumed:
                self.started = True
            position += consumed
        return "".join(pieces)

    def _handle(self, data, position, error, pieces):
        """Calls the handler for what the descriptor stopped at; returns where to go on."""
        size = len(data)
        sequence, byte, went_past = self.descriptor.locate_refused(data, position, size,
                                                                   self.unit)
        if sequence > position:
            self.started = True
        if went_past:  # the descriptor no longer stands there; its state is unknown
            raise RuntimeError("icv: %s: cannot locate the refused input at byte %d"
                               % (self.codeset, position))
        if error == _icv.EINVAL:
            start, end, reason = sequence, size, "incomplete multibyte sequence"
        else:
            start = sequence
            end = byte if byte > sequence else min(sequence + self.unit, size)
            reason = "illegal multibyte sequence"
        exception = UnicodeDecodeError(self.name, bytes(data), start, end, reason)
        replacement, resume = _policies.handler(self.errors)(exception)
        pieces.append(replacement)
        return _position(resume, size)


def decode(data, codeset, errors, name):
    """The whole of `data`, which ends the stream, as text."""
    form = _framework.decode_form(codeset)
    if form is not None:
        text = _icv.decode_whole(data, codeset, form, _policies.decode_flags(errors))
        if text is not None:
            return text
    return TextDecoder(codeset, errors, name).decode(data, final=True)

# SPDX-License-Identifier: LGPL-2.1-or-later
"""Bytes of one codeset into another with the framework's own policies, as icvconv applies
them: the converter behind icv.Converter and icv.bulk, whose output is icvconv's to the byte.

    illegal     "stop" (the default: ConversionError), "discard", "replace" ("?"), "hex"
                ("IL--XX" for each byte)
    unmappable  "replace" (the default: "?"), "discard", "hex" ("NI--XX" for each byte of
                the input), "escape=c" (its code point as \\uXXXX, above U+FFFF \\UXXXXXXXX),
                "escape=java" (\\uXXXX, above U+FFFF its surrogate pair), "escape=xml"
                (&#xXXXX;), "translit" (the transliteration library's proposal, else "?"),
                "stop" (ConversionError before the first such character)
    restore     None, "illegal", "unmappable" or "both": "IL--XX" / "NI--XX" text in the
                input becomes the byte XX
    mark        where the target takes a byte-order mark: "drop" (the default: a mark the
                input begins with is dropped), "keep" (the output begins with one when the
                input does), "add" (the output begins with one)

new_input() makes the input that follows a stream of its own, as icvconv reads each of its
files (a mark at its start is a mark again, no shift state carries over), while the output
goes on as one stream.

Stopping at a character the target lacks: the framework has no such policy, so a second
descriptor, the probe, converts each input first (into output that is thrown away) with such
characters dropped, and when it counts one the converter follows it one character per call
to the first that is counted; writing nothing for a dropped character leaves the output
state as it was, so what was converted before it is exact. Nothing is converted twice
without "stop".
"""

from . import _icv

_ILLEGAL = {"stop": 0, "discard": _icv.ILLEGAL_DISCARD, "replace": _icv.ILLEGAL_REPLACE,
            "hex": _icv.ILLEGAL_REPLACE_HEX}
_UNMAPPABLE = {"replace": 0, "discard": _icv.NON_ID_DISCARD, "hex": _icv.NON_ID_REPLACE_HEX,
               "escape=c": _icv.NON_ID_ESCAPE_C, "escape=java": _icv.NON_ID_ESCAPE_JAVA,
               "escape=xml": _icv.NON_ID_ESCAPE_XML, "translit": _icv.NON_ID_TRANSLITERATE,
               "stop": _icv.NON_ID_DISCARD}
_RESTORE = {None: 0, "illegal": _icv.ILLEGAL_RESTORE_HEX,
            "unmappable": _icv.NON_ID_RESTORE_HEX,
            "both": _icv.ILLEGAL_RESTORE_HEX | _icv.NON_ID_RESTORE_HEX}
_MARK = {"drop": 0, "keep": _icv.MARK_KEEP, "add": _icv.MARK_ADD}

# The values each policy takes, for the command lines that offer them.
ILLEGAL_POLICIES = tuple(_ILLEGAL)
UNMAPPABLE_POLICIES = tuple(_UNMAPPABLE)
RESTORE_POLICIES = tuple(k for k in _RESTORE if k is not None)
MARK_POLICIES = tuple(_MARK)


def _choice(table, value, what):
    try:
        return table[value]
    except KeyError:
        raise ValueError("%s must be one of %s, not %r"
                         % (what, ", ".join(str(k) for k in table), value)) from None


def policy_flags(illegal="stop", unmappable="replace", restore=None, mark="drop"):
    """The framework's behaviour flags for the policies."""
    return (_choice(_ILLEGAL, illegal, "illegal") | _choice(_UNMAPPABLE, unmappable, "unmappable")
            | _choice(_RESTORE, restore, "restore") | _choice(_MARK, mark, "mark"))


class ConversionError(ValueError):
    """The conversion stopped: `kind` is "illegal", "incomplete" or "unmappable" (in words,
    `description`); `offset` is the byte of the stream it stopped at (for illegal input, the
    byte refused; `sequence`, where the sequence holding it begins); `output` is what was
    converted before it."""

    def __init__(self, kind, offset, sequence, fromcode, tocode, output=b""):
        self.kind, self.offset, self.sequence = kind, offset, sequence
        self.fromcode, self.tocode, self.output = fromcode, tocode, output
        self.description = {"illegal": "illegal input", "incomplete": "incomplete character",
                            "unmappable": "a character %s lacks" % tocode}[kind]
        super().__init__("%s at byte %d (converting %s to %s)"
                         % (self.description, offset, fromcode, tocode))


class Converter:
    """An incremental conversion from `fromcode` to `tocode` (any names the registry knows)."""

    def __init__(self, fromcode, tocode, illegal="stop", unmappable="replace", restore=None,
                 mark="drop"):
        self.fromcode, self.tocode = fromcode, tocode
        flags = policy_flags(illegal, unmappable, restore, mark)
        self._descriptor = _icv.Descriptor(tocode, fromcode, flags)
        self._probe = _icv.Descriptor(tocode, fromcode, flags) if unmappable == "stop" else None
        self._unit = _icv.code_unit(fromcode)
        self._pending = b""
        self._offset = 0  # stream bytes before the pending ones
        self.non_identical = 0  # input bytes converted non-identically (None: not known)

    def convert(self, data, final=False):
        """The output for `data`; with `final`, the stream ends (its closing shift) and the
        converter is ready for another. Raises ConversionError where the policies stop."""
        if self._pending:
            data = self._pending + bytes(data)
            self._pending = b""
        size = len(data)
        careful = False
        if self._probe is not None:
            _, count, error = self._probe.count(data)
            careful = count != 0 or bool(error)
        pieces = []
        position = self._convert_carefully(data, pieces) if careful else 0
        # With `final`, a conversion that takes the rest ends the stream in the same output.
        out, consumed, count, error = self._descriptor.convert(data, position, size, final)
        pieces.append(out)
        self._count(count)
        position += consumed
        if error == _icv.EINVAL and not final:
            self._pending = bytes(data[position:])
        elif error:
            self._stop(data, position, error, pieces)
        self._offset += position
        if final:
            if self._probe is not None:
                self._probe.finish()
            self._offset = 0
        return b"".join(pieces)

    def new_input(self):
        """The input that follows is a stream of its own; the output goes on. Raises
        ConversionError when the input so far ended inside a character."""
        if self._pending:
            pending, self._pending = self._pending, b""
            self._stop(pending, 0, _icv.EINVAL, [])
        for descriptor in (self._descriptor, self._probe):
            if descriptor is not None:
                descriptor.new_input()
        self._offset = 0

    def reset(self):
        self._descriptor.finish()
        if self._probe is not None:
            self._probe.finish()
        self._pending = b""
        self._offset = 0

    def _count(self, count):
        if self.non_identical is not None:
            self.non_identical = None if count is None else self.non_identical + count

    def _convert_carefully(self, data, pieces):
        """One character per call up to the first that is counted as lost (which raises) or
        the first that stops the conversion; returns where the rest can go in one call."""
        position, offered, size = 0, self._unit, len(data)
        while position < size:
            out, consumed, count, error = self._descriptor.convert(
                data, position, min(size, position + offered))
            if error == _icv.EINVAL and consumed == 0 and position + offered < size:
                offered += self._unit  # a longer character: offer one more unit
                continue
            if consumed == 0:
                break  # illegal or incomplete input: the caller stops there
            if count:
                raise ConversionError("unmappable", self._offset + position,
                                      self._offset + position, self.fromcode, self.tocode,
                                      b"".join(pieces) + out)
            pieces.append(out)
            position += consumed
            offered = self._unit
        return position

    def _stop(self, data, position, error, pieces):
        sequence, byte, _ = self._descriptor.locate_refused(data, position, len(data), self._unit)
        kind = "illegal" if error == _icv.EILSEQ else "incomplete"
        if kind == "incomplete":
            byte = sequence
        raise ConversionError(kind, self._offset + byte, self._offset + sequence,
                              self.fromcode, self.tocode, b"".join(pieces))

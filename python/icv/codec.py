# SPDX-License-Identifier: LGPL-2.1-or-later
"""The codecs "icv:<codeset>": after `import icv`, every place Python takes an encoding takes
them (str.encode, bytes.decode, open, codecs.iterdecode, TextIOWrapper).

The search function answers for names that begin with "icv:" and whose rest the registry
knows, when the framework converts text to or from that codeset; the codec's name is
"icv:" and the canonical name, in lower case. Text enters and leaves through a Unicode
codeset (see _framework); errors go through Python's error handlers (see _policies).

The incremental decoder's getstate and setstate carry its state as one int (see
_decoder_states), so that TextIOWrapper's tell() and seek() work for every codeset,
ISO-2022-KR's shifts included. The incremental encoder's state is 1 at the start of a stream
and 0 after it, as for Python's UTF-16: setstate(0), which TextIOWrapper uses after a seek
away from the start, puts a fresh writer past the start (no second mark) and shifted in.
"""

import codecs

from . import _framework
from ._decoder_states import states_of
from ._text_decoder import TextDecoder, decode as _decode
from ._text_encoder import TextEncoder, encode as _encode

PREFIX = "icv:"

# A character that puts a fresh writer past the start of its stream in its initial shift
# state when it is written and thrown away.
_PAST_START = "A"


def codec_name(codeset):
    return PREFIX + codeset.lower()


# Each class below is made once per codeset by _codec_class, which sets these two.
class _Codec(codecs.Codec):
    codeset = None
    name = None

    def encode(self, text, errors="strict"):
        return _encode(text, self.codeset, errors, self.name), len(text)

    def decode(self, data, errors="strict"):
        return _decode(data, self.codeset, errors, self.name), len(data)


class _IncrementalEncoder(codecs.IncrementalEncoder):
    codeset = None
    name = None

    def __init__(self, errors="strict"):
        super().__init__(errors)
        self._encoder = self._new_encoder()

    def _new_encoder(self):
        ucs2, utf8 = _framework.encode_forms(self.codeset)
        # One descriptor carries the stream, so its text form is fixed: UTF-8, where it can be,
        # takes every str.
        forms = (ucs2 and not utf8, utf8)
        return TextEncoder(self.codeset, self.errors, self.name, forms)

    def encode(self, text, final=False):
        return self._encoder.encode(text, final)

    def reset(self):
        self._encoder = self._new_encoder()

    def getstate(self):
        return 0 if self._encoder.started() else 1

    def setstate(self, state):
        self.reset()
        if state == 0:
            self._encoder.encode(_PAST_START)


class _IncrementalDecoder(codecs.IncrementalDecoder):
    codeset = None
    name = None

    def __init__(self, errors="strict"):
        super().__init__(errors)
        self._decoder = TextDecoder(self.codeset, errors, self.name)

    def decode(self, data, final=False):
        return self._decoder.decode(data, final)

    def reset(self):
        self._decoder.reset()

    def getstate(self):
        decoder = self._decoder
        if not decoder.started:
            return decoder.pending, 0
        states = states_of(self.codeset, decoder.form)
        return decoder.pending, states.state_of(decoder.descriptor) + 1

    def setstate(self, state):
        pending, flags = state
        decoder = self._decoder
        decoder.reset()
        if flags:
            decoder.decode(states_of(self.codeset, decoder.form).primer(flags - 1))
            decoder.started = True
        decoder.pending = bytes(pending)


class _StreamWriter(codecs.StreamWriter):
    """Writes through one text encoder, so that a stateful codeset's shifts carry from one
    write to the next; reset() ends the stream (its closing shift) and starts another."""

    def __init__(self, stream, errors="strict"):
        super().__init__(stream, errors)
        self._encoder = TextEncoder(self.codeset, errors, self.name)

    def encode(self, text, errors="strict"):
        return self._encoder.encode(text), len(text)

    def reset(self):
        self.stream.write(self._encoder.encode("", final=True))
        self._encoder.reset()


class _StreamReader(codecs.StreamReader):
    """Reads through one text decoder; an incomplete character is left in the reader's
    buffer, to be given again with what follows."""

    def __init__(self, stream, errors="strict"):
        super().__init__(stream, errors)
        self._decoder = TextDecoder(self.codeset, errors, self.name)

    def decode(self, data, errors="strict"):
        text = self._decoder.decode(data)
        return text, len(data) - len(self._decoder.take_pending())

    def reset(self):
        super().reset()
        self._decoder.reset()


def _codec_class(base, codeset):
    return type(base.__name__.lstrip("_"), (base,),
                dict(codeset=codeset, name=codec_name(codeset)))


def codec_info(codeset):
    """The CodecInfo of a canonical codeset name."""
    encoder = _codec_class(_IncrementalEncoder, codeset)
    decoder = _codec_class(_IncrementalDecoder, codeset)
    codec = _codec_class(_Codec, codeset)()
    return codecs.CodecInfo(
        name=codec_name(codeset),
        encode=codec.encode,
        decode=codec.decode,
        incrementalencoder=encoder,
        incrementaldecoder=decoder,
        streamwriter=_codec_class(_StreamWriter, codeset),
        streamreader=_codec_class(_StreamReader, codeset),
    )


def search(name):
    """The codec search function: CodecInfo for "icv:<codeset>", None for other names.

    Python's lookup hands it the name normalized ("icv:ISO-2022-KR" as "icv_iso_2022_kr"),
    and the registry's names are matched in the same form."""
    prefix = _framework.normalized(PREFIX)
    if not name.startswith(prefix):
        return None
    codeset = _framework.canonical_of_normalized(name[len(prefix):])
    if codeset is None or codeset not in _framework.unicode_pairs():
        return None
    return codec_info(codeset)


codecs.register(search)

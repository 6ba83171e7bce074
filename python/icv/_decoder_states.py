# SPDX-License-Identifier: LGPL-2.1-or-later
"""The state of a decoder as one int, for IncrementalDecoder.getstate and setstate (which
TextIOWrapper's tell() and seek() use), over a framework that can neither show nor set it.

Between characters, the framework's decoders differ in state only by what they have read
that stands for no character: the start of the stream (a mark is dropped only there), the
byte order a UTF-16 mark gave, the shift of ISO-2022-KR. The package learns, once per
codeset, the states a decoder may be in: those a fresh one reaches reading a sample
character as the framework writes it into the codeset ("A", "가"), with its marks and shifts
and without them. It tells them apart by how each takes every input of one and two bytes
with no room for output (descriptor.probe): a character, an incomplete one, refused, or
taken (a shift or a mark, which moves the state: such inputs are never asked of a live
decoder). States that answer alike are one. A live decoder is then asked the few inputs that
tell its state, which converts nothing.

The int: 0 for a decoder at the start of its stream, k + 1 for state k; setstate opens a
fresh descriptor and, for k + 1, has it read state k's sample, throwing the text away.
"""

import functools

from . import _framework, _icv

# Characters whose encoding brings a decoder into the states it can be in (see above).
SAMPLES = ("A", "가")


class DecoderStates:
    def __init__(self, codeset, form):
        self.codeset = codeset
        self.form = form
        primers = self._primers()
        answers = [self._answers(primer) for primer in primers]
        # Inputs that no state takes are safe to ask; of those, the ones whose answers differ.
        safe = [i for i in range(len(answers[0]))
                if all(a[i] != _icv.PROBE_TAKEN for a in answers)] if answers else []
        classes = {}
        for primer, answer in zip(primers, answers):
            classes.setdefault(bytes(answer[i] for i in safe), primer)
        self.primers = list(classes.values())  # one per state, in the order found
        self.questions = self._questions(list(classes), safe)
        self.signatures = {self._signature(key): k for k, key in enumerate(classes)}

    def _primers(self):
        """Inputs that bring a fresh decoder into each state: the samples as the framework
        writes them into the codeset, and without the marks and shifts they begin with."""
        if not _framework.converts(_framework.UTF8, self.codeset):
            return [b""]
        primers = []
        for sample in SAMPLES:
            writer = _icv.Descriptor(self.codeset, _framework.UTF8, _icv.NON_ID_DISCARD)
            written, _, count, error = writer.convert(sample.encode("utf-8"))
            if error or count != 0:
                continue  # the codeset lacks this character
            marks = self._leading_marks(written)
            for primer in (written, written[marks:]):
                if primer and primer not in primers:
                    primers.append(primer)
        return primers or [b""]

    def _leading_marks(self, written):
        """How many bytes at the start of `written` a fresh decoder takes without output."""
        reader = _icv.Descriptor(self.form, self.codeset)
        position, length = 0, 1
        while position + length <= len(written):
            answer, taken = reader.probe(written[position:position + length])
            if taken:
                position, length = position + taken, 1
            elif answer == _icv.PROBE_INCOMPLETE:
                length += 1
            else:
                break
        return position

    def _answers(self, primer):
        return (_icv.probe_every_input(self.form, self.codeset, primer, 1)
                + _icv.probe_every_input(self.form, self.codeset, primer, 2))

    @staticmethod
    def _input(i):
        return bytes([i]) if i < 256 else bytes([(i - 256) >> 8, (i - 256) & 0xFF])

    def _questions(self, keys, safe):
        """Few of the safe inputs, whose answers tell every state from every other."""
        questions = []
        groups = [list(range(len(keys)))]
        for position, i in enumerate(safe):
            if all(len(group) == 1 for group in groups):
                break
            split = []
            for group in groups:
                by_answer = {}
                for k in group:
                    by_answer.setdefault(keys[k][position], []).append(k)
                split.extend(by_answer.values())
            if len(split) > len(groups):
                questions.append((position, self._input(i)))
                groups = split
        return questions

    def _signature(self, key):
        return bytes(key[position] for position, _ in self.questions)

    def state_of(self, descriptor):
        """The state index of a live decoder (see above); it converts nothing."""
        if len(self.primers) == 1:
            return 0
        signature = []
        for _, question in self.questions:
            answer, taken = descriptor.probe(question)
            if taken:
                raise RuntimeError("icv: %s: the decoder is in a state it cannot record"
                                   % self.codeset)
            signature.append(answer)
        state = self.signatures.get(bytes(signature))
        if state is None:
            raise RuntimeError("icv: %s: the decoder is in a state it cannot record"
                               % self.codeset)
        return state

    def primer(self, state):
        return self.primers[state]


@functools.lru_cache(maxsize=None)
def states_of(codeset, form):
    return DecoderStates(codeset, form)

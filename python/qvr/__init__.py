"""Read QVR eye-tracker recordings straight into pandas data frames.

The values are those ``qvr2asc`` writes into its ``.asc`` text with the
matching options (the same repairs, the same choice of eyes and of the kind of
sample position), taken before they are formatted as text::

    import qvr
    rec = qvr.read("demo/demo.qvr")
    rec.samples        # time, left_x, left_y, left_pupil, right_x, ...
    rec.fixations      # eye, start, end, duration, x, y, pupil, ...

Missing values are NaN.  ``qvr.iter_blocks`` reads one recording block at a
time for recordings too large for memory; ``qvr.open`` gives the reader
itself as a context manager.

Options, and the ``qvr2asc`` options they match:

- ``samples=False``: no samples ("-e"); ``events=False``: no events,
  messages, buttons and inputs ("-s").
- ``velocity=True``: ``left_vx``, ``left_vy``, ... ("-vel");
  ``resolution=True``: ``res_x``, ``res_y`` columns ("-res").
- ``eye="left"`` or ``"right"``: one eye of a binocular recording ("-l", "-r").
- ``sample_kind="gaze"``, ``"href"`` or ``"pupil"``: the position the samples
  show where a block records it ("-sg", "-sh", "-sp").
- ``failsafe=True``: read what can be read of a damaged file ("-failsafe").
- ``repair=False``: no check and repair of the recording ("-z").
- ``message_log=True``: merge the experiment's message log ("-logmsg").
"""

import os as _os

import numpy as _np
import pandas as _pd

from . import _qvr

__all__ = ["QvrError", "Reader", "Recording", "Block", "open", "read", "iter_blocks"]


class QvrError(Exception):
    """A recording could not be opened, or not be read to its end (it changed
    while it was read): the library's message and the path."""

    def __init__(self, message, path):
        super().__init__(message, path)
        self.message = message
        self.path = path

    def __str__(self):
        return f"{self.message} ({self.path})"


_EYES = {None: (True, True), "left": (True, False), "right": (False, True)}
_SAMPLE_KINDS = {"gaze": 192, "href": 128, "pupil": 64}
_KIND_CODES = {64: 0, 128: 1, 192: 2}


def _categorical(codes, categories):
    return _pd.Categorical.from_codes(_np.asarray(codes, dtype=_np.int64), categories)


def _kinds(values):
    codes = [_KIND_CODES.get(int(v), -1) for v in values]
    return _categorical(codes, ["PUPIL", "HREF", "GAZE"])


def _frame(columns):
    # copy=False keeps every column in the array the reader filled.
    return _pd.DataFrame(columns, copy=False)


def _event_frame(columns):
    columns["eye"] = _categorical(columns["eye"], ["L", "R"])
    return _frame(columns)


def _block_frame(columns):
    columns["eye"] = _categorical(_np.asarray(columns["eye"]) - 1, ["LEFT", "RIGHT", "BOTH"])
    columns["samples"] = columns["samples"].astype(bool)
    columns["events"] = columns["events"].astype(bool)
    columns["sample_kind"] = _kinds(columns["sample_kind"])
    columns["event_kind"] = _kinds(columns["event_kind"])
    columns["pupil"] = _categorical(columns["pupil"], ["AREA", "DIAMETER"])
    columns["tracking"] = _categorical(columns["tracking"], ["P", "CR"])
    return _frame(columns)


class Block:
    """The frames of one part of a recording.

    ``samples``, ``fixations``, ``saccades``, ``blinks``, ``messages`` (time,
    text), ``buttons`` (time, button, state: one row per changed button),
    ``inputs`` (time, value) and ``blocks`` (start, end, eye, rate, samples,
    events, sample_kind, event_kind, pupil, tracking, filter, res_x, res_y:
    one row per recording block; res_x and res_y are the block's average
    resolution of its END line).
    """

    def __init__(self, columns):
        self.samples = _frame(columns["samples"])
        self.fixations = _event_frame(columns["fixations"])
        self.saccades = _event_frame(columns["saccades"])
        self.blinks = _event_frame(columns["blinks"])
        self.messages = _frame(columns["messages"])
        self.buttons = _frame(columns["buttons"])
        self.inputs = _frame(columns["inputs"])
        self.blocks = _block_frame(columns["blocks"])

    def __repr__(self):
        return (f"<{type(self).__name__}: {len(self.blocks)} blocks, {len(self.samples)} samples, "
                f"{len(self.fixations)} fixations, {len(self.saccades)} saccades, "
                f"{len(self.blinks)} blinks, {len(self.messages)} messages>")


class Recording(Block):
    """A whole recording: the frames of ``Block``, the ``preamble`` text,
    the ``trials`` (start, end) and the library's ``log`` lines."""

    def __init__(self, columns, preamble, trials, log):
        super().__init__(columns)
        self.preamble = preamble
        self.trials = _frame(trials)
        self.log = log


class Reader:
    """An open recording; closes itself at the end of a ``with`` block."""

    def __init__(self, path, *, samples=True, events=True, velocity=False, resolution=False,
                 eye=None, sample_kind="gaze", failsafe=False, repair=True,
                 message_log=False):
        if eye not in _EYES:
            raise ValueError(f"eye must be None, 'left' or 'right', not {eye!r}")
        if sample_kind not in _SAMPLE_KINDS:
            raise ValueError(f"sample_kind must be 'gaze', 'href' or 'pupil', not {sample_kind!r}")
        left, right = _EYES[eye]
        self.path = _os.fspath(path)
        try:
            self._reader = _qvr.Reader(
                self.path, samples=bool(samples), events=bool(events), velocity=bool(velocity),
                resolution=bool(resolution), left=left, right=right,
                sample_kind=_SAMPLE_KINDS[sample_kind], failsafe=bool(failsafe),
                repair=bool(repair), message_log=bool(message_log))
        except _qvr.QvrError as error:
            raise QvrError(str(error), self.path) from None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self._reader.close()

    @property
    def closed(self):
        return self._reader.closed

    @property
    def preamble(self):
        return self._reader.preamble()

    @property
    def item_count(self):
        """The items of the recording's index: samples (with those the
        repairs add for missing ones), events, messages and block
        boundaries."""
        return self._reader.item_count

    @property
    def log(self):
        """The library's log lines so far (repairs it made, for instance)."""
        return self._reader.log

    def blocks(self):
        """Yields a ``Block`` per recording block, in order.  Items before the
        first block come with the first, items after a block's end with that
        block."""
        while True:
            columns = self._read(one_block=True)
            if columns is None:
                return
            yield Block(columns)

    def read(self):
        """The whole recording (what ``blocks()`` has not yielded yet)."""
        columns = self._read(one_block=False)
        return Recording(columns, self.preamble, self._reader.trials(), self.log)

    def _read(self, one_block):
        try:
            return self._reader.read(one_block=one_block)
        except _qvr.QvrError as error:
            raise QvrError(str(error), self.path) from None


def open(path, *, samples=True, events=True, velocity=False, resolution=False, eye=None,
         sample_kind="gaze", failsafe=False, repair=True, message_log=False):
    """Opens a recording for reading, as a ``Reader``; use it in a ``with``
    block.  The options are those of ``read``."""
    return Reader(path, samples=samples, events=events, velocity=velocity,
                  resolution=resolution, eye=eye, sample_kind=sample_kind, failsafe=failsafe,
                  repair=repair, message_log=message_log)


def read(path, *, samples=True, events=True, velocity=False, resolution=False, eye=None,
         sample_kind="gaze", failsafe=False, repair=True, message_log=False):
    """Reads a whole recording into a ``Recording`` (the options are
    described in the package's help).  Raises ``QvrError`` when the file
    cannot be opened as a recording, or changes while it is read."""
    with open(path, samples=samples, events=events, velocity=velocity, resolution=resolution,
              eye=eye, sample_kind=sample_kind, failsafe=failsafe, repair=repair,
              message_log=message_log) as reader:
        return reader.read()


def iter_blocks(path, *, samples=True, events=True, velocity=False, resolution=False, eye=None,
                sample_kind="gaze", failsafe=False, repair=True, message_log=False):
    """Reads a recording one recording block at a time, yielding a ``Block``
    each; the file is closed when the iteration ends or is abandoned."""
    with open(path, samples=samples, events=events, velocity=velocity, resolution=resolution,
              eye=eye, sample_kind=sample_kind, failsafe=failsafe, repair=repair,
              message_log=message_log) as reader:
        yield from reader.blocks()


# Analysis: positions in degrees, data quality, plots (matplotlib is imported
# when a plot is first drawn).
from .degrees import degrees  # noqa: E402
from .quality import quality  # noqa: E402
from . import plot  # noqa: E402

__all__ += ["degrees", "quality", "plot"]

# The study level: many recordings at once (needs dask; distributed for a
# cluster).
from .study import Study, study  # noqa: E402
from . import bids  # noqa: E402

__all__ += ["Study", "study", "bids"]

"""Read QVR eye-tracker recordings straight into pandas data frames.

The values are those ``qvr2asc`` writes into its ``.asc`` text with the
matching options (the same repairs, the same choice of eyes and of the kind of
sample position), taken before they are formatted as text::

    import qvr
    rec = qvr.read("demo/demo.qvr")
    rec.samples        # time, left_x, left_y, left_pupil, right_x, ..., trial
    rec.fixations      # eye, start, end, duration, x, y, pupil, ..., trial
    rec.trials         # trial, start, end, id, the trial's variables, result

Every time is a float64 of milliseconds of the tracker clock (samples can lie
on half milliseconds), in every frame, so that frames join on time
(``pandas.merge_asof``).  Positions, pupil sizes, resolutions and
velocities are float32, as the tracker stores them; amplitudes float64.
Missing is NaN everywhere: a position the tracker lost, an eye the block does
not record, and the pupil size of a lost eye too (where the ``.asc`` text
prints 0.0).  A pupil too small for its position to be trusted keeps its size
while the position is NaN.  ``frame.attrs["units"]`` gives the unit of each
column, the docstring of ``Block`` lists them.

The eye is "left" or "right" in every frame ("both" for a binocular block).
Every frame but ``trials`` and ``blocks`` has a ``trial`` column (nullable
"Int64": <NA> outside every trial).

``qvr.iter_blocks`` reads one recording block at a time for recordings too
large for memory; ``qvr.open`` gives the reader itself as a context manager.

A read that needed repairs, was read with ``failsafe`` from a damaged file or
was cut short warns once with a ``QvrWarning``; ``rec.status`` says "ok",
"repaired" or "damaged", and ``rec.log`` keeps every line the library logged.
Nothing is written to standard output.

Options, and the ``qvr2asc`` options they match:

- ``samples=False``: no samples ("-e"); ``events=False``: no events,
  messages, buttons and inputs ("-s").
- ``velocity=True``: ``left_vx``, ``left_vy``, ... ("-vel");
  ``resolution=True``: ``res_x``, ``res_y`` columns ("-res").
- ``eye="left"`` or ``"right"``: one eye of a binocular recording ("-l", "-r").
- ``sample_kind="gaze"``, ``"href"`` or ``"pupil"``: the position the samples
  show where a block records it ("-sg", "-sh", "-sp").  A block that does not
  record the kind asked for shows another, as the converter does, with the
  converter's warning as a ``QvrWarning``; ``blocks.sample_kind`` says which.
- ``failsafe=True``: read what can be read of a damaged file ("-failsafe").
- ``repair=False``: no check and repair of the recording ("-z").
- ``message_log=True``: merge the experiment's message log ("-logmsg").
"""

import os as _os
import re as _re
import warnings as _warnings

import numpy as _np
import pandas as _pd

from . import _qvr
from ._version import __version__

__all__ = ["QvrError", "QvrWarning", "Reader", "Recording", "Block", "open", "read",
           "iter_blocks"]


class QvrError(Exception):
    """A recording could not be opened, or not be read to its end (it changed
    while it was read): the library's message and the path."""

    def __init__(self, message, path):
        super().__init__(message, path)
        self.message = message
        self.path = path

    def __str__(self):
        return f"{self.message} ({self.path})"


class QvrWarning(UserWarning):
    """A recording was read, but not as it was written: the library repaired
    it, or read what was left of a damaged or cut file; or a block does not
    record the kind of sample position asked for."""


_EYES = {None: (True, True), "left": (True, False), "right": (False, True)}
_SAMPLE_KINDS = {"gaze": 192, "href": 128, "pupil": 64}
_KIND_CODES = {64: 0, 128: 1, 192: 2}
_KIND_NAMES = ["pupil", "href", "gaze"]

# The frames whose rows fall in trials, in the order of the reader's runs.
_TRIAL_FRAMES = ["samples", "fixations", "saccades", "blinks", "messages", "buttons",
                 "inputs"]

# Units of the positions by the kind of position a block shows.
_POSITION_UNITS = {"gaze": "px", "href": "href", "pupil": "camera px"}
_VELOCITY_UNITS = {"gaze": "deg/s", "href": "deg/s", "pupil": "camera px/s"}
_RESOLUTION_UNITS = {"gaze": "px/deg", "href": "href/deg", "pupil": "px/deg"}
_PUPIL_UNITS = {"area": "arbitrary (area)", "diameter": "arbitrary (diameter)"}


def _categorical(codes, categories):
    return _pd.Categorical.from_codes(_np.asarray(codes, dtype=_np.int64), categories)


def _kinds(values):
    codes = [_KIND_CODES.get(int(v), -1) for v in values]
    return _categorical(codes, _KIND_NAMES)


def _frame(columns):
    # copy=False keeps every column in the array the reader filled.
    return _pd.DataFrame(columns, copy=False)


def _trial_column(runs, frame, rows):
    """The trial of each of `rows` rows of `frame`, from the reader's runs."""
    starts = _np.asarray(runs["rows"][frame], dtype=_np.int64)
    lengths = _np.diff(_np.append(starts, rows))
    values = _np.repeat(_np.asarray(runs["trial"], dtype=_np.int64), lengths)
    return _pd.arrays.IntegerArray(values, values == 0)


def _with_trials(columns, runs, frame):
    rows = len(next(iter(columns.values()))) if columns else 0
    columns["trial"] = _trial_column(runs, _TRIAL_FRAMES.index(frame), rows)
    return columns


def _event_columns(columns):
    columns["eye"] = _categorical(columns["eye"], ["left", "right"])
    return columns


def _block_frame(columns):
    columns["eye"] = _categorical(_np.asarray(columns["eye"]) - 1, ["left", "right", "both"])
    columns["samples"] = columns["samples"].astype(bool)
    columns["events"] = columns["events"].astype(bool)
    columns["sample_kind"] = _kinds(columns["sample_kind"])
    columns["event_kind"] = _kinds(columns["event_kind"])
    columns["pupil"] = _categorical(columns["pupil"], ["area", "diameter"])
    columns["tracking"] = _categorical(columns["tracking"], ["P", "CR"])
    return _frame(columns)


def _unit(table, kinds):
    """The unit of a column by the kinds of its blocks: one unit, or the
    units of each kind when the blocks differ."""
    names = [k for k in _KIND_NAMES if k in set(kinds)] or ["gaze"]
    units = list(dict.fromkeys(table[k] for k in names))
    if len(units) == 1:
        return units[0]
    return " or ".join(f"{table[k]} ({k} blocks)" for k in names)


def _units(frame, blocks):
    """frame.attrs["units"] of one frame, by its name."""
    sample_kinds = blocks.sample_kind.dropna().tolist()
    event_kinds = blocks.event_kind.dropna().tolist()
    pupils = [k for k in ["area", "diameter"] if k in set(blocks.pupil.dropna())] or ["area"]
    pupil = " or ".join(_PUPIL_UNITS[k] for k in pupils)
    ms = {"time": "ms", "start": "ms", "end": "ms", "duration": "ms"}
    if frame == "samples":
        position = _unit(_POSITION_UNITS, sample_kinds)
        units = dict(ms)
        for eye in ("left", "right"):
            units.update({f"{eye}_x": position, f"{eye}_y": position, f"{eye}_pupil": pupil,
                          f"{eye}_vx": _unit(_VELOCITY_UNITS, sample_kinds),
                          f"{eye}_vy": _unit(_VELOCITY_UNITS, sample_kinds)})
        resolution = _unit(_RESOLUTION_UNITS, sample_kinds)
        units.update({"res_x": resolution, "res_y": resolution})
        return units
    position = _unit(_POSITION_UNITS, event_kinds)
    resolution = _unit(_RESOLUTION_UNITS, event_kinds)
    if frame == "fixations":
        return {**ms, "x": position, "y": position, "pupil": pupil, "href_x": "href",
                "href_y": "href", "res_x": resolution, "res_y": resolution}
    if frame == "saccades":
        units = {**ms, "amplitude": "deg", "peak_velocity": "deg/s", "href_amplitude": "deg",
                 "res_x": resolution, "res_y": resolution}
        for name in ("start_x", "start_y", "end_x", "end_y"):
            units[name] = position
            units[f"href_{name}"] = "href"
        return units
    if frame == "blocks":
        return {"start": "ms", "end": "ms", "rate": "Hz", "res_x": "px/deg",
                "res_y": "px/deg"}
    return dict(ms)


def _set_units(frame, name, blocks):
    units = _units(name, blocks)
    frame.attrs["units"] = {c: units[c] for c in frame.columns if c in units}
    return frame


_NUMBER = _re.compile(r"[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?")


def _values(texts):
    """A trial column from its texts (None where a trial has none): numbers
    where every value is one, else the texts."""
    given = [t for t in texts if t is not None]
    if given and all(_NUMBER.fullmatch(t) for t in given):
        numbers = _pd.to_numeric(_pd.Series(texts, dtype=object))
        return numbers.to_numpy()
    return _pd.array(texts, dtype=object)


def _trial_frame(t):
    """rec.trials from the reader's trial table."""
    count = len(t["trial"])
    columns = {"trial": _np.asarray(t["trial"], dtype=_np.int64),
               "start": t["start"], "end": t["end"],
               "id": _pd.array(list(t["id"]), dtype=object)}
    # One message per variable setting, a few per trial: the last wins.
    variables = {}
    for trial, name, value in zip(t["variable_trial"], t["variable_name"], t["variable_value"]):
        variables.setdefault(name, [None] * count)[int(trial) - 1] = value
    for name, texts in variables.items():
        key = name if name not in columns and name != "result" else f"var_{name}"
        columns[key] = _values(texts)
    results = [None] * count
    for trial, value in zip(t["result_trial"], t["result"]):
        results[int(trial) - 1] = value
    columns["result"] = _values(results)
    frame = _frame(columns)
    frame.attrs["units"] = {"start": "ms", "end": "ms"}
    return frame


class Block:
    """The frames of one part of a recording.

    Times are float64 ms of the tracker clock; positions, pupil sizes,
    resolutions and velocities float32; NaN where missing.  Units (also in
    each frame's ``attrs["units"]``): positions in display pixels ("px") where
    the block shows gaze, HREF units ("href") for HREF and camera pixels
    ("camera px") for raw pupil positions (``blocks.sample_kind`` for
    samples, ``blocks.event_kind`` for events); pupil sizes in the tracker's
    arbitrary units of area or diameter, as ``blocks.pupil`` says;
    velocities in deg/s (camera px/s for raw pupil positions); resolutions
    in pixels (or HREF units) per degree; amplitudes in degrees.

    - ``samples``: time, left_x, left_y, left_pupil, right_x, right_y,
      right_pupil (the eyes read), left_vx, left_vy, right_vx, right_vy
      (``velocity``), res_x, res_y (``resolution``), trial.
    - ``fixations``: eye, start, end, duration, x, y, pupil (averages),
      href_x, href_y (HREF blocks), res_x, res_y (``resolution``), trial.
    - ``saccades``: eye, start, end, duration, start_x, start_y, end_x,
      end_y, amplitude, peak_velocity, href_start_x, href_start_y,
      href_end_x, href_end_y, href_amplitude (HREF blocks), res_x, res_y
      (``resolution``), trial.
    - ``blinks``: eye, start, end, duration, trial.
    - ``messages``: time, text, trial.
    - ``buttons``: time, button, state (one row per changed button), trial.
    - ``inputs``: time, value, trial.
    - ``blocks``: start, end, eye ("left", "right", "both"), rate (Hz),
      samples, events (the block records them), sample_kind, event_kind
      ("gaze", "href", "pupil"), pupil ("area", "diameter"), tracking ("P",
      "CR"), filter, res_x, res_y (the average resolution of its END line):
      one row per recording block.

    ``trial`` is the number of the trial the row falls in (``Recording.trials``),
    <NA> outside every trial.  The eye is "left" or "right".
    """

    def __init__(self, columns):
        runs = columns["trial_runs"]
        self.blocks = _block_frame(columns["blocks"])
        self.blocks.attrs["units"] = _units("blocks", self.blocks)
        for name in _TRIAL_FRAMES:
            table = columns[name]
            if name in ("fixations", "saccades", "blinks"):
                table = _event_columns(table)
            frame = _frame(_with_trials(table, runs, name))
            setattr(self, name, _set_units(frame, name, self.blocks))

    def __repr__(self):
        return (f"<{type(self).__name__}: {len(self.blocks)} blocks, {len(self.samples)} samples, "
                f"{len(self.fixations)} fixations, {len(self.saccades)} saccades, "
                f"{len(self.blinks)} blinks, {len(self.messages)} messages>")


class Recording(Block):
    """A whole recording: the frames of ``Block``, the ``preamble`` text,
    the ``trials``, the library's ``log`` lines and the read's ``status``.

    ``trials`` has one row per trial: trial (1, 2, ...), start and end (ms),
    id (the text after "TRIALID"; None for a trial that is a recording
    block), one column per "!V TRIAL_VAR <name> <value>" variable of the
    recording (numbers where every value of the variable is one, else the
    texts; missing where a trial does not set it; the last setting in a
    trial counts; a variable named like another column is called
    ``var_<name>``), and result (from "TRIAL_RESULT").  A trial runs from its TRIALID message to the next one,
    or to the end of its recording block when another block starts first;
    the last one to the end of the recording.  A recording without TRIALID
    messages has one trial per recording block.

    ``status`` is "ok", "repaired" (the library logged repairs or problems,
    see ``log``) or "damaged" (read with ``failsafe`` from a damaged file,
    or a block cut off before its end).
    """

    def __init__(self, columns, preamble, trials, log, status):
        super().__init__(columns)
        self.preamble = preamble
        self.trials = _trial_frame(trials)
        self.log = log
        self.status = status


def _log_lines(text):
    return [line.strip() for line in text.split("\n") if line.strip()]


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
        self._failsafe = bool(failsafe)
        self._warned = set()
        self._cut = False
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
        """Every line the library logged so far (repairs it made, for
        instance), without line ends."""
        return _log_lines(self._reader.log)

    @property
    def status(self):
        """"ok", "repaired" (the library logged lines: repairs, decoding
        problems) or "damaged" (read with failsafe and the library found
        damage, or a block cut off before its end) for what was read so
        far."""
        lines = bool(self.log)
        if self._cut or (self._failsafe and lines):
            return "damaged"
        return "repaired" if lines else "ok"

    def blocks(self):
        """Yields a ``Block`` per recording block, in order, with the messages
        of its trial.  Items before the first block come with the first;
        items after a block's end with that block, up to the start of the
        next block or of the next trial."""
        while True:
            columns = self._read(one_block=True)
            if columns is None:
                return
            block = Block(columns)
            self._note(block.blocks)
            yield block

    def read(self):
        """The whole recording (what ``blocks()`` has not yielded yet)."""
        columns = self._read(one_block=False)
        recording = Recording(columns, self.preamble, self._reader.trials(), self.log, None)
        self._note(recording.blocks)
        recording.status = self.status
        return recording

    def _read(self, one_block):
        try:
            return self._reader.read(one_block=one_block)
        except _qvr.QvrError as error:
            raise QvrError(str(error), self.path) from None

    def _note(self, blocks):
        """Warns, once each, of what the read so far did not read as written."""
        self._cut = self._cut or bool(blocks.end.isna().any())
        for notice in self._reader.notices():
            self._warn(notice, f"{self.path}: {notice}")
        status = self.status
        if status != "ok":
            lines = self.log
            what = "is damaged" if status == "damaged" else "needed repairs"
            first = f'; the first: "{lines[0]}"' if lines else ""
            self._warn("status", f"{self.path}: the recording {what}: the library logged "
                                 f"{len(lines)} repair lines (see the log){first}")

    def _warn(self, key, message):
        if key in self._warned:
            return
        self._warned.add(key)
        _warnings.warn(message, QvrWarning, stacklevel=4)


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

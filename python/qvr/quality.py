"""Data quality of a recording per trial and eye: the measures eye-tracking
studies report (data loss, blinks, precision, pupil size)."""

import numpy as _np
import pandas as _pd

from .degrees import EYES, Scale, eye_names, per_block

_COLUMNS = ["trial", "eye", "expected_samples", "recorded_samples", "data_loss", "blinks",
            "blink_rate", "precision_rms_s2s", "precision_std", "pupil_mean"]

# The samples are summed a piece of rows at a time, so that the scratch
# arrays stay small beside the frames (and in the processor's cache): half a
# megabyte of float64 each.
_PIECE = 1 << 16


def quality(rec, display=None):
    """One row per trial and eye with the data quality measures that
    eye-tracking studies report (Niehorster et al., Behavior Research
    Methods 2020; Dunn et al., Behavior Research Methods 2023).

    A trial is a row of ``rec.trials`` (its samples and events are those of
    its ``trial`` column); an eye has a row in a trial when a recording
    block of the trial records it.  ``display`` is passed to ``degrees``.

    - ``expected_samples``: the samples the tracker should have given the
      eye in the trial: the time the trial overlaps recording blocks that
      record the eye (block start to block end), times each block's sampling
      rate, rounded.
    - ``recorded_samples``: the trial's rows of ``rec.samples`` from those
      blocks, with or without gaze (with the samples the reader inserts for
      ones missing from the file).
    - ``data_loss``: the share of the expected samples without gaze:
      1 - (samples with both x and y of the eye) / ``expected_samples``,
      not below 0.  Lost samples and blinks count alike.
    - ``blinks``: the eye's blink events of the trial; ``blink_rate``: blinks
      per minute of recording time (the overlap above, in minutes).
    - ``precision_rms_s2s`` (degrees): the root mean square of the angular
      distances between successive samples inside the eye's fixations,
      sqrt(mean(dx² + dy²)), pooled over the fixations of the trial.  A pair
      counts when both samples lie in the same fixation (start to end time,
      inclusive), both have a position in degrees (``degrees``), and no
      sample is missing between them (at most 1.5 sample periods apart).
      A fixation belongs to the trial of its ``trial`` column.
    - ``precision_std`` (degrees): the standard deviation of the samples
      inside fixations around their fixation's mean position,
      sqrt(sum((x - mean_x)² + (y - mean_y)²) / n), the squared deviations of
      all fixations of the trial pooled and divided by the number of their
      samples with a position in degrees (n, not n - 1).
    - ``pupil_mean``: the mean pupil size of the trial's samples of the eye
      that have one (neither NaN nor the 0 of a lost pupil), in the
      tracker's arbitrary units (area or diameter, as the blocks' ``pupil``
      says).

    A measure without data (no fixation samples, no recording time) is NaN.
    Raises ``ValueError`` for a recording read without samples or without a
    display geometry (see ``degrees``).
    """
    samples = rec.samples
    if "time" not in samples or (len(samples) == 0 and len(rec.blocks) > 0):
        raise ValueError("quality needs the samples: read the recording with samples=True")
    c = _Context(rec, Scale(rec, display))
    eyes = [_EyeSums(c, eye) for eye in c.scale.eyes]
    for start, stop in _pieces(c.runs, len(c.scale.time)):
        piece = _Piece(c, start, stop)
        for sums in eyes:
            sums.add(c, piece)
    return _result([_eye_rows(c, sums) for sums in eyes], rec.blocks)


class _Context:
    """What the sums of every piece and eye share: the samples' conversion
    to degrees, the rows of each trial (``_trial_runs``), the blocks' sample
    periods, eyes and ends, and a scratch buffer."""

    def __init__(self, rec, scale):
        self.rec, self.scale = rec, scale
        self.trial_column = rec.samples["trial"].array
        self.runs = _trial_runs(rec, self.trial_column)
        self.periods = 1000.0 / per_block(rec.blocks, "rate", _np.nan).astype(_np.float64)
        self.block_eyes = eye_names(rec.blocks["eye"]) if len(rec.blocks) else _np.array([], str)
        self.block_ends = _block_ends(rec.blocks, scale.time)
        # One buffer for the weights of every sum.
        self.scratch = _np.empty(_PIECE + 2)

    def padded(self, values):
        """``values`` (numbers or truth values, at most a piece and one more)
        in the scratch buffer, followed by a 0 that lets the last run end at
        the end."""
        weights = self.scratch[:len(values) + 1]
        weights[:-1] = values
        weights[-1] = 0.0
        return weights


def _trial_runs(rec, column):
    """The rows of each trial of ``rec.trials`` in the samples as runs
    [lo, hi), or None where the trials' rows are not in trial order.

    The reader delivers samples in time order, so the rows of a trial are one
    run (rows outside every trial after it count to its run, and the sums
    leave them out): sums over the runs are reductions, several times faster
    than counting into bins, which remains for rows out of order."""
    numbers = _np.arange(len(rec.trials))
    lo, hi, last = _np.zeros(len(numbers), _np.intp), _np.zeros(len(numbers), _np.intp), -1
    for start in range(0, len(column), _PIECE):
        labels = _trial_rows(rec, column[start:start + _PIECE])
        running = _np.maximum(_np.maximum.accumulate(labels), last)
        if not _np.all((running == labels) | (labels < 0)):
            return None
        last = running[-1]
        lo += _np.searchsorted(running, numbers, side="left")
        hi += _np.searchsorted(running, numbers, side="right")
    return lo, hi


def _pieces(runs, rows):
    """The rows of the samples as pieces [start, stop) of at most ``_PIECE``
    rows, each ending where a trial's run begins if one begins inside it: a
    trial no longer than a piece is summed in one piece, and its sums are
    those over all rows at once."""
    starts = runs[0] if runs is not None else _np.zeros(0, _np.intp)
    start = 0
    while start < rows:
        stop = min(start + _PIECE, rows)
        k = _np.searchsorted(starts, stop, side="right") - 1
        if stop < rows and k >= 0 and starts[k] > start:
            stop = int(starts[k])
        yield start, stop
        start = stop


class _Piece:
    """Rows [start, stop) of the samples, and what the sums of every eye over
    them share: each row's block and trial, and per pair of successive rows
    (row j and j + 1, for each j of the piece that has a next row) whether
    no sample is missing between them."""

    def __init__(self, c, start, stop):
        self.start, self.stop, self.size = start, stop, stop - start
        # With the row after the piece, for the last pair.
        self.rows = slice(start, min(stop + 1, len(c.scale.time)))
        self.block = c.scale.block_of(self.rows)
        labels = _trial_rows(c.rec, c.trial_column[start:stop])
        self.member = labels >= 0
        self.trials = (_Runs(*c.runs, start, stop) if c.runs is not None else
                       _Bins(labels, len(c.rec.trials)))
        time = c.scale.time[self.rows]
        self.successive = _np.diff(time) <= 1.5 * c.periods[self.block[1:]]


class _Runs:
    """Sums over runs of rows [lo, hi) (trials, fixations), a piece of rows
    [start, stop) at a time: each run's sum over its rows in the piece is
    added to its total.  A run that lies in one piece gets the sum a
    reduction over all rows at once gives."""

    def __init__(self, lo, hi, start, stop):
        self._index = _np.flatnonzero((lo < hi) & (lo < stop) & (hi > start))
        cuts = _np.column_stack([lo[self._index], hi[self._index]])
        self._cuts = _np.clip(cuts, start, stop).ravel() - start

    def add(self, totals, weights):
        """Adds to ``totals`` (one per run) the sums of ``weights`` (one per
        row of the piece, and a 0 after them)."""
        if len(self._index):
            totals[self._index] += _np.add.reduceat(weights, self._cuts)[::2]


class _Bins:
    """Sums into bins by label (0 to n - 1, -1 for none), for trials whose
    rows are out of order."""

    def __init__(self, labels, n):
        self._bins, self._n = _np.where(labels >= 0, labels, n), n

    def add(self, totals, weights):
        totals += _np.bincount(self._bins, weights=weights[:len(self._bins)],
                               minlength=self._n + 1)[:self._n]


class _EyeSums:
    """The sums one eye's measures are made of, added up piece by piece: per
    trial its rows from blocks that record the eye, those with gaze, and the
    pupil sizes; per fixation its samples with a position in degrees, their
    sums, and its pairs of successive such samples with their squared
    steps."""

    def __init__(self, c, eye):
        samples = c.rec.samples
        self.eye = eye
        self.records = _np.isin(c.block_eyes, (eye, "both"))
        self._mine = self.records if len(self.records) else _np.zeros(1, bool)
        self._columns = [samples[f"{eye}_{name}"].to_numpy() for name in ("x", "y", "pupil")]
        self.fixations = _fixations_of(c.rec, eye, c.scale.time)
        n_trials, n_fixations = len(c.rec.trials), len(self.fixations[0])
        self.trial = {name: _np.zeros(n_trials) for name in ("recorded", "valid", "pupils",
                                                             "pupil_sum")}
        self.fixation = {name: _np.zeros(n_fixations) for name in ("n", "x", "y", "squares",
                                                                   "pairs", "steps")}

    def add(self, c, piece):
        rows = slice(piece.start, piece.stop)
        x, y, pupil = (column[rows] for column in self._columns)
        mine = self._mine[piece.block[:piece.size]] & piece.member
        valid = _np.isfinite(x) & _np.isfinite(y)
        pupil = pupil.astype(_np.float64)
        pupil[pupil <= 0] = _np.nan  # a lost pupil can read 0
        pupils = _np.isfinite(pupil) & mine
        for name, values in (("recorded", mine), ("valid", valid & mine), ("pupils", pupils),
                             ("pupil_sum", _np.where(pupils, pupil, 0.0))):
            piece.trials.add(self.trial[name], c.padded(values))
        self._add_fixations(c, piece)

    def _add_fixations(self, c, piece):
        x, y = c.scale.degrees(self.eye, piece.rows, piece.block)
        usable = _np.isfinite(x) & _np.isfinite(y)
        x[~usable], y[~usable] = 0.0, 0.0
        lo, hi, _ = self.fixations
        runs = _Runs(lo, hi, piece.start, piece.stop)
        n = piece.size
        for name, values in (("n", usable[:n]), ("x", x[:n]), ("y", y[:n]),
                             ("squares", x[:n] * x[:n] + y[:n] * y[:n])):
            runs.add(self.fixation[name], c.padded(values))
        # Pair j is samples j and j + 1: inside a fixation for j in [lo, hi - 1).
        pairs = _Runs(lo, _np.maximum(hi - 1, lo), piece.start, piece.stop)
        pair = usable[1:] & usable[:-1] & piece.successive
        step = _np.diff(x) ** 2 + _np.diff(y) ** 2
        pairs.add(self.fixation["pairs"], c.padded(pair))
        pairs.add(self.fixation["steps"], c.padded(step * pair))

    def precision(self, n_trials):
        """Per trial: RMS of the sample-to-sample distances and the standard
        deviation around the fixation means, over the samples inside the
        fixations of the trial (see ``quality``)."""
        f, fixation_trial = self.fixation, self.fixations[2]
        # The squared deviations from a fixation's mean are sum(x² + y²) -
        # (sum(x)² + sum(y)²) / n: positions in degrees stay small, so
        # nothing cancels.
        with _np.errstate(invalid="ignore"):
            deviation = f["squares"] - (f["x"] ** 2 + f["y"] ** 2) / f["n"]
        deviation = _np.where(f["n"] > 0, _np.maximum(deviation, 0.0), 0.0)
        in_trial = fixation_trial >= 0

        def per_trial(values):
            return _np.bincount(fixation_trial[in_trial], weights=values[in_trial],
                                minlength=n_trials)

        with _np.errstate(invalid="ignore"):
            rms = _np.sqrt(per_trial(f["steps"]) / per_trial(f["pairs"]))
            std = _np.sqrt(per_trial(deviation) / per_trial(f["n"]))
        return rms, std


def _eye_rows(c, sums):
    """The rows of one eye: one per trial that records it."""
    rec, trials, t = c.rec, c.rec.trials, sums.trial
    expected, recording_ms = _recording_time(rec.blocks, c.block_ends, sums.records, trials)
    expected = _np.rint(expected)
    recorded = t["recorded"].astype(_np.int64)
    blinks = _event_counts(rec, rec.blinks, sums.eye, len(trials))
    rms, std = sums.precision(len(trials))
    with _np.errstate(invalid="ignore", divide="ignore"):
        frame = _pd.DataFrame({
            "trial": trials["trial"].to_numpy(), "eye": sums.eye,
            "expected_samples": expected.astype(_np.int64), "recorded_samples": recorded,
            "data_loss": _np.where(expected > 0, _np.clip(
                1.0 - t["valid"] / expected, 0.0, None), _np.nan),
            "blinks": blinks, "blink_rate": blinks / (recording_ms / 60000.0),
            "precision_rms_s2s": rms, "precision_std": std,
            "pupil_mean": t["pupil_sum"] / t["pupils"]})
    return frame[(expected > 0) | (recorded > 0)]


def _trial_rows(rec, column):
    """Per row of a frame's ``trial`` column: the row of ``rec.trials`` of
    its trial, -1 outside every trial."""
    numbers = rec.trials["trial"].to_numpy(dtype=_np.int64)  # 1, 2, ...: sorted
    values = column.to_numpy(dtype=_np.int64, na_value=0)
    if len(numbers) == 0:
        return _np.full(len(values), -1, dtype=_np.intp)
    if (numbers == _np.arange(1, len(numbers) + 1)).all():  # row = trial - 1
        return _np.where((values >= 1) & (values <= len(numbers)), values - 1, -1)
    which = _np.clip(_np.searchsorted(numbers, values), 0, len(numbers) - 1)
    return _np.where(numbers[which] == values, which, -1).astype(_np.intp)


def _block_ends(blocks, time):
    """The blocks' end times; a block without an end (a recording cut short)
    ends one sample period after its last sample."""
    ends = blocks["end"].to_numpy(dtype=_np.float64).copy()
    starts = blocks["start"].to_numpy(dtype=_np.float64)
    for b in _np.flatnonzero(_np.isnan(ends)):  # one at most in practice: the last block
        # The samples are in time order: the block's last sample is the last
        # one before the next block (rows before the first block count to it).
        following = starts[b + 1] if b + 1 < len(starts) else _np.inf
        last = _np.searchsorted(time, following, side="left") - 1
        inside = last >= 0 and (b == 0 or time[last] >= starts[b])
        ends[b] = (time[last] if inside else starts[b]) + 1000.0 / float(blocks["rate"].iloc[b])
    return ends


def _recording_time(blocks, ends, records, trials):
    """Per trial: the expected samples and the milliseconds of recording
    time of the blocks that record the eye (``records``) inside the trial.

    Both are differences of a cumulative function of time that rises, inside
    each recording block, with the block's rate (samples) or with 1 (ms), and
    stays flat between blocks."""
    starts = blocks["start"].to_numpy(dtype=_np.float64)
    rates = blocks["rate"].to_numpy(dtype=_np.float64)
    span = _np.where(records, _np.maximum(ends - starts, 0.0), 0.0)
    knots = _np.column_stack([starts, _np.maximum(ends, starts)]).ravel()
    t0 = trials["start"].to_numpy(dtype=_np.float64)
    t1 = _np.nan_to_num(trials["end"].to_numpy(dtype=_np.float64), nan=_np.inf)
    result = []
    for weight in (span * rates / 1000.0, span):
        level = _np.concatenate([[0.0], _np.cumsum(weight)])
        values = _np.column_stack([level[:-1], level[1:]]).ravel()
        if len(knots) == 0:
            result.append(_np.zeros(len(t0)))
            continue
        result.append(_np.interp(t1, knots, values) - _np.interp(t0, knots, values))
    return result


def _event_counts(rec, events, eye, n_trials):
    """Per trial: the number of events of the eye."""
    mine = eye_names(events["eye"]) == eye if len(events) else _np.zeros(0, bool)
    trial = _trial_rows(rec, events["trial"])
    keep = mine & (trial >= 0)
    return _np.bincount(trial[keep], minlength=n_trials).astype(_np.int64)


def _fixations_of(rec, eye, time):
    """The eye's fixations: the rows of the samples of each, [lo, hi) (start
    to end time, inclusive; the samples are in time order), and the row of
    its trial."""
    fixations = rec.fixations
    mine = fixations[eye_names(fixations["eye"]) == eye] if len(fixations) else fixations
    starts = mine["start"].to_numpy(dtype=_np.float64)
    lo = _np.searchsorted(time, starts, side="left")
    hi = _np.searchsorted(time, mine["end"].to_numpy(dtype=_np.float64), side="right")
    return lo, hi, _trial_rows(rec, mine["trial"])


def _result(rows, blocks):
    frame = _pd.concat(rows, ignore_index=True) if rows else _pd.DataFrame(
        {name: [] for name in _COLUMNS})
    frame = frame.sort_values(["trial", "eye"], kind="stable", ignore_index=True)
    frame["eye"] = _pd.Categorical(frame["eye"], categories=list(EYES))
    pupils = set(blocks["pupil"].astype(str).str.lower()) if len(blocks) else set()
    frame.attrs["units"] = {
        "expected_samples": "samples", "recorded_samples": "samples", "data_loss": "share",
        "blinks": "blinks", "blink_rate": "1/min", "precision_rms_s2s": "deg",
        "precision_std": "deg",
        "pupil_mean": f"arbitrary ({pupils.pop()})" if len(pupils) == 1 else "arbitrary"}
    return frame[_COLUMNS]

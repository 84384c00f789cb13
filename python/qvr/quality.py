"""Data quality of a recording per trial and eye: the measures eye-tracking
studies report (data loss, blinks, precision, pupil size)."""

import numpy as _np
import pandas as _pd

from .degrees import EYES, block_of, eye_names, in_degrees, per_block

_COLUMNS = ["trial", "eye", "expected_samples", "recorded_samples", "data_loss", "blinks",
            "blink_rate", "precision_rms_s2s", "precision_std", "pupil_mean"]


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
    samples, trials = rec.samples, rec.trials
    if "time" not in samples or (len(samples) == 0 and len(rec.blocks) > 0):
        raise ValueError("quality needs the samples: read the recording with samples=True")
    time = samples["time"].to_numpy(dtype=_np.float64)
    block = block_of(rec.blocks, time)
    context = _Context(rec, time, block, in_degrees(rec, block, display))
    rows = [_eye_rows(context, eye) for eye in EYES if f"{eye}_x" in samples]
    return _result(rows, rec.blocks)


class _Context:
    """What the measures of every eye share: per sample its time, trial
    (row of ``rec.trials``, -1 outside), block, sample period and position
    in degrees; the blocks' eyes and ends."""

    def __init__(self, rec, time, block, positions):
        self.rec, self.time, self.block, self.positions = rec, time, block, positions
        self.trial = _trial_rows(rec, rec.samples)
        self.period = 1000.0 / per_block(rec.blocks, "rate", _np.nan).astype(_np.float64)[block]
        self.block_eyes = eye_names(rec.blocks["eye"]) if len(rec.blocks) else _np.array([], str)
        self.block_ends = _block_ends(rec.blocks, time, block)
        # Whether each sample follows the one before without a sample missing.
        self.successive = _np.zeros(len(time), dtype=bool)
        self.successive[1:] = _np.diff(time) <= 1.5 * self.period[1:]
        # One buffer for every sum: new arrays of this size cost more in page
        # faults than the sums themselves.
        self.buffer = _np.zeros(len(time) + 1)
        self.by_trial = _Groups(self.trial, len(rec.trials), self.buffer)


def _eye_rows(c, eye):
    """The rows of one eye: one per trial that records it."""
    rec, trials, samples = c.rec, c.rec.trials, c.rec.samples
    records = _np.isin(c.block_eyes, (eye, "both"))
    mine = (records if len(records) else _np.zeros(1, bool))[c.block]
    by_trial = c.by_trial
    expected, recording_ms = _recording_time(rec.blocks, c.block_ends, records, trials)
    expected = _np.rint(expected)
    valid = _np.isfinite(samples[f"{eye}_x"].to_numpy()) & _np.isfinite(
        samples[f"{eye}_y"].to_numpy())
    recorded = by_trial.count(mine).astype(_np.int64)
    blinks = _event_counts(rec, rec.blinks, eye, len(trials))
    rms, std = _precision(c, c.positions[f"{eye}_x"].to_numpy(), c.positions[f"{eye}_y"].to_numpy(),
                          _fixations_of(rec, eye, c.time))
    pupil = samples[f"{eye}_pupil"].to_numpy(dtype=_np.float64)
    pupil[pupil <= 0] = _np.nan  # a lost pupil can read 0
    numbers = trials["trial"].to_numpy()
    with _np.errstate(invalid="ignore", divide="ignore"):
        frame = _pd.DataFrame({
            "trial": numbers, "eye": eye, "expected_samples": expected.astype(_np.int64),
            "recorded_samples": recorded,
            "data_loss": _np.where(expected > 0, _np.clip(
                1.0 - by_trial.count(valid & mine) / expected, 0.0, None), _np.nan),
            "blinks": blinks, "blink_rate": blinks / (recording_ms / 60000.0),
            "precision_rms_s2s": rms, "precision_std": std,
            "pupil_mean": by_trial.mean(pupil, mine)})
    return frame[(expected > 0) | (recorded > 0)]


class _Groups:
    """Sums over the rows of each group (trial, fixation).

    ``labels`` gives each row's group, 0 to n - 1, or -1 for a row in none;
    or ``runs`` gives each group's rows as [lo, hi).  The reader delivers
    samples in time order, so the rows of a trial are one run: their sums are
    reductions over the runs, several times faster than counting into bins,
    which remains for labels out of order.  ``buffer`` (one more element
    than there are rows) is scratch space for the sums."""

    def __init__(self, labels, n, buffer, runs=None):
        self._n, self._buffer, self._member = n, buffer, None
        if runs is None:
            self._member = labels >= 0
            running = _np.maximum.accumulate(labels) if len(labels) else labels
            if not _np.all((running == labels) | ~self._member):
                self._bins = _np.where(self._member, labels, n)
                self._cuts = None
                return
            runs = (_np.searchsorted(running, _np.arange(n), side="left"),
                    _np.searchsorted(running, _np.arange(n), side="right"))
        lo, hi = runs
        self._cuts, self._empty = _np.column_stack([lo, hi]).ravel(), lo >= hi

    def count(self, where=None):
        return self.sum(None, where)

    def sum(self, values, where=None):
        """Per group: the sum of ``values`` (1 for None) over its rows where
        ``where`` holds; ``values`` must not be NaN where it does not."""
        keep = self._member if where is None else (
            where if self._member is None else self._member & where)
        if self._cuts is None:
            weights = keep if values is None else _np.where(keep, values, 0.0)
            return _np.bincount(self._bins, weights=weights, minlength=self._n + 1)[:self._n]
        if self._n == 0:
            return _np.zeros(0)
        rows = len(self._buffer) - 1 if keep is None else len(keep)
        weights = self._buffer[:rows + 1]
        weights[rows] = 0.0  # the pad lets the last run end at the end
        if values is None:
            weights[:rows] = True if keep is None else keep
        elif keep is None:
            weights[:rows] = values
        else:
            _np.multiply(values, keep, out=weights[:rows])
        sums = _np.add.reduceat(weights, self._cuts)[::2]
        sums[self._empty] = 0.0
        return sums

    def mean(self, values, where):
        """Per group: the mean of the finite ``values`` where ``where`` holds."""
        finite = _np.isfinite(values) & where
        with _np.errstate(invalid="ignore"):
            return self.sum(_np.where(finite, values, 0.0), finite) / self.count(finite)


def _trial_rows(rec, frame):
    """Per row of a frame: the row of ``rec.trials`` of its ``trial``, -1
    outside every trial."""
    numbers = rec.trials["trial"].to_numpy(dtype=_np.int64)  # 1, 2, ...: sorted
    values = frame["trial"].to_numpy(dtype=_np.int64, na_value=0)
    if len(numbers) == 0:
        return _np.full(len(values), -1, dtype=_np.intp)
    if (numbers == _np.arange(1, len(numbers) + 1)).all():  # row = trial - 1
        return _np.where((values >= 1) & (values <= len(numbers)), values - 1, -1)
    which = _np.clip(_np.searchsorted(numbers, values), 0, len(numbers) - 1)
    return _np.where(numbers[which] == values, which, -1).astype(_np.intp)


def _block_ends(blocks, time, block):
    """The blocks' end times; a block without an end (a recording cut short)
    ends one sample period after its last sample."""
    ends = blocks["end"].to_numpy(dtype=_np.float64).copy()
    open_blocks = _np.flatnonzero(_np.isnan(ends))
    for b in open_blocks:  # one at most in practice: the last block
        inside = time[block == b]
        last = inside.max() if len(inside) else blocks["start"].iloc[b]
        ends[b] = last + 1000.0 / float(blocks["rate"].iloc[b])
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
    trial = _trial_rows(rec, events)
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
    return lo, hi, _trial_rows(rec, mine)


def _precision(c, x, y, fixations):
    """Per trial: RMS of the sample-to-sample distances and the standard
    deviation around the fixation means, over the samples inside the
    fixations of the trial (see ``quality``)."""
    lo, hi, fixation_trial = fixations
    usable = _np.isfinite(x) & _np.isfinite(y)
    x, y = _np.where(usable, x, 0.0), _np.where(usable, y, 0.0)
    # Sums per fixation, then per trial over its fixations.  The squared
    # deviations from a fixation's mean are sum(x² + y²) - (sum(x)² +
    # sum(y)²) / n: positions in degrees stay small, so nothing cancels.
    by_fixation = _Groups(None, len(lo), c.buffer, runs=(lo, hi))
    n = by_fixation.count(usable)
    with _np.errstate(invalid="ignore"):
        deviation = by_fixation.sum(x * x + y * y, usable) - (
            by_fixation.sum(x, usable) ** 2 + by_fixation.sum(y, usable) ** 2) / n
    deviation = _np.where(n > 0, _np.maximum(deviation, 0.0), 0.0)
    # Pair j is samples j and j + 1: inside a fixation for j in [lo, hi - 1).
    pair = usable[1:] & usable[:-1] & c.successive[1:]
    step = _np.diff(x) ** 2 + _np.diff(y) ** 2
    by_pair = _Groups(None, len(lo), c.buffer, runs=(lo, _np.maximum(hi - 1, lo)))
    in_trial = fixation_trial >= 0

    def per_trial(values):
        return _np.bincount(fixation_trial[in_trial], weights=values[in_trial],
                            minlength=len(c.rec.trials))

    with _np.errstate(invalid="ignore"):
        rms = _np.sqrt(per_trial(by_pair.sum(step, pair)) / per_trial(by_pair.count(pair)))
        std = _np.sqrt(per_trial(deviation) / per_trial(n))
    return rms, std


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

"""Data quality of a recording per trial and eye: the measures eye-tracking
studies report (data loss, blinks, precision, pupil size)."""

import numpy as _np
import pandas as _pd

from .degrees import EYES, block_of, degrees, eye_names, per_block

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
    - ``precision_std`` (degrees): the standard deviation of the samples
      inside fixations around their fixation's mean position,
      sqrt(sum((x - mean_x)² + (y - mean_y)²) / n), the squared deviations of
      all fixations of the trial pooled and divided by the number of their
      samples (n, not n - 1).
    - ``pupil_mean``: the mean pupil size of the trial's samples of the eye
      that have one, in the tracker's arbitrary units (area or diameter, as
      the blocks' ``pupil`` says).

    A measure without data (no fixation samples, no recording time) is NaN.
    Raises ``ValueError`` for a recording read without samples or without a
    display geometry (see ``degrees``).
    """
    samples, trials = rec.samples, rec.trials
    if "time" not in samples or (len(samples) == 0 and len(rec.blocks) > 0):
        raise ValueError("quality needs the samples: read the recording with samples=True")
    numbers = trials["trial"].to_numpy() if "trial" in trials else _np.arange(1, len(trials) + 1)
    time = samples["time"].to_numpy(dtype=_np.float64)
    trial = _trial_rows(rec, samples, time)
    block = block_of(rec.blocks, time)
    ends = _block_ends(rec.blocks, time, block)
    period = 1000.0 / per_block(rec.blocks, "rate", _np.nan).astype(_np.float64)[block]
    positions = degrees(rec, display)
    blocks_eye = eye_names(rec.blocks["eye"]) if len(rec.blocks) else _np.array([], str)
    rows = []
    for eye in EYES:
        if f"{eye}_x" not in samples:
            continue
        records = _np.append(_np.isin(blocks_eye, (eye, "both")), False)
        mine = records[block] & (trial >= 0)
        m = _Measures(len(trials), trial, mine)
        expected, recording_ms = _recording_time(rec.blocks, ends, records[:-1], trials)
        valid = _np.isfinite(samples[f"{eye}_x"].to_numpy()) & _np.isfinite(
            samples[f"{eye}_y"].to_numpy())
        recorded, with_gaze = m.count(), m.count(valid)
        blinks = _event_counts(rec, rec.blinks, eye, len(trials))
        fixation = _fixation_of(rec.fixations, eye, time)
        rms, std = _precision(positions[f"{eye}_x"].to_numpy(), positions[f"{eye}_y"].to_numpy(),
                              fixation, time, period, m)
        pupil = samples[f"{eye}_pupil"].to_numpy(dtype=_np.float64)
        with _np.errstate(invalid="ignore", divide="ignore"):
            rows.append(_pd.DataFrame({
                "trial": numbers, "eye": eye,
                "expected_samples": _np.rint(expected).astype(_np.int64),
                "recorded_samples": recorded,
                "data_loss": _np.where(expected > 0, _np.clip(
                    1.0 - with_gaze / _np.rint(expected), 0.0, None), _np.nan),
                "blinks": blinks, "blink_rate": blinks / (recording_ms / 60000.0),
                "precision_rms_s2s": rms, "precision_std": std,
                "pupil_mean": m.mean(pupil)})[(expected > 0) | (recorded > 0)])
    return _result(rows, rec.blocks)


class _Measures:
    """Sums over the samples of each trial, for the samples of one eye."""

    def __init__(self, n_trials, trial, mine):
        self._n = n_trials
        self._trial = trial
        self._mine = mine

    def count(self, where=True):
        return self.sum(_np.ones(len(self._trial)), where).astype(_np.int64)

    def sum(self, values, where=True):
        keep = self._mine & where
        return _np.bincount(self._trial[keep], weights=values[keep], minlength=self._n)

    def mean(self, values):
        finite = _np.isfinite(values)
        with _np.errstate(invalid="ignore"):
            return self.sum(values, finite) / self.count(finite)


def _trial_rows(rec, frame, times):
    """Per row of a frame: the row of ``rec.trials`` it belongs to, -1
    outside every trial."""
    trials = rec.trials
    if "trial" in frame and "trial" in trials:
        where = _pd.Index(trials["trial"]).get_indexer(frame["trial"].astype("Int64"))
        return where.astype(_np.intp)
    # Frames without a trial column: the trial whose [start, end) holds the time.
    starts = trials["start"].to_numpy(dtype=_np.float64)
    ends = trials["end"].to_numpy(dtype=_np.float64)
    which = _np.searchsorted(starts, times, side="right") - 1
    inside = (which >= 0) & (times < _np.append(ends, _np.nan)[which])
    return _np.where(inside, which, -1).astype(_np.intp)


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
    trial = _trial_rows(rec, events, events["start"].to_numpy(dtype=_np.float64))
    keep = mine & (trial >= 0)
    return _np.bincount(trial[keep], minlength=n_trials).astype(_np.int64)


def _fixation_of(fixations, eye, time):
    """Per sample: a number for the eye's fixation that holds its time
    (start to end, inclusive), -1 outside fixations."""
    mine = fixations[eye_names(fixations["eye"]) == eye] if len(fixations) else fixations
    mine = mine.sort_values("start")
    starts = mine["start"].to_numpy(dtype=_np.float64)
    ends = mine["end"].to_numpy(dtype=_np.float64)
    which = _np.searchsorted(starts, time, side="right") - 1
    inside = (which >= 0) & (time <= _np.append(ends, _np.nan)[which])
    return _np.where(inside, which, -1)


def _precision(x, y, fixation, time, period, m):
    """Per trial: RMS of the sample-to-sample distances and the standard
    deviation around the fixation means, over the samples inside
    fixations (see ``quality``)."""
    usable = (fixation >= 0) & _np.isfinite(x) & _np.isfinite(y)
    pair = _np.zeros(len(x), dtype=bool)
    pair[1:] = (usable[1:] & usable[:-1] & (fixation[1:] == fixation[:-1])
                & (_np.diff(time) <= 1.5 * period[1:]))
    step = _np.zeros(len(x))
    step[1:] = _np.diff(x) ** 2 + _np.diff(y) ** 2
    with _np.errstate(invalid="ignore"):
        rms = _np.sqrt(m.sum(step, pair) / m.count(pair))
    # Each sample's deviation from the mean of its fixation.
    ids = _np.where(usable, fixation, 0)
    size = max(int(fixation.max(initial=-1)) + 1, 1)
    n = _np.bincount(ids[usable], minlength=size)
    with _np.errstate(invalid="ignore"):
        mean_x = _np.bincount(ids[usable], weights=x[usable], minlength=size) / n
        mean_y = _np.bincount(ids[usable], weights=y[usable], minlength=size) / n
        deviation = _np.where(usable, (x - mean_x[ids]) ** 2 + (y - mean_y[ids]) ** 2, 0.0)
        std = _np.sqrt(m.sum(deviation, usable) / m.count(usable))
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

"""Studies: many recordings read at once, on all cores or on a Dask cluster.

``qvr.study(paths)`` reads every recording once, one recording per task, and
gives its ``summary`` (a pandas frame, one row per recording), and the frames
of all recordings as Dask DataFrames with one partition per recording and a
``recording`` column::

    import qvr
    study = qvr.study("data/")               # every .qvr below data/
    study.summary                             # path, status, counts, ...
    study.fixations.groupby("recording").duration.mean().compute()

The tasks run in local worker processes, or on a ``distributed.Client``
given as ``client``; a recording that fails never stops the others.  The
library keeps process-wide state and is used from one thread at a time, so
the work is spread over processes, not threads.  Dask is imported when a
study is first made, so that ``import qvr`` stays quick.
"""

import glob as _glob
import inspect as _inspect
import multiprocessing as _multiprocessing
import os as _os
import sys as _sys
import warnings as _warnings
from concurrent.futures import ProcessPoolExecutor as _ProcessPoolExecutor

import numpy as _np
import pandas as _pd

from . import QvrError, QvrWarning, read as _read_recording
from .preamble import preamble_value

__all__ = ["Study", "study", "find_recordings"]

FRAMES = ("samples", "fixations", "saccades", "blinks", "messages", "trials", "quality")

SUMMARY_COLUMNS = ["path", "recording", "status", "error", "tracker", "revision", "eyes",
                   "rates", "duration", "samples", "fixations", "saccades", "blinks",
                   "messages", "blocks", "trials", "data_loss", "precision_rms_s2s", "date"]

_COUNTED = ("samples", "fixations", "saccades", "blinks", "messages", "blocks", "trials")

# The tracker generation the preamble names, as the reader learns it.
_TRACKERS = {1: "Vorsan5200", 2: "Vorsan MX", 3: "Vorsan LT", 4: "Vorsan Q"}


def find_recordings(paths):
    """(root, files): the recordings that `paths` names, and the folder that
    their ``recording`` labels are relative to.  `paths` is a folder
    (searched recursively for ``.qvr`` in any case), a glob pattern, one
    file, or a list of files (kept in its order)."""
    if isinstance(paths, (str, bytes, _os.PathLike)):
        pattern = _os.fsdecode(paths)
        if _os.path.isdir(pattern):
            files = []
            for folder, _, names in _os.walk(pattern):
                files += [_os.path.join(folder, n) for n in names if n.lower().endswith(".qvr")]
            return pattern, sorted(files)
        if _glob.has_magic(pattern):
            return _glob_root(pattern), sorted(_glob.glob(pattern, recursive=True))
        files = [pattern]
    else:
        files = [_os.fsdecode(p) for p in paths]
    if not files:
        return _os.curdir, []
    folders = [_os.path.dirname(_os.path.abspath(f)) for f in files]
    return _os.path.commonpath(folders), files


def _glob_root(pattern):
    """The folder before the first part of `pattern` that has a wildcard."""
    parts = []
    for part in pattern.split(_os.sep)[:-1]:
        if _glob.has_magic(part):
            break
        parts.append(part)
    return _os.sep.join(parts) or (_os.sep if pattern.startswith(_os.sep) else _os.curdir)


def _label(path, root):
    return _os.path.relpath(path, root).replace(_os.sep, "/")


# ---- one recording, in a worker ----

def read_recording(path, options):
    """(recording or None, status, error): `path` read with the options of
    ``qvr.read``.  Unless ``failsafe`` is given, a recording that the normal
    read gives up on is read again in failsafe mode, and counts as damaged,
    with the first read's message as its error; one that cannot be read
    even so has failed."""
    options = dict(options)
    failsafe = options.pop("failsafe", None)
    again = failsafe is None
    with _warnings.catch_warnings():
        # The status says what the warnings would.
        _warnings.simplefilter("ignore", QvrWarning)
        try:
            recording = _read_recording(path, failsafe=bool(failsafe), **options)
            return recording, recording.status, ""
        except QvrError as error:
            first = error.message
        except Exception as error:  # noqa: BLE001  (reported in the summary)
            return None, "failed", f"{type(error).__name__}: {error}"
        if not again:
            return None, "failed", first
        try:
            recording = _read_recording(path, failsafe=True, **options)
        except Exception:  # noqa: BLE001
            return None, "failed", first
        return recording, "damaged", first


def check_options(options):
    """Raises what ``qvr.read`` raises for options it refuses (TypeError
    for an unknown name, ValueError for a bad value), before any task runs:
    a mistake in the options is no fault of the recordings."""
    _inspect.signature(_read_recording).bind("", **options)
    try:
        _read_recording(_os.devnull, **options)
    except QvrError:
        pass  # no recording, but the options were taken


def tracker(preamble):
    """(model, revision) from the preamble's VERSION and SOURCE lines, read
    as the reader reads them: once a VERSION line has given a revision
    above 1, later lines are not looked at."""
    revision, generation = 0, 1
    for line in preamble.splitlines():
        if revision > 1 and generation != 0:
            break
        line = line[3:] if line.startswith("** ") else line
        if line.startswith("VERSION: VORSAN MX "):
            revision = _leading_number(line[len("VERSION: VORSAN MX "):]) or 1
        elif line.startswith("VERSION: VORSAN Q"):
            generation = 4
            revision = _leading_number(line[len("VERSION: VORSAN Q"):]) or 2
        elif line.startswith("SOURCE: VORSAN MX"):
            generation = 2
        elif line.startswith("SOURCE: VORSAN LT"):
            generation = 3
    return _TRACKERS.get(generation, ""), revision


def _leading_number(text):
    text = text.lstrip()
    digits = len(text) - len(text.lstrip("+-0123456789"))
    try:
        return int(text[:digits]) & 0xFFFF
    except ValueError:
        return 0


def _distinct(values):
    return list(dict.fromkeys(v for v in values if not _pd.isna(v)))


def _number_text(value):
    return f"{value:g}"


def _recorded_seconds(recording):
    """The blocks' lengths together; a block cut short ends at its last
    sample."""
    blocks = recording.blocks
    if blocks.empty:
        return 0.0
    end = blocks["end"].astype("float64")
    if end.isna().any() and not recording.samples.empty:
        end = end.fillna(float(recording.samples["time"].max()))
    return float((end - blocks["start"].astype("float64")).clip(lower=0).sum()) / 1000.0


def _quality_figures(quality):
    """Data loss of the whole recording (the trials' and eyes' shares
    weighted by their expected samples) and its precision (sample-to-sample
    RMS, weighted by the recorded samples)."""
    if quality is None or quality.empty:
        return _np.nan, _np.nan
    return (_weighted(quality["data_loss"], quality["expected_samples"]),
            _weighted(quality["precision_rms_s2s"], quality["recorded_samples"]))


def _weighted(values, weights):
    values, weights = values.astype("float64"), weights.astype("float64")
    usable = values.notna() & (weights > 0)
    total = float(weights[usable].sum())
    return float((values[usable] * weights[usable]).sum()) / total if total > 0 else _np.nan


def _quality(recording):
    """The quality measures, or None for a recording without samples or
    without a display geometry to measure them in."""
    from . import quality
    try:
        return quality(recording)
    except ValueError:
        return None


def _frames(recording):
    frames = {name: getattr(recording, name) for name in FRAMES if name != "quality"}
    frames["quality"] = _quality(recording)
    return frames


def summarise(path, label, options):
    """(summary row, empty frames): what the study keeps of one recording,
    and the columns and types of its frames (None for a failed one)."""
    row = dict.fromkeys(SUMMARY_COLUMNS)
    row.update(path=path, recording=label)
    recording, status, error = read_recording(path, options)
    row.update(status=status, error=error)
    if recording is None:
        return row, None
    try:
        frames = _frames(recording)
        _describe(row, recording, frames)
    except Exception as problem:  # noqa: BLE001  (one recording never stops the others)
        row.update(dict.fromkeys(SUMMARY_COLUMNS[4:]))
        row.update(status="failed", error=f"{type(problem).__name__}: {problem}")
        return row, None
    return row, {name: (None if f is None else f.iloc[:0]) for name, f in frames.items()}


def _describe(row, recording, frames):
    model, revision = tracker(recording.preamble)
    blocks = recording.blocks
    loss, precision = _quality_figures(frames["quality"])
    row.update(tracker=model, revision=revision,
               eyes=",".join(str(e) for e in _distinct(blocks["eye"])),
               rates=",".join(_number_text(r) for r in _distinct(blocks["rate"])),
               duration=_recorded_seconds(recording),
               data_loss=loss, precision_rms_s2s=precision,
               date=preamble_value(recording.preamble, "DATE"))
    for name in _COUNTED:
        row[name] = len(getattr(recording, name))


def _summary_frame(rows):
    summary = _pd.DataFrame(rows, columns=SUMMARY_COLUMNS)
    for name in _COUNTED + ("revision",):
        summary[name] = summary[name].astype("Int64")
    for name in ("duration", "data_loss", "precision_rms_s2s"):
        summary[name] = summary[name].astype("float64")
    summary["status"] = _pd.Categorical(summary["status"],
                                        ["ok", "repaired", "damaged", "failed"])
    return summary


# ---- the frames: one partition per recording ----

def _union(empties):
    """The columns of every recording's frame, with types that hold every
    recording's values (trial variables differ between recordings)."""
    empties = [e for e in empties if e is not None]
    if not empties:
        return None
    if all(list(e.columns) == list(empties[0].columns) and e.dtypes.equals(empties[0].dtypes)
           for e in empties):
        return empties[0]
    return _pd.concat(empties, ignore_index=True)


def _conform(frame, meta):
    """`frame` with the columns and types of `meta` (missing columns
    missing, NaN or <NA>)."""
    if list(frame.columns) != list(meta.columns):
        frame = frame.reindex(columns=meta.columns)
    for column, dtype in meta.dtypes.items():
        if frame[column].dtype != dtype:
            frame[column] = frame[column].astype(dtype)
    return frame


class _Partition:
    """Reads one recording's frame of one kind (a task of the Dask graph)."""

    def __init__(self, kind, options, meta):
        self.kind = kind
        self.options = options
        self.meta = meta

    def __call__(self, item):
        path, label = item
        recording, _, _ = read_recording(path, self.options)
        frame = None
        if recording is not None:
            frame = (_quality(recording) if self.kind == "quality" else
                     getattr(recording, self.kind))
        del recording
        empty = self.meta.drop(columns="recording")
        frame = empty if frame is None else _conform(frame, empty)
        # One text object shared by every row.
        frame.insert(0, "recording", _np.full(len(frame), label, dtype=object))
        return frame


def _with_recording(meta):
    meta = meta.copy()
    meta.insert(0, "recording", _np.array([], dtype=object))
    return meta


def _frame(kind, items, options, empty, scheduler):
    import dask.dataframe as dd

    meta = _with_recording(empty)
    if not items:
        return dd.from_pandas(meta, npartitions=1)
    frame = dd.from_map(_Partition(kind, options, meta), items, meta=meta,
                         label=f"qvr-{kind}", enforce_metadata=False)
    # frame.compute() runs where the study's tasks run.
    frame.__dask_scheduler__ = scheduler
    return frame


# ---- where the tasks run ----

class _LocalWorkers:
    """Dask's scheduler of local worker processes, over one pool of fresh
    interpreters (spawned, not forked: the caller may have threads) that
    lives as long as the study uses it."""

    def __init__(self, workers):
        self.workers = workers
        self._pool = None

    def get(self, dsk, keys, **kwargs):
        from dask import multiprocessing as dask_processes

        if self._pool is None:
            self._pool = _ProcessPoolExecutor(self.workers,
                                              mp_context=_multiprocessing.get_context("spawn"))
        kwargs.pop("num_workers", None)
        # One task at a time per worker: a task is a whole recording.
        kwargs.setdefault("chunksize", 1)
        return dask_processes.get(dsk, keys, pool=self._pool, **kwargs)

    def close(self):
        if self._pool is not None:
            self._pool.shutdown()
            self._pool = None


class _Progress:
    """"read 12 of 32 recordings" on the error stream, rewritten in place."""

    def __init__(self, total, stream=None):
        self.total = total
        self.done = 0
        self.stream = stream or _sys.stderr

    def step(self):
        self.done += 1
        self.stream.write(f"\rread {self.done} of {self.total} recordings")
        if self.done == self.total:
            self.stream.write("\n")
        self.stream.flush()


def _run_summaries(tasks, scheduler, client, progress):
    import dask

    if client is not None:
        from distributed import as_completed
        futures = client.compute(tasks)
        if progress is not None:
            for _ in as_completed(futures):
                progress.step()
        return client.gather(futures)
    if progress is None:
        return list(dask.compute(*tasks, scheduler=scheduler))
    from dask.callbacks import Callback
    with Callback(posttask=lambda key, result, dsk, state, worker: progress.step()):
        return list(dask.compute(*tasks, scheduler=scheduler))


class Study:
    """The recordings of a study: ``summary`` (pandas) and the frames
    ``samples``, ``fixations``, ``saccades``, ``blinks``, ``messages``,
    ``trials`` and ``quality`` (Dask DataFrames, one partition per
    recording in the summary's order, with a ``recording`` column: the
    path relative to ``root``).  ``compute()`` on a frame runs its tasks
    where the summary's ran; ``close()`` (or the end of a ``with`` block)
    ends the local worker processes."""

    def __init__(self, root, summary, frames, options, scheduler, workers):
        self.root = root
        self.summary = summary
        self.options = options
        # Runs a Dask graph where the study's tasks run.
        self.scheduler = scheduler
        self._frames = frames
        self._workers = workers

    def __getattr__(self, name):
        frames = self.__dict__.get("_frames", {})
        if name in frames:
            return frames[name]
        raise AttributeError(name)

    def __dir__(self):
        return sorted(set(super().__dir__()) | set(FRAMES))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self._workers is not None:
            self._workers.close()

    def __repr__(self):
        counts = self.summary["status"].value_counts()
        parts = ", ".join(f"{counts[s]} {s}" for s in counts.index if counts[s])
        return f"<{type(self).__name__}: {len(self.summary)} recordings ({parts}) in {self.root}>"

    def to_bids(self, root, *, subject, session=None, task, run=None, screen_size=None,
                screen_distance=None, setup=None, metadata=None, name=None):
        """Writes the study as a BIDS eye-tracking dataset; see
        ``qvr.bids.write_study``."""
        from . import bids
        return bids.write_study(self, root, subject=subject, session=session, task=task,
                                run=run, screen_size=screen_size,
                                screen_distance=screen_distance, setup=setup,
                                metadata=metadata, name=name)


def open_study(paths, *, workers=None, client=None, progress=False, options=None):
    """``study`` with its options apart, and progress shown on request."""
    root, files = find_recordings(paths)
    options = dict(options or {})
    check_options(options)
    if client is not None:
        local, scheduler = None, client.get
    else:
        local = _LocalWorkers(max(1, min(workers or _os.cpu_count() or 1, len(files) or 1)))
        scheduler = local.get
    items = [(f, _label(f, root)) for f in files]
    try:
        results = _summaries(items, options, scheduler, client, progress)
    except BaseException:
        if local is not None:
            local.close()
        raise
    summary = _summary_frame([row for row, _ in results])
    frames = {}
    for kind in FRAMES:
        empty = _union([e[kind] for _, e in results if e is not None])
        frames[kind] = _frame(kind, items, options,
                              _pd.DataFrame() if empty is None else empty, scheduler)
    return Study(root, summary, frames, options, scheduler, local)


def _summaries(items, options, scheduler, client, progress):
    """The summary row and empty frames of each recording, one task each."""
    import dask

    if not items:
        return []
    summarise_task = dask.delayed(summarise, pure=True)
    tasks = [summarise_task(path, label, options) for path, label in items]
    return _run_summaries(tasks, scheduler, client, _Progress(len(tasks)) if progress else None)


def study(paths, *, workers=None, client=None, **read_options):
    """Reads the recordings that `paths` names (a list of files, a folder
    searched recursively for ``.qvr`` in any case, or a glob pattern), each
    with the options of ``qvr.read``, and returns a ``Study``.

    The tasks, one per recording, run in `workers` local worker processes
    (all cores when None), or, with `client` (a ``distributed.Client``),
    wherever that cluster runs them.  Without an explicit ``failsafe``
    option, a recording that the normal read gives up on is read in failsafe
    mode and counts as damaged."""
    return open_study(paths, workers=workers, client=client, options=read_options)

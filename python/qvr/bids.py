"""BIDS eye-tracking export: recordings as physiological recordings of the
type "eyetrack".

``write(rec, root, subject=..., task=...)`` writes one recording;
``write_study(study, root, ...)`` (``Study.to_bids``) writes every readable
recording of a study, one task per recording, and the dataset's own files.
Per recording and eye the dataset gets::

    sub-<s>[/ses-<s>]/beh/sub-<s>[_ses-<s>]_task-<t>[_run-<r>]_recording-eye<n>_physio.tsv.gz
                                                             ..._physio.json
                                                             ..._physioevents.tsv.gz / .json
    sub-<s>[/ses-<s>]/beh/sub-<s>[_ses-<s>]_task-<t>[_run-<r>]_events.tsv / .json

Blocks that differ in sampling rate, eyes, kind of position or pupil
measure go to different recording labels: the first such set of blocks
gives eye1 (left) and eye2 (right), the next eye3 and eye4, and so on, so
that an odd number is always a left eye.  The samples' times are the
tracker's milliseconds; the trials' onsets in the events file are seconds
from the recording's first sample, which is also what every physio file's
``StartTime`` counts from.
"""

import gzip as _gzip
import json as _json
import os as _os
import re as _re
import tempfile as _tempfile

import numpy as _np
import pandas as _pd

from .preamble import preamble_value

__all__ = ["write", "write_study", "entities", "screen_from_setup"]

BIDS_VERSION = "1.11.1"
MANUFACTURER = "Torvane Lab"

_LABEL = _re.compile(r"[0-9A-Za-z]+")
_EYES = ("left", "right")
_EVENT_KINDS = (("fixations", "fixation"), ("saccades", "saccade"), ("blinks", "blink"))

# By the kind of position a set of blocks holds: the coordinate system, the
# unit and what the position is.
_POSITIONS = {
    "gaze": ("gaze-on-screen", "pixel", "gaze position on the screen"),
    "href": ("custom", "arbitrary (head-referenced)",
             "head-referenced eye position (angle units of the tracker)"),
    "pupil": ("custom", "pixel (camera)", "pupil position in the eye camera's image"),
}


# ---- entities ----

def _entity(value, label, name, required):
    if callable(value):
        value = value(label)
    if value is None or value == "":
        if required:
            raise ValueError(f"no {name} label for {label!r}")
        return None
    text = str(value)
    if not _LABEL.fullmatch(text):
        raise ValueError(f"the {name} label {text!r} (for {label!r}) is not letters and digits")
    return text


def entities(label, *, subject, session=None, task, run=None):
    """The BIDS entities of the recording whose path is `label`: each
    argument is a fixed value or a function of `label`."""
    result = {"sub": _entity(subject, label, "subject", True),
              "ses": _entity(session, label, "session", False),
              "task": _entity(task, label, "task", True),
              "run": _entity(run, label, "run", False)}
    if result["run"] is not None and not result["run"].isdigit():
        raise ValueError(f"the run label {result['run']!r} (for {label!r}) is not a number")
    return result


def _stem(ents):
    return "_".join(f"{k}-{ents[k]}" for k in ("sub", "ses", "task", "run") if ents[k])


def _folder(root, ents):
    parts = [root, f"sub-{ents['sub']}"]
    if ents["ses"]:
        parts.append(f"ses-{ents['ses']}")
    return _os.path.join(*parts, "beh")


# ---- files, never half written under their names ----

def _replace_into(path, write):
    folder = _os.path.dirname(path)
    _os.makedirs(folder, exist_ok=True)
    handle, temporary = _tempfile.mkstemp(dir=folder, prefix=".", suffix=".part")
    try:
        with _os.fdopen(handle, "wb") as out:
            write(out)
        _os.chmod(temporary, 0o644)
        _os.replace(temporary, path)
    except BaseException:
        _os.unlink(temporary)
        raise
    return path


def _write_json(path, value):
    text = _json.dumps(value, indent=2, ensure_ascii=False) + "\n"
    return _replace_into(path, lambda out: out.write(text.encode("utf-8")))


def _tsv_bytes(frame, header):
    return frame.to_csv(sep="\t", header=header, index=False, na_rep="n/a",
                        lineterminator="\n").encode("utf-8")


def _write_tsv(path, frame):
    return _replace_into(path, lambda out: out.write(_tsv_bytes(frame, True)))


def _write_tsv_gz(path, frame):
    """No header line; a gzip header without file name or time stamp."""
    def write(out):
        with _gzip.GzipFile(filename="", mode="wb", fileobj=out, mtime=0) as packed:
            packed.write(_tsv_bytes(frame, False))
    return _replace_into(path, write)


def _text(series):
    """Texts fit for a cell: no tabs or line ends, "n/a" for nothing."""
    text = series.astype("object").where(series.notna(), None)
    text = text.map(lambda s: None if s is None else _re.sub(r"[\t\r\n]+", " ", str(s)) or None)
    return text


# ---- the recording's parts ----

def _eye_name(value):
    return {"l": "left", "r": "right", "b": "both"}.get(str(value)[:1].lower(), "")


def _block_sets(blocks):
    """Lists of block numbers that go to one recording label each: equal in
    rate, eyes, kind of position and pupil measure, in order of their
    first block."""
    sets = {}
    for number, block in enumerate(blocks.itertuples(index=False)):
        key = (float(block.rate), _eye_name(block.eye), str(block.sample_kind).lower(),
               str(block.pupil).lower())
        sets.setdefault(key, []).append(number)
    return list(sets.items())


def _block_of(times, blocks):
    """The block each time belongs to: the first block that has not ended by
    then (times after the last block go to the last one)."""
    ends = blocks["end"].astype("float64").fillna(_np.inf).to_numpy()
    index = _np.searchsorted(ends, _np.asarray(times, dtype="float64"), side="left")
    return _np.minimum(index, len(ends) - 1)


def _sample_block(times, blocks):
    starts = blocks["start"].astype("float64").to_numpy()
    index = _np.searchsorted(starts, _np.asarray(times, dtype="float64"), side="right") - 1
    return _np.maximum(index, 0)


def display_resolution(messages):
    """[width, height] in pixels from the last complete "DISPLAY_COORDS
    left top right bottom" message (inclusive pixel numbers), or None."""
    found = None
    pattern = _re.compile(r"DISPLAY_COORDS\s+(-?\d+(?:\.\d+)?)\s+(-?\d+(?:\.\d+)?)"
                          r"\s+(-?\d+(?:\.\d+)?)\s+(-?\d+(?:\.\d+)?)")
    for text in messages["text"]:
        match = pattern.search(str(text))
        if match:
            left, top, right, bottom = (float(v) for v in match.groups())
            found = [int(round(right - left)) + 1, int(round(bottom - top)) + 1]
    return found


def _setup_values(setup):
    values = [float(v) for v in (setup.split(",") if isinstance(setup, str) else setup)]
    if len(values) != 10:
        raise ValueError(f"a set-up has ten numbers, not {len(values)}")
    return values


def _setup_resolution(setup):
    left, top, right, bottom = _setup_values(setup)[6:]
    return [int(round(abs(right - left))) + 1, int(round(abs(bottom - top))) + 1]


def screen_from_setup(setup):
    """(size [w, h] in m, distance in m) from a physical set-up of ten
    numbers in the order of qvr2asc's "-SEPRES": eye-to-screen distance,
    distance to the bottom edge, the screen's left, top, right and bottom
    edges (mm), and its pixel edges."""
    distance, _, left, top, right, bottom = _setup_values(setup)[:6]
    return [abs(right - left) / 1000.0, abs(bottom - top) / 1000.0], distance / 1000.0


def _whole(times):
    """Times as integers where every one is a whole millisecond."""
    times = _pd.Series(_np.asarray(times, dtype="float64"))
    if times.notna().all() and (times % 1 == 0).all():
        return times.astype("int64")
    return times


def _compact(values):
    """Numbers that are all whole as integers (missing stays missing), so
    that a trial's result 3 is written "3", not "3.0"."""
    values = _pd.Series(values)
    if _pd.api.types.is_float_dtype(values):
        known = values.dropna()
        if len(known) and (known % 1 == 0).all():
            return values.astype("Int64")
    return values


def _physio(samples, eye, rows):
    part = samples.loc[rows]
    return _pd.DataFrame({"timestamp": _whole(part["time"]).to_numpy(),
                          "x_coordinate": part[f"{eye}_x"].to_numpy(),
                          "y_coordinate": part[f"{eye}_y"].to_numpy(),
                          "pupil_size": part[f"{eye}_pupil"].to_numpy()})


def _physio_sidecar(eye, key, start_time, on_screen, common):
    rate, _, kind, pupil = key
    system, unit, what = _POSITIONS.get(kind, _POSITIONS["gaze"])
    if system == "gaze-on-screen" and not on_screen:
        system = "custom"
        what = "gaze position in pixels of a display whose size is not known"
    pupil = pupil if pupil in ("area", "diameter") else "area"
    sidecar = {
        "SamplingFrequency": rate,
        "StartTime": start_time,
        "Columns": ["timestamp", "x_coordinate", "y_coordinate", "pupil_size"],
        "PhysioType": "eyetrack",
        "RecordedEye": eye,
        "SampleCoordinateSystem": system,
        "timestamp": {"Description": "The tracker's time stamp of the sample",
                      "Units": "ms"},
        "x_coordinate": {"Description": f"Horizontal {what}, {eye} eye",
                         "Units": unit},
        "y_coordinate": {"Description": f"Vertical {what}, {eye} eye",
                         "Units": unit},
        "pupil_size": {"Description": f"Pupil {pupil} of the {eye} eye, as the tracker "
                                      f"measures it", "Units": "arbitrary"},
    }
    if system == "custom":
        sidecar["SampleCoordinateSystemDescription"] = f"The tracker's {what}"
    sidecar.update(common)
    return sidecar


_PHYSIOEVENTS_SIDECAR = {
    "Columns": ["onset", "duration", "trial_type", "message"],
    "OnsetSource": "timestamp",
    "Description": "Fixations, saccades and blinks that the tracker detected, and the "
                   "messages of the experiment",
    "onset": {"Description": "Start, in the tracker's time stamps", "Units": "ms"},
    "duration": {"Description": "Length of the event", "Units": "s"},
    "trial_type": {"Description": "Kind of event",
                   "Levels": {"fixation": "The eye rested", "saccade": "The eye jumped",
                              "blink": "The eye was closed"}},
    "message": {"Description": "Text of a message of the experiment"},
}


def _physioevents_sidecar(task_name):
    return {**_PHYSIOEVENTS_SIDECAR, "TaskName": task_name}


def _physioevents(recording, eye, numbers, blocks):
    parts = []
    for name, kind in _EVENT_KINDS:
        events = getattr(recording, name)
        mine = events[(events["eye"].map(_eye_name) == eye).to_numpy()
                      & _np.isin(_block_of(events["start"], blocks), numbers)]
        parts.append(_pd.DataFrame({
            "onset": mine["start"].astype("float64").to_numpy(),
            "duration": mine["duration"].astype("float64").where(
                mine["duration"] >= 0).to_numpy() / 1000.0,
            "trial_type": kind, "message": None}))
    messages = recording.messages
    mine = messages[_np.isin(_block_of(messages["time"], blocks), numbers)]
    parts.append(_pd.DataFrame({"onset": mine["time"].astype("float64").to_numpy(),
                                "duration": _np.nan, "trial_type": None,
                                "message": _text(mine["text"]).to_numpy()}))
    table = _pd.concat([p for p in parts if len(p)] or parts[:1], ignore_index=True)
    table = table.sort_values("onset", kind="stable", ignore_index=True)
    table["onset"] = _whole(table["onset"]).to_numpy()
    return table


_TRIAL_COLUMNS = {"onset": "Start of the trial, seconds from the recording's first sample",
                  "duration": "Length of the trial",
                  "trial": "Number of the trial in the recording",
                  "trial_id": "The trial's name in its TRIALID message",
                  "result": "The trial's TRIAL_RESULT"}


def _trial_events(trials, reference):
    start = trials["start"].astype("float64")
    table = _pd.DataFrame({
        "onset": ((start - reference) / 1000.0).round(6),
        "duration": ((trials["end"].astype("float64") - start) / 1000.0).clip(lower=0).round(6)})
    table["trial"] = (trials["trial"] if "trial" in trials else
                      _pd.Series(range(1, len(trials) + 1))).to_numpy()
    if "id" in trials:
        table["trial_id"] = _text(trials["id"]).to_numpy()
    descriptions = {k: {"Description": v} for k, v in _TRIAL_COLUMNS.items()}
    descriptions["onset"]["Units"] = descriptions["duration"]["Units"] = "s"
    for column in trials.columns:
        if column in ("trial", "start", "end", "id", "result"):
            continue
        name = column if _re.fullmatch(r"[A-Za-z_][0-9A-Za-z_]*", str(column)) else \
            _re.sub(r"[^0-9A-Za-z_]", "_", str(column))
        if name in table or name in _TRIAL_COLUMNS:
            name = f"var_{name}"
        values = trials[column]
        table[name] = (_compact(values) if _pd.api.types.is_numeric_dtype(values) else
                       _text(values)).to_numpy()
        descriptions[name] = {"Description": f"The trial variable {column}"}
    if "result" in trials:
        result = trials["result"]
        table["result"] = (_compact(result) if _pd.api.types.is_numeric_dtype(result) else
                           _text(result)).to_numpy()
    return table, {k: descriptions[k] for k in table.columns}


def _stimulus(recording, screen_size, screen_distance, setup):
    if setup is not None:
        size, distance = screen_from_setup(setup)
        screen_size = size if screen_size is None else screen_size
        screen_distance = distance if screen_distance is None else screen_distance
    resolution = display_resolution(recording.messages)
    if resolution is None and setup is not None:
        resolution = _setup_resolution(setup)
    return {"ScreenDistance": "n/a" if screen_distance is None else float(screen_distance),
            "ScreenOrigin": ["top", "left"],
            "ScreenResolution": "n/a" if resolution is None else resolution,
            "ScreenSize": "n/a" if screen_size is None else [float(v) for v in screen_size]}


def _device(recording):
    from .study import tracker
    model, _ = tracker(recording.preamble)
    device = {"Manufacturer": MANUFACTURER}
    if model:
        device["ManufacturersModelName"] = model
    serial = preamble_value(recording.preamble, "SERIAL NUMBER")
    if serial:
        device["DeviceSerialNumber"] = serial
    software = [preamble_value(recording.preamble, k) for k in ("RECORDING SOFTWARE", "VERSION")]
    if any(software):
        device["SoftwareVersions"] = "; ".join(s for s in software if s)
    tracking = {str(t).upper() for t in recording.blocks.get("tracking", [])}
    if tracking:
        device["EyeTrackingMethod"] = "P-CR" if tracking == {"CR"} else "P"
    return device


def write(rec, root, *, subject, session=None, task, run=None, screen_size=None,
          screen_distance=None, setup=None, metadata=None, label=""):
    """Writes one recording `rec` (a ``qvr.Recording`` read with samples and
    events) into the BIDS dataset at `root`, with its trials as the
    events file, and returns the paths written.  The entities are fixed
    values or functions of `label` (the recording's path in its study).
    `screen_size` ([w, h] in m) and `screen_distance` (m), or a `setup` of
    ten numbers as for qvr2asc's "-SEPRES", describe the display;
    `metadata` is added to every physio sidecar.  The dataset's own files
    (``dataset_description.json``, ``participants.tsv``) are written too."""
    ents = entities(label, subject=subject, session=session, task=task, run=run)
    files = _write_recording(rec, root, ents, screen_size, screen_distance, setup, metadata)
    return _write_dataset(root, [ents["sub"]], None) + files


def _write_recording(rec, root, ents, screen_size, screen_distance, setup, metadata):
    blocks = rec.blocks.reset_index(drop=True)
    if blocks.empty:
        raise ValueError("the recording has no recording blocks")
    samples = rec.samples
    folder, stem = _folder(root, ents), _stem(ents)
    reference = float(samples["time"].min()) if len(samples) else float(blocks["start"].min())
    block = _sample_block(samples["time"], blocks)
    common = {"TaskName": ents["task"], **_device(rec), **(metadata or {})}
    stimulus = _stimulus(rec, screen_size, screen_distance, setup)
    on_screen = "n/a" not in (stimulus["ScreenDistance"], stimulus["ScreenResolution"],
                              stimulus["ScreenSize"])
    files = []
    for group, (key, numbers) in enumerate(_block_sets(blocks)):
        eyes = _EYES if key[1] == "both" else (key[1],)
        rows = _np.isin(block, numbers)
        if not rows.any():
            continue  # a block cut off before its first sample
        for eye in eyes:
            name = f"{stem}_recording-eye{2 * group + 1 + _EYES.index(eye)}"
            physio = _physio(samples, eye, rows)
            start = float(physio["timestamp"].iloc[0])
            base = _os.path.join(folder, name)
            files.append(_write_tsv_gz(base + "_physio.tsv.gz", physio))
            files.append(_write_json(base + "_physio.json", _physio_sidecar(
                eye, key, round((start - reference) / 1000.0, 6), on_screen, common)))
            files.append(_write_tsv_gz(base + "_physioevents.tsv.gz",
                                       _physioevents(rec, eye, numbers, blocks)))
            files.append(_write_json(base + "_physioevents.json",
                                     _physioevents_sidecar(ents["task"])))
    table, descriptions = _trial_events(rec.trials, reference)
    descriptions["TaskName"] = ents["task"]
    descriptions["StimulusPresentation"] = stimulus
    files.append(_write_tsv(_os.path.join(folder, f"{stem}_events.tsv"), table))
    files.append(_write_json(_os.path.join(folder, f"{stem}_events.json"), descriptions))
    return files


def _write_dataset(root, subjects, name):
    import qvr
    generator = {"Name": "qvr", "Description": "BIDS export of the qvr Python package"}
    if getattr(qvr, "__version__", None):
        generator["Version"] = qvr.__version__
    description = {"Name": name or "Eye-tracking recordings", "BIDSVersion": BIDS_VERSION,
                   "DatasetType": "raw", "GeneratedBy": [generator]}
    files = [_write_json(_os.path.join(root, "dataset_description.json"), description)]
    participants = _os.path.join(root, "participants.tsv")
    known = set()
    if _os.path.exists(participants):
        known = set(_pd.read_csv(participants, sep="\t", dtype=str)["participant_id"])
    ids = sorted(known | {f"sub-{s}" for s in subjects})
    files.append(_write_tsv(participants, _pd.DataFrame({"participant_id": ids})))
    readme = _os.path.join(root, "README")
    if not _os.path.exists(readme):
        text = ("Eye-tracking recordings exported by the qvr Python package.\n"
                "Every recording gives one physio file per eye (recording-eye<n>), its "
                "physioevents and an events file of its trials.\n")
        files.append(_replace_into(readme, lambda out: out.write(text.encode("utf-8"))))
    return files


def _export(path, label, options, ents, screen):
    """One recording of a study into the dataset (a task in a worker):
    the files written, or the reason why none were."""
    from .study import read_recording
    recording, status, error = read_recording(path, options)
    if recording is None:
        return label, [], error
    try:
        return label, _write_recording(recording, ents["root"], ents["entities"], *screen), ""
    except ValueError as problem:
        return label, [], str(problem)


def write_study(study, root, *, subject, session=None, task, run=None, screen_size=None,
                screen_distance=None, setup=None, metadata=None, name=None):
    """Writes every recording of `study` that can be read into the BIDS
    dataset at `root` (see ``write``; the entities are fixed values or
    functions of the recording's path relative to the study's root, as in
    its ``recording`` column).  Two recordings with the same entities are
    refused before anything is written.  Returns a frame of the recordings
    (``recording``, ``subject``, ``files``: how many were written,
    ``error``)."""
    import dask
    root = _os.fspath(root)
    readable = study.summary[study.summary["status"] != "failed"]
    plan, seen = [], {}
    for path, label in zip(readable["path"], readable["recording"]):
        ents = entities(label, subject=subject, session=session, task=task, run=run)
        stem = _stem(ents)
        if stem in seen:
            raise ValueError(f"{seen[stem]!r} and {label!r} would both be {stem}: give them "
                             f"different entities (a session or a run)")
        seen[stem] = label
        plan.append((path, label, {"root": root, "entities": ents}))
    screen = (screen_size, screen_distance, setup, metadata)
    export = dask.delayed(_export, pure=False)
    results = dask.compute(*[export(p, l, study.options, e, screen) for p, l, e in plan],
                           scheduler=study.scheduler) if plan else []
    subject_of = {label: e["entities"]["sub"] for _, label, e in plan}
    outcome = {label: (files, error) for label, files, error in results}
    _write_dataset(root, sorted({subject_of[l] for l, (files, _) in outcome.items() if files}),
                   name)
    rows = []
    for label, error in zip(study.summary["recording"], study.summary["error"]):
        files, problem = outcome.get(label, ([], error))
        rows.append((label, subject_of.get(label), len(files), problem))
    return _pd.DataFrame(rows, columns=["recording", "subject", "files", "error"])

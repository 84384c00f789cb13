"""The BIDS eye-tracking export, held against the rules the dataset must
follow (the validator itself runs in development, not here)."""

import gzip
import json
import math
import re

import pytest

import qvr

# Each readable recording of the study folder and the stem of its files.
STEMS = {
    "s01/run1.qvr": "sub-01/beh/sub-01_task-search_run-1",
    "s01/run2.QVR": "sub-01/beh/sub-01_task-search_run-2",
    "s02/run1.qvr": "sub-02/beh/sub-02_task-search_run-1",
    "s03/run1.qvr": "sub-03/beh/sub-03_task-search_run-1",
}
# The blocks recording: a binocular 1000 Hz block, a left-eye 500 Hz one, a
# right-eye 250 Hz one and a binocular 2000 Hz one, each set its own labels.
BLOCK_LABELS = {"eye1": (1000, "left"), "eye2": (1000, "right"), "eye3": (500, "left"),
                "eye6": (250, "right"), "eye7": (2000, "left"), "eye8": (2000, "right")}
DEMO_LABELS = {"eye1": (1000, "left"), "eye2": (1000, "right")}
PHYSIO_KEYS = {"SamplingFrequency", "StartTime", "Columns", "PhysioType", "RecordedEye",
               "SampleCoordinateSystem", "Manufacturer", "ManufacturersModelName",
               "DeviceSerialNumber", "SoftwareVersions"}
SUFFIXES = ("physio.tsv.gz", "physio.json", "physioevents.tsv.gz", "physioevents.json")


@pytest.fixture(scope="module")
def export(study_folder, tmp_path_factory):
    root = tmp_path_factory.mktemp("bids")
    with qvr.study(study_folder, workers=2) as study:
        result = study.to_bids(root, subject=lambda p: p[1:3], task="search",
                               run=lambda p: re.search(r"run(\d+)", p).group(1),
                               screen_size=(0.531, 0.299), screen_distance=0.7)
    return root, result


def labels_of(label):
    if label.startswith("s03"):  # cut off before the samples of its last block
        return {k: v for k, v in BLOCK_LABELS.items() if k not in ("eye7", "eye8")}
    return BLOCK_LABELS if label.startswith("s02") else DEMO_LABELS


def rows_of(path):
    """The rows of a header-less .tsv.gz, after checking its gzip header:
    a cell per column, "n/a" for a missing value, never NaN."""
    raw = path.read_bytes()
    assert raw[3] & 0x08 == 0, f"{path.name}: a file name in the gzip header"
    assert raw[4:8] == b"\0\0\0\0", f"{path.name}: a time stamp in the gzip header"
    rows = [line.split("\t") for line in gzip.decompress(raw).decode("utf-8").splitlines()]
    assert not any(cell in ("", "nan", "NaN") for row in rows for cell in row), path.name
    return rows


def number(cell):
    return math.nan if cell == "n/a" else float(cell)


def same(a, b):
    return (math.isnan(a) and math.isnan(b)) or a == b


def test_the_files_and_their_names(export):
    root, result = export
    expected = {"dataset_description.json", "participants.tsv", "README"}
    for label, stem in STEMS.items():
        for eye in labels_of(label):
            expected |= {f"{stem}_recording-{eye}_{suffix}" for suffix in SUFFIXES}
        expected |= {f"{stem}_events.tsv", f"{stem}_events.json"}
    assert {str(p.relative_to(root)) for p in root.rglob("*") if p.is_file()} == expected
    assert result["subject"].tolist() == ["01", "01", "02", "03", None]
    assert result["files"].tolist()[-1] == 0
    assert result["error"].iloc[-1] == "Bad magic.  Corrupt qvr file."
    assert (root / "participants.tsv").read_text().splitlines() == [
        "participant_id", "sub-01", "sub-02", "sub-03"]
    description = json.loads((root / "dataset_description.json").read_text())
    assert {"Name", "BIDSVersion", "DatasetType", "GeneratedBy"} <= set(description)


def test_physio_files_and_sidecars(export, study_folder):
    root, _ = export
    for label, stem in STEMS.items():
        for eye_label, (rate, eye) in labels_of(label).items():
            base = root / f"{stem}_recording-{eye_label}"
            sidecar = json.loads(base.with_name(base.name + "_physio.json").read_text())
            assert PHYSIO_KEYS <= set(sidecar)
            assert (sidecar["PhysioType"], sidecar["RecordedEye"]) == ("eyetrack", eye)
            assert sidecar["SamplingFrequency"] == rate
            assert sidecar["Columns"] == ["timestamp", "x_coordinate", "y_coordinate",
                                          "pupil_size"]
            for column in sidecar["Columns"]:
                assert {"Description", "Units"} <= set(sidecar[column])
            # The blocks recording's left block holds HREF, its right block
            # raw pupil positions.
            assert sidecar["x_coordinate"]["Units"] == {
                "eye3": "arbitrary (head-referenced)", "eye6": "pixel (camera)"}.get(
                    eye_label, "pixel")
            assert re.search(r"area|diameter", sidecar["pupil_size"]["Description"])
            # The demo has its display's size; the blocks recording has no
            # display geometry, so its gaze is not on a known screen.
            system = "gaze-on-screen" if label.startswith("s01") else "custom"
            assert sidecar["SampleCoordinateSystem"] in (system, "custom")
            rows = rows_of(base.with_name(base.name + "_physio.tsv.gz"))
            assert all(len(row) == 4 for row in rows)
            float(rows[0][0])  # no header line
            assert sidecar["StartTime"] >= 0


def test_physio_values_are_the_samples(export, study_folder):
    root, _ = export
    rec = qvr.read(study_folder / "s01/run1.qvr")
    for eye_label, eye in (("eye1", "left"), ("eye2", "right")):
        rows = rows_of(root / f"{STEMS['s01/run1.qvr']}_recording-{eye_label}_physio.tsv.gz")
        assert len(rows) == len(rec.samples)
        for row, sample in zip(rows, rec.samples.itertuples(index=False)):
            values = [number(cell) for cell in row]
            expected = [sample.time, getattr(sample, f"{eye}_x"), getattr(sample, f"{eye}_y"),
                        getattr(sample, f"{eye}_pupil")]
            assert values[0] == expected[0]
            assert all(same(v, float(f"{e:.7g}")) or abs(v - e) < 1e-3 * max(1, abs(e))
                       for v, e in zip(values[1:], expected[1:])), row


def test_physioevents_hold_the_eye_events_and_the_messages(export, study_folder):
    root, _ = export
    rec = qvr.read(study_folder / "s01/run1.qvr")
    base = root / f"{STEMS['s01/run1.qvr']}_recording-eye1"
    physio = json.loads(base.with_name(base.name + "_physio.json").read_text())
    sidecar = json.loads(base.with_name(base.name + "_physioevents.json").read_text())
    assert sidecar["Columns"][0] == "onset" and sidecar["OnsetSource"] in physio["Columns"]
    assert sidecar["Columns"] == ["onset", "duration", "trial_type", "message"]
    rows = rows_of(base.with_name(base.name + "_physioevents.tsv.gz"))
    assert all(len(row) == 4 for row in rows)
    onsets = [number(row[0]) for row in rows]
    assert onsets == sorted(onsets)
    kinds = [row[2] for row in rows]
    left = {name: (rec_frame["eye"].astype(str).str[0].str.lower() == "l").sum()
            for name, rec_frame in (("fixation", rec.fixations), ("saccade", rec.saccades),
                                    ("blink", rec.blinks))}
    for kind, count in left.items():
        assert kinds.count(kind) == count
    messages = [row for row in rows if row[2] == "n/a"]
    assert [row[3] for row in messages] == rec.messages["text"].tolist()
    assert all(row[1] == "n/a" for row in messages)
    fixation = next(row for row in rows if row[2] == "fixation")
    first = rec.fixations.iloc[0]
    assert (number(fixation[0]), number(fixation[1])) == (first.start, first.duration / 1000)


def test_events_are_the_trials_with_the_display(export, study_folder):
    root, _ = export
    rec = qvr.read(study_folder / "s01/run1.qvr")
    lines = (root / f"{STEMS['s01/run1.qvr']}_events.tsv").read_text().splitlines()
    header = lines[0].split("\t")
    assert header[:2] == ["onset", "duration"] and len(lines) == 1 + len(rec.trials)
    assert not any(cell in ("", "nan", "NaN") for line in lines for cell in line.split("\t"))
    sidecar = json.loads((root / f"{STEMS['s01/run1.qvr']}_events.json").read_text())
    assert all(column in sidecar for column in header)
    assert sidecar["StimulusPresentation"] == {
        "ScreenDistance": 0.7, "ScreenOrigin": ["top", "left"],
        "ScreenResolution": [1920, 1080], "ScreenSize": [0.531, 0.299]}
    first = lines[1].split("\t")
    assert float(first[0]) == (rec.trials["start"].iloc[0] - rec.samples["time"].iloc[0]) / 1000


def test_one_recording_alone_and_a_set_up(recordings, tmp_path):
    rec = qvr.read(recordings["demo"])
    files = qvr.bids.write(rec, tmp_path, subject="7", session="a", task="demo",
                           setup="600,0,-265,-150,265,150,0,0,1919,1079")
    stem = tmp_path / "sub-7" / "ses-a" / "beh" / "sub-7_ses-a_task-demo"
    assert str(stem) + "_recording-eye1_physio.tsv.gz" in files
    sidecar = json.loads(stem.with_name(stem.name + "_events.json").read_text())
    assert sidecar["StimulusPresentation"]["ScreenSize"] == [0.53, 0.3]
    assert sidecar["StimulusPresentation"]["ScreenDistance"] == 0.6


def test_recordings_that_would_share_their_files_are_refused(study_folder, tmp_path):
    with qvr.study(study_folder, workers=1) as study:
        with pytest.raises(ValueError, match="would both be sub-01_task-search"):
            study.to_bids(tmp_path, subject=lambda p: p[1:3], task="search")
        with pytest.raises(ValueError, match="not letters and digits"):
            study.to_bids(tmp_path, subject=lambda p: p, task="search")
    assert not any(tmp_path.iterdir())

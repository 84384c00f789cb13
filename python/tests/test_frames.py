"""Every value of every frame against the converter's .asc lines for the
matching options."""

import math

import pytest

from asc_lines import parse
from conftest import read_quietly

# (recording, read options, qvr2asc options).  "-ftime" only changes how
# times are printed: it shows the half milliseconds of the fast block.
CASES = [
    ("blocks", {}, []),
    ("blocks", {"velocity": True, "resolution": True}, ["-vel", "-res", "-ftime"]),
    ("blocks", {"eye": "left"}, ["-l"]),
    ("blocks", {"eye": "right", "velocity": True}, ["-r", "-vel"]),
    ("blocks", {"sample_kind": "href", "resolution": True}, ["-sh", "-res"]),
    ("blocks", {"sample_kind": "pupil", "velocity": True}, ["-sp", "-vel"]),
    ("blocks", {"samples": False, "resolution": True}, ["-e", "-res"]),
    ("blocks", {"repair": False}, ["-z"]),
    ("blocks_z", {"resolution": True}, ["-res"]),
    ("truncated", {"failsafe": True}, ["-failsafe"]),
    ("demo", {}, []),
    ("demo_z", {"velocity": True, "resolution": True}, ["-vel", "-res"]),
]

FRAMES = ["samples", "fixations", "saccades", "blinks", "messages", "buttons", "inputs"]
EYES = {"left": "L", "right": "R"}


def shows(value, text):
    """Whether `value` is what the converter printed as `text`."""
    text = text.strip()
    if text == ".":
        return math.isnan(value)
    if math.isnan(value):
        return False
    if "e" in text:
        decimals = len(text.split("e")[0].partition(".")[2])
        return f"{value:.{decimals}e}" == text
    decimals = len(text.partition(".")[2])
    return f"{value:.{decimals}f}" == text


def check_frame(name, frame, rows):
    assert len(frame) == len(rows), f"{name}: {len(frame)} rows, the .asc has {len(rows)}"
    frame = frame.drop(columns="trial")  # the trial tests check it
    columns = list(frame.columns)
    for i, (record, row) in enumerate(zip(frame.itertuples(index=False), rows)):
        assert set(row) <= set(columns), f"{name} row {i}: {sorted(set(row) - set(columns))}"
        values = dict(zip(columns, record))
        for column, value in values.items():
            where = f"{name} row {i} {column}: frame {value!r}, .asc {row.get(column)!r}"
            text = row.get(column)
            if column == "eye":
                assert EYES[value] == text, where
            elif isinstance(value, str):
                assert value == text, where
            elif text is None:
                assert math.isnan(value), where
            elif column.endswith("_pupil") and math.isnan(value):
                # The .asc prints 0.0 for the pupil of an eye without position.
                eye = column[:-len("_pupil")]
                assert text.strip() == "0.0" and math.isnan(values[f"{eye}_x"]), where
            elif column == "time" and "." not in text:
                assert str(int(value)) == text.strip(), where  # whole milliseconds
            else:
                assert shows(value, text), where


def check_blocks(recording, rows, options):
    frame = recording.blocks
    assert len(frame) == len(rows)
    for block, row in zip(frame.itertuples(index=False), rows):
        # A block cut off before its end has no END line: no end, no resolution.
        assert shows(block.start, row["start"]) and shows(block.end, row.get("end", "."))
        assert shows(block.res_x, row.get("res_x", ".")) and shows(block.res_y, row.get("res_y", "."))
        assert block.pupil == row["pupil"].lower()
        if options.get("eye") is None:
            eyes = {"left": ["LEFT"], "right": ["RIGHT"], "both": ["LEFT", "RIGHT"]}
            assert eyes[block.eye] == row["eyes"]
        sample_kind = row.get("sample_kind")
        assert (block.sample_kind == sample_kind.lower()) if sample_kind else not isinstance(
            block.sample_kind, str)
        if "event_kind" in row:
            assert block.event_kind == row["event_kind"].lower()
            assert shows(block.rate, row["rate"])
            assert block.tracking == row["tracking"] and str(block.filter) == row["filter"]


@pytest.mark.parametrize("name, options, converter_options", CASES)
def test_frames_hold_the_values_the_converter_writes(recordings, convert, name, options,
                                                     converter_options):
    recording = read_quietly(recordings[name], **options)
    expected = parse(convert(recordings[name], converter_options),
                     resolution=options.get("resolution", False))
    for frame in FRAMES:
        check_frame(frame, getattr(recording, frame), expected[frame])
    check_blocks(recording, expected["blocks"], options)


def test_without_events_the_samples_stay_and_events_go(recordings, convert):
    full = read_quietly(recordings["blocks"], velocity=True)
    samples_only = read_quietly(recordings["blocks"], events=False, velocity=True)
    assert samples_only.samples.equals(full.samples)
    for frame in ["fixations", "saccades", "blinks", "messages", "buttons", "inputs"]:
        assert len(getattr(samples_only, frame)) == 0
    text = convert(recordings["blocks"], ["-s", "-vel"])
    assert sum(line[:1].isdigit() for line in text.splitlines()) == len(full.samples)


def test_missing_values_are_nan(recordings):
    recording = read_quietly(recordings["blocks"], resolution=True)
    gaze = recording.samples[(recording.samples.time >= 100010) & (recording.samples.time < 100311)]
    lost = gaze[gaze.time % 37 == 0]   # the fixture's lost left gaze: no pupil either
    assert lost.left_x.isna().all() and lost.left_pupil.isna().all()
    small = gaze[(gaze.time % 53 == 0) & (gaze.time % 37 != 0)]  # pupil below 15
    assert small.right_x.isna().all() and small.right_pupil.eq(10).all()
    no_resolution = gaze[gaze.time % 71 == 0]
    assert no_resolution.res_x.isna().all()
    # The left-eye block has no right eye at all.
    href = recording.samples[(recording.samples.time >= 101000) & (recording.samples.time <= 101201)]
    assert href.right_x.isna().all() and href.left_x.notna().any()


def test_half_milliseconds_and_preamble(recordings):
    recording = read_quietly(recordings["blocks"])
    fast = recording.samples[recording.samples.time >= 103000].time
    assert (fast % 1 == 0.5).sum() > 0 and fast.is_monotonic_increasing
    assert recording.preamble.startswith("** DATE:")

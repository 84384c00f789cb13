"""One time type, single precision values, NaN for missing, eye names, units
and the sample kind a block cannot show."""

import numpy as np
import pytest

import qvr
from conftest import read_quietly

TIMES = {"samples": ["time"], "fixations": ["start", "end", "duration"],
         "saccades": ["start", "end", "duration"], "blinks": ["start", "end", "duration"],
         "messages": ["time"], "buttons": ["time"], "inputs": ["time"], "blocks": ["start", "end"],
         "trials": ["start", "end"]}
SINGLE = {"samples": ["left_x", "left_y", "left_pupil", "right_x", "right_y", "right_pupil",
                      "left_vx", "left_vy", "right_vx", "right_vy", "res_x", "res_y"],
          "fixations": ["x", "y", "pupil", "href_x", "href_y", "res_x", "res_y"],
          "saccades": ["start_x", "start_y", "end_x", "end_y", "peak_velocity", "href_start_x",
                       "href_start_y", "href_end_x", "href_end_y", "res_x", "res_y"],
          "blocks": ["res_x", "res_y"]}


def test_dtypes_of_every_frame(recordings):
    recording = read_quietly(recordings["blocks"], velocity=True, resolution=True)
    for frame, columns in TIMES.items():
        for column in columns:
            assert getattr(recording, frame)[column].dtype == np.float64, (frame, column)
    for frame, columns in SINGLE.items():
        for column in columns:
            assert getattr(recording, frame)[column].dtype == np.float32, (frame, column)
    assert recording.saccades.amplitude.dtype == np.float64
    for frame in ("samples", "fixations", "saccades", "blinks", "messages", "buttons", "inputs"):
        assert getattr(recording, frame).trial.dtype == "Int64", frame
    for frame in ("fixations", "saccades", "blinks"):
        assert list(getattr(recording, frame).eye.cat.categories) == ["left", "right"]
    assert list(recording.blocks.eye) == ["both", "left", "right", "both"]
    assert list(recording.blocks.sample_kind) == ["gaze", "href", "pupil", "gaze"]
    assert list(recording.blocks.pupil) == ["area", "diameter", "area", "area"]


def test_units(recordings):
    recording = read_quietly(recordings["demo"], velocity=True, resolution=True)
    samples = recording.samples.attrs["units"]
    assert samples["time"] == "ms" and samples["left_x"] == "px"
    assert samples["right_pupil"] == "arbitrary (area)" and samples["left_vx"] == "deg/s"
    assert samples["res_x"] == "px/deg" and "trial" not in samples
    assert recording.saccades.attrs["units"]["amplitude"] == "deg"
    assert recording.fixations.attrs["units"]["duration"] == "ms"
    assert recording.blocks.attrs["units"]["rate"] == "Hz"
    assert recording.trials.attrs["units"] == {"start": "ms", "end": "ms"}
    mixed = read_quietly(recordings["blocks"])
    assert mixed.samples.attrs["units"]["left_x"] == (
        "camera px (pupil blocks) or href (href blocks) or px (gaze blocks)")
    assert mixed.samples.attrs["units"]["left_pupil"] == "arbitrary (area) or arbitrary (diameter)"


def test_href_asked_of_a_recording_without_it_warns_as_the_converter_does(recordings, convert,
                                                                        capfd):
    with pytest.warns(qvr.QvrWarning) as caught:
        recording = qvr.read(recordings["demo"], sample_kind="href")
    messages = [str(w.message) for w in caught]
    assert messages == [f"{recordings['demo']}: preferred sample type HREF not available: "
                        "using GAZE data"]
    assert list(recording.blocks.sample_kind) == ["gaze"] * 3
    assert recording.samples.attrs["units"]["left_x"] == "px"
    assert capfd.readouterr().out == ""
    # The converter says the same on its console, once per block.
    import subprocess, os
    result = subprocess.run([os.environ["QVR2ASC"], "-y", "-sh", recordings["demo"],
                             str(recordings["demo"]) + ".href.asc"], capture_output=True, text=True)
    assert result.stdout.count("WARNING: preferred sample type HREF not available: "
                               "using GAZE data") == 3

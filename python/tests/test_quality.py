"""Positions in degrees and the data quality measures, against values
worked out by hand on the "quality" fixture recording.

The fixture (testsupport/qvrfixture.cpp): display "0 0 1279 1023", so the
centre is (639.5, 511.5); 40 pixels per degree.  Trial 1 (TRIALID 20 ms
before its block): binocular, 1000 Hz, 1000 ms from 201000.  Fixation A
201000-201399 at x 839.5 (+5 deg), the left x alternating 837.5 / 841.5 by
even and odd times (4 px = 0.1 deg apart), the right y 510 / 513 (3 px);
saccade 201400-201439; fixation C 201440-201799 at (439.5, 311.5) with
twice the jitter (left 8 px, right 6 px); blink 201800-201899; fixation E
201900-201999 at the centre, still.  Samples 201100-201109 are not in the
file (the reader inserts them without gaze), the left gaze is lost at
201200-201205.  Left pupil 1000 before 201440, 1200 from then on; right
1100.  Trial 2: left eye only, 500 Hz, 203010-203998, one fixation whose x
alternates 2 px (0.05 deg), gaze lost for the 10 samples of 203510-203529,
pupil 1200.
"""

import math

import numpy as np
import pandas as pd
import pytest

import qvr


@pytest.fixture(scope="module")
def rec(recordings):
    with pytest.warns(qvr.QvrWarning):  # the reader inserts the missing samples
        return qvr.read(recordings["quality"], resolution=True)


def at(frame, time, columns):
    return frame.loc[frame["time"] == time, columns].to_numpy(dtype=float)[0]


def test_degrees_from_the_display_centre(rec):
    deg = qvr.degrees(rec)
    assert list(deg.columns) == ["time", "trial", "left_x", "left_y", "right_x", "right_y"]
    assert deg.index.equals(rec.samples.index)
    assert deg.attrs["units"]["left_x"] == "deg" and deg.attrs["units"]["time"] == "ms"
    cases = [  # time, left x, left y, right x, right y
        (201000, (837.5 - 639.5) / 40, 0.0, (845.5 - 639.5) / 40, (510 - 511.5) / 40),
        (201001, (841.5 - 639.5) / 40, 0.0, (845.5 - 639.5) / 40, (513 - 511.5) / 40),
        (201500, (435.5 - 639.5) / 40, -5.0, -4.85, (308.5 - 511.5) / 40),  # y down is +
        (201850, math.nan, math.nan, math.nan, math.nan),  # blink
        (203010, (740.5 - 639.5) / 40, 2.5, math.nan, math.nan),  # right eye not recorded
    ]
    for time, *expected in cases:
        np.testing.assert_allclose(at(deg, time, ["left_x", "left_y", "right_x", "right_y"]),
                                   expected, atol=1e-6, err_msg=str(time))


def test_degrees_without_sample_resolution_use_the_block_and_the_display_given(rec, recordings):
    with pytest.warns(qvr.QvrWarning):
        plain = qvr.read(recordings["quality"])
    assert "res_x" not in plain.samples
    pd.testing.assert_frame_equal(qvr.degrees(plain), qvr.degrees(rec))
    other = qvr.degrees(rec, display=(0, 0, 1000, 1000))
    assert at(other, 201000, ["left_x"])[0] == pytest.approx((837.5 - 500) / 40)


def test_degrees_need_a_display_and_gaze(recordings):
    with pytest.warns(qvr.QvrWarning):
        blocks = qvr.read(recordings["blocks"], resolution=True)
    with pytest.raises(ValueError, match="DISPLAY_COORDS"):
        qvr.degrees(blocks)
    deg = qvr.degrees(blocks, display=(0, 0, 1023, 767))
    kind = blocks.blocks["sample_kind"].astype(str).to_numpy()
    block = np.searchsorted(blocks.blocks["start"], deg["time"], side="right") - 1
    gaze = kind[np.clip(block, 0, None)] == "gaze"
    assert deg.loc[~gaze, ["left_x", "right_x"]].isna().all().all()  # HREF, raw pupil
    assert deg.loc[gaze, "left_x"].notna().mean() > 0.8


def test_quality_against_hand_worked_values(rec):
    quality = qvr.quality(rec)
    assert list(quality.columns) == [
        "trial", "eye", "expected_samples", "recorded_samples", "data_loss", "blinks",
        "blink_rate", "precision_rms_s2s", "precision_std", "pupil_mean"]
    assert list(zip(quality["trial"], quality["eye"])) == [(1, "left"), (1, "right"), (2, "left")]
    # Pairs of successive samples in fixations, and fixation samples, with
    # their squared steps and deviations (degrees²):
    # left  A: 381 pairs of 0.1, 384 samples off by 0.05; C: 359 of 0.2, 360
    #       off by 0.1; E: 99 pairs and 100 samples of 0.
    # right A: 388 pairs of 0.075, 390 samples off by 0.0375; C: 359 of 0.15,
    #       360 off by 0.075; E as left.
    expected = pd.DataFrame({
        "expected_samples": [1000, 1000, 495],
        "recorded_samples": [1000, 1000, 495],
        # left: 10 never recorded, 6 lost, 100 in the blink; right: no loss of its own
        "data_loss": [116 / 1000, 110 / 1000, 10 / 495],
        "blinks": [1, 1, 0],
        "blink_rate": [60.0, 60.0, 0.0],  # one blink in a second of recording
        "precision_rms_s2s": [math.sqrt((381 * 0.1**2 + 359 * 0.2**2) / (381 + 359 + 99)),
                              math.sqrt((388 * 0.075**2 + 359 * 0.15**2) / (388 + 359 + 99)),
                              0.05],
        "precision_std": [math.sqrt((384 * 0.05**2 + 360 * 0.1**2) / (384 + 360 + 100)),
                          math.sqrt((390 * 0.0375**2 + 360 * 0.075**2) / (390 + 360 + 100)),
                          # 243 samples at one place, 242 at the other
                          0.025 * math.sqrt(1 - 1 / 485**2)],
        "pupil_mean": [(424 * 1000 + 460 * 1200) / 884, 1100.0, 1200.0],
    })
    pd.testing.assert_frame_equal(quality[expected.columns], expected, check_dtype=False,
                                  rtol=1e-9)
    assert quality["expected_samples"].dtype == np.int64
    assert quality["blinks"].dtype == np.int64
    assert quality.attrs["units"]["precision_std"] == "deg"
    assert quality.attrs["units"]["pupil_mean"] == "arbitrary (area)"


def test_quality_of_blocks_of_every_kind(recordings):
    """One trial per block without TRIALID messages: a 1000 Hz binocular
    gaze block, a left HREF block at 500 Hz, a right raw pupil block at
    250 Hz, a 2000 Hz binocular block with half milliseconds; and the same
    recording cut off in its last block."""
    with pytest.warns(qvr.QvrWarning):
        blocks = qvr.read(recordings["blocks"])
    quality = qvr.quality(blocks, display=(0, 0, 1023, 767)).set_index(["trial", "eye"])
    assert list(quality.index) == [(1, "left"), (1, "right"), (2, "left"), (3, "right"),
                                   (4, "left"), (4, "right")]
    # 301, 201 and 201 ms of recording, 21 ms at 2000 Hz
    assert quality["expected_samples"].tolist() == [301, 301, 100, 50, 42, 42]
    # the 40 samples and the two the reader puts at the block's start
    assert quality.loc[(4, "left"), "recorded_samples"] == 42
    # No gaze positions in degrees in the HREF and the raw pupil block.
    assert quality.loc[[(2, "left"), (3, "right")], "precision_std"].isna().all()
    assert quality.loc[[(1, "left"), (4, "right")], "precision_rms_s2s"].notna().all()
    assert quality.loc[(3, "right"), "blinks"] == 1
    with pytest.warns(qvr.QvrWarning):
        cut = qvr.read(recordings["truncated"], failsafe=True)
    assert len(qvr.quality(cut, display=(0, 0, 1023, 767))) > 0


def test_quality_of_a_block_without_samples(recordings):
    """The "damaged" fixture's second block (2000-2100, trial 2) holds a
    fixation but no sample: the measures there have no data, and the first
    block's are measured as usual."""
    with pytest.warns(qvr.QvrWarning):
        damaged = qvr.read(recordings["damaged"])
    quality = qvr.quality(damaged, display=(0, 0, 1023, 767)).set_index(["trial", "eye"])
    assert quality.loc[(2, "left"), ["expected_samples", "recorded_samples"]].tolist() == [100, 0]
    assert quality.loc[(2, "left"), "data_loss"] == 1.0
    assert quality.loc[(2, "left"), ["precision_rms_s2s", "precision_std",
                                     "pupil_mean"]].isna().all()
    assert quality.loc[(1, "left"), ["precision_rms_s2s", "pupil_mean"]].notna().all()


def test_quality_needs_the_samples(recordings):
    events_only = qvr.read(recordings["quality"], samples=False)
    with pytest.raises(ValueError, match="samples=True"):
        qvr.quality(events_only)

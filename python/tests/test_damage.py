"""Damage is never silent and never on standard output: the read warns once,
the status says what happened, the log keeps every line."""

import warnings

import pytest

import qvr


def read_warnings(path, **options):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        recording = qvr.read(path, **options)
    return recording, [w for w in caught if issubclass(w.category, qvr.QvrWarning)]


def console_lines(convert_console):
    return [line.rstrip(" ") for line in convert_console.splitlines()]


def test_the_console_lines_go_to_the_log_and_one_warning(recordings, capfd):
    recording, caught = read_warnings(recordings["damaged"])
    assert capfd.readouterr().out == ""
    assert recording.status == "repaired"
    expected = [
        "ORIGINAL SFIX time is later than end fix time sfix.sttime=2040 efix.entime=2030 "
        "efix.sttime=2010 rec_start_time=2000",
        "ERROR: Do not know how to handle 127",
        "ERROR: Do not know how to handle 238",
        "FIXING: SFIX later than endfix sfix_index=104 sfix.sttime=2040 efix.entime=2030",
        "FIXED (A - Inside of recoding block): SFIX later than endfix sfix_index=104 "
        "sfix.sttime=2010 efix.entime=2030",
        # Decoded again while it is read.
        "ERROR: Do not know how to handle 127",
        "ERROR: Do not know how to handle 238",
    ]
    assert recording.log == expected
    assert len(caught) == 1
    assert str(caught[0].message) == (
        f"{recordings['damaged']}: the recording needed repairs: the library logged 7 repair "
        f'lines (see the log); the first: "{expected[0]}"')


def test_the_converter_shows_the_same_lines(recordings):
    import os
    import subprocess
    result = subprocess.run([os.environ["QVR2ASC"], "-y", recordings["damaged"],
                             recordings["damaged"] + ".asc"], capture_output=True, text=True)
    recording, _ = read_warnings(recordings["damaged"])
    shown = [line for line in result.stdout.splitlines()
             if line.startswith(("ORIGINAL", "ERROR", "FIX"))]
    assert shown == recording.log[:len(shown)] and len(shown) >= 5


@pytest.mark.parametrize("name, options, status", [
    ("demo", {}, "ok"),
    ("blocks", {"sample_kind": "pupil"}, "repaired"),
    ("truncated", {"failsafe": True}, "damaged"),
    # The failsafe scan reads until the file gives out, and logs that it did:
    # a failsafe read always warns.
    ("demo", {"failsafe": True}, "damaged"),
])
def test_status_and_the_one_warning(recordings, capfd, name, options, status):
    recording, caught = read_warnings(recordings[name], **options)
    assert recording.status == status
    damage = [w for w in caught if "the recording" in str(w.message)]
    assert len(damage) == (status != "ok")
    if status != "ok":
        text = str(damage[0].message)
        assert f"{len(recording.log)} repair lines" in text and recording.log[0] in text
    assert capfd.readouterr().out == ""


def test_iterating_warns_once(recordings):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        with qvr.open(recordings["truncated"], failsafe=True) as reader:
            parts = list(reader.blocks())
            assert reader.status == "damaged"
    assert len(parts) > 1
    assert sum("is damaged" in str(w.message) for w in caught) == 1

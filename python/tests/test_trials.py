"""The trials: their table against the converter's MSG lines and hand-worked
values, and the trial column of every frame."""

import math

import numpy as np
import pandas as pd
import pytest

from asc_lines import parse
from conftest import read_quietly


def trials_from_asc(text):
    """The trials an .asc text shows: from each TRIALID message to the next,
    the last to the end; ids, variables (the last setting wins), results."""
    trials = []
    for row in parse(text)["messages"]:
        message = row["text"]
        if "TRIALID" in message and "!V" not in message:
            trials.append({"start": float(row["time"]),
                           "id": message.split("TRIALID", 1)[1].strip()})
        elif trials and "!V TRIAL_VAR" in message:
            name, _, value = message.split("!V TRIAL_VAR", 1)[1].strip().partition(" ")
            trials[-1][name] = value.strip()
        elif trials and "TRIAL_RESULT" in message:
            trials[-1]["result"] = message.split("TRIAL_RESULT", 1)[1].strip()
    return trials


def same(value, text):
    if text is None:
        return value is None or (isinstance(value, float) and math.isnan(value))
    if isinstance(value, str):
        return value == text
    return float(value) == float(text)


@pytest.mark.parametrize("name", ["demo", "demo_z", "trials", "trials_z"])
def test_the_table_holds_the_trials_the_messages_mark(recordings, convert, name):
    recording = read_quietly(recordings[name])
    expected = trials_from_asc(convert(recordings[name], []))
    table = recording.trials
    assert table.trial.tolist() == list(range(1, len(expected) + 1))
    assert table.start.tolist() == [t["start"] for t in expected]
    # Each trial ends where the next begins.
    assert table.end.tolist()[:-1] == table.start.tolist()[1:]
    columns = set(table.columns) - {"trial", "start", "end"}
    assert columns == set().union(*expected) - {"start"} | {"result"}
    for row, trial in zip(table.to_dict("records"), expected):
        for column in columns:
            assert same(row[column], trial.get(column)), (row, trial, column)


def test_hand_worked_trials(recordings):
    recording = read_quietly(recordings["trials"])
    table = recording.trials
    assert table.trial.dtype == np.int64 and table.start.dtype == np.float64
    assert table[["trial", "start", "end"]].values.tolist() == [[1, 1012, 2000], [2, 2000, 3500]]
    assert table.id.tolist() == ["1", "2"]
    assert table.colour.tolist() == ["red", "blue"]
    # rt is a number in every trial that sets it: 512, then 498.5 wins.
    assert table.rt.dtype == np.float64 and math.isnan(table.rt[0]) and table.rt[1] == 498.5
    assert table.result.tolist() == [3, 0] and table.result.dtype == np.int64
    samples = recording.samples
    assert samples.trial.dtype == "Int64"
    # The first block began before its TRIALID: its first two samples belong
    # to no trial.
    assert samples.trial.isna().sum() == 2 and samples.time[samples.trial.isna()].tolist() == [1010, 1011]
    assert samples.trial[samples.time.between(1012, 1100)].eq(1).all()
    assert samples.trial[samples.time >= 2010].eq(2).all()
    messages = recording.messages
    # The result after the block's end, and everything after the last block,
    # go with the trial.
    assert messages.trial.tolist()[:1] == [pd.NA] or messages.trial.isna().tolist()[0]
    assert messages.trial.tolist()[1:] == [1, 1, 1, 2, 2, 2, 2, 2, 2]
    assert recording.fixations.trial.tolist() == [1, 1, 2, 2]


def test_a_block_that_starts_while_no_trial_runs_ends_the_last(recordings):
    recording = read_quietly(recordings["trials3"])
    table = recording.trials
    # The third block starts before another TRIALID: the second trial ended
    # with its block, and its result after that end belongs to none.
    assert table[["start", "end"]].values.tolist() == [[1012, 2000], [2000, 2101]]
    assert table.result.tolist()[0] == 3 and math.isnan(table.result[1])
    assert recording.samples.trial[recording.samples.time >= 3010].isna().all()
    assert recording.messages.set_index("text").trial.isna()[
        ["TRIAL_RESULT 0", "BLOCK_NOTE", "SESSION_END"]].all()


def test_without_trialid_messages_each_block_is_a_trial(recordings):
    recording = read_quietly(recordings["blocks"])
    table = recording.trials
    assert table[["trial", "start", "end"]].values.tolist() == [
        [1, 100010, 100311], [2, 101000, 101201], [3, 102000, 102201], [4, 103000, 103021]]
    assert table.id.isna().all() and table.result.isna().all()
    # The variable before the first block belongs to no trial.
    assert list(table.columns) == ["trial", "start", "end", "id", "result"]
    for frame in ("samples", "fixations", "saccades", "blinks", "messages", "buttons", "inputs"):
        rows = getattr(recording, frame)
        time = rows["time"] if "time" in rows else rows["start"]
        starts, ends = table.start.to_numpy(), table.end.to_numpy()
        i = np.searchsorted(starts, time.to_numpy(), side="right") - 1
        inside = (i >= 0) & (time.to_numpy() <= ends[np.maximum(i, 0)])
        expected = pd.array(np.where(inside, i + 1, 0), dtype="Int64")
        expected[~inside] = pd.NA
        assert rows.trial.equals(pd.Series(expected, name="trial")), frame

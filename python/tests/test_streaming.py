"""The streaming form gives the rows of a whole read, block by block."""

import pandas as pd
import pytest

from conftest import blocks_quietly, read_quietly

FRAMES = ["samples", "fixations", "saccades", "blinks", "messages", "buttons", "inputs",
          "blocks"]


@pytest.mark.parametrize("name, options", [
    ("blocks", {"velocity": True, "resolution": True}),
    ("blocks", {"eye": "right", "sample_kind": "href"}),
    ("demo_z", {}),
    ("trials3", {}),
])
def test_blocks_put_together_are_the_whole_recording(recordings, name, options):
    whole = read_quietly(recordings[name], **options)
    parts = blocks_quietly(recordings[name], **options)
    assert len(parts) == len(whole.blocks)
    assert all(len(part.blocks) == 1 for part in parts)
    for frame in FRAMES:
        joined = pd.concat([getattr(part, frame) for part in parts], ignore_index=True)
        pd.testing.assert_frame_equal(joined, getattr(whole, frame))


def test_items_before_the_first_block_come_with_it(recordings):
    first = blocks_quietly(recordings["blocks"])[0]
    assert first.messages.text.iloc[0].startswith("SESSION_NOTE")
    assert first.blocks.start.tolist() == [100010]


def test_each_block_comes_with_the_messages_of_its_trial(recordings):
    for name in ("demo", "trials"):
        for part in blocks_quietly(recordings[name]):
            trials = part.messages.trial.dropna().unique().tolist()
            assert len(trials) == 1, (name, part.messages)
            # Its TRIALID message, variables and result are all there.
            texts = part.messages[part.messages.trial == trials[0]].text
            assert texts.str.startswith("TRIALID").sum() == 1
            assert texts.str.startswith("TRIAL_RESULT").sum() == 1

"""The streaming form gives the rows of a whole read, block by block."""

import pandas as pd
import pytest

import qvr

FRAMES = ["samples", "fixations", "saccades", "blinks", "messages", "buttons", "inputs",
          "blocks"]


@pytest.mark.parametrize("name, options", [
    ("blocks", {"velocity": True, "resolution": True}),
    ("blocks", {"eye": "right", "sample_kind": "href"}),
    ("demo_z", {}),
])
def test_blocks_put_together_are_the_whole_recording(recordings, name, options):
    whole = qvr.read(recordings[name], **options)
    parts = list(qvr.iter_blocks(recordings[name], **options))
    assert len(parts) == len(whole.blocks)
    assert all(len(part.blocks) == 1 for part in parts)
    for frame in FRAMES:
        joined = pd.concat([getattr(part, frame) for part in parts], ignore_index=True)
        pd.testing.assert_frame_equal(joined, getattr(whole, frame), check_dtype=False)


def test_items_before_the_first_block_come_with_it(recordings):
    first = next(qvr.iter_blocks(recordings["blocks"]))
    assert first.messages.text.iloc[0].startswith("SESSION_NOTE")
    assert first.blocks.start.tolist() == [100010]

"""Failures are exceptions with the library's message; the file is closed
on every path."""

import os
import shutil

import pytest

import qvr
from conftest import blocks_quietly, read_quietly


def test_failures_carry_the_library_message(recordings, tmp_path):
    text = tmp_path / "notes.qvr"
    text.write_text("not a recording\n")
    cases = [
        (str(tmp_path / "absent.qvr"), "File Could not be opened!"),
        (str(text), "Bad magic.  Corrupt qvr file."),
        (recordings["truncated"], "End of file Exception"),
    ]
    for path, message in cases:
        with pytest.raises(qvr.QvrError) as caught:
            qvr.read(path)
        assert caught.value.message == message and caught.value.path == path
        with pytest.raises(qvr.QvrError):
            next(qvr.iter_blocks(path))


def test_failsafe_reads_what_is_left(recordings):
    cut = read_quietly(recordings["truncated"], failsafe=True)
    whole = read_quietly(recordings["blocks"])
    assert 0 < len(cut.samples) < len(whole.samples)


CHANGED = ("The recording changed while it was read: the file is shorter than when it "
           "was opened")


@pytest.mark.filterwarnings("ignore::qvr.QvrWarning")
def test_a_recording_cut_while_it_is_read_raises(recordings, tmp_path):
    for blockwise in (False, True):
        path = tmp_path / f"cut{blockwise}.qvr"
        shutil.copyfile(recordings["long"], path)
        with qvr.open(path) as reader:
            os.truncate(path, path.stat().st_size // 3)
            with pytest.raises(qvr.QvrError) as caught:
                if blockwise:
                    for _ in reader.blocks():
                        pass
                else:
                    reader.read()
            assert caught.value.message == CHANGED
            assert caught.value.path == str(path)
            assert sum("changed while it was read" in line for line in reader.log) == 1
        assert open_count(str(path)) == 0


def test_bad_options_are_refused(recordings):
    with pytest.raises(ValueError):
        qvr.read(recordings["blocks"], eye="both")
    with pytest.raises(ValueError):
        qvr.read(recordings["blocks"], sample_kind="raw")


def open_count(path):
    """How many descriptors of this process have `path` open."""
    target = os.path.realpath(path)
    count = 0
    for fd in os.listdir("/proc/self/fd"):
        try:
            count += os.readlink(f"/proc/self/fd/{fd}") == target
        except OSError:
            pass
    return count


def test_the_file_is_closed_on_every_path(recordings):
    path = recordings["blocks"]
    with qvr.open(path) as reader:
        assert open_count(path) == 1
        with pytest.warns(qvr.QvrWarning):
            assert reader.item_count > len(reader.read().samples)
    assert reader.closed and open_count(path) == 0
    with pytest.raises(ValueError):
        reader.read()
    with pytest.raises(ValueError):
        reader.item_count

    with pytest.raises(RuntimeError):
        with qvr.open(path) as reader:
            raise RuntimeError("the user's own failure")
    assert open_count(path) == 0

    read_quietly(path)
    assert open_count(path) == 0

    # An iteration given up half-way closes its file when it is closed.
    blocks = qvr.iter_blocks(path)
    with pytest.warns(qvr.QvrWarning):
        next(blocks)
    assert open_count(path) == 1
    blocks.close()
    assert open_count(path) == 0

    with pytest.raises(qvr.QvrError):
        qvr.read(recordings["truncated"])
    assert open_count(recordings["truncated"]) == 0

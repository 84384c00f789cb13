"""Many recordings at once: the summary, the frames of every recording as
Dask DataFrames, on local worker processes and on a distributed cluster."""

import signal
import warnings
from contextlib import contextmanager

import dask
import pandas as pd
import pytest

import qvr
from conftest import STUDY
from qvr.study import FRAMES, find_recordings

COUNTS = ["samples", "fixations", "saccades", "blinks", "messages", "blocks", "trials"]


def alone(rec, name):
    """A frame of the recording read alone; no quality measures without a
    display geometry to measure them in."""
    if name != "quality":
        return getattr(rec, name)
    try:
        return qvr.quality(rec)
    except ValueError:
        return None


def single(path):
    """The recording read alone, as the study reads it."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", qvr.QvrWarning)  # the status says it
        try:
            return qvr.read(path)
        except qvr.QvrError:
            try:
                return qvr.read(path, failsafe=True)
            except qvr.QvrError:
                return None


@pytest.fixture(scope="module")
def study(study_folder):
    with qvr.study(study_folder, workers=2) as study:
        yield study


@pytest.fixture(scope="module")
def computed(study):
    """Every frame of the study, computed in one go."""
    frames = dask.compute(*[getattr(study, name) for name in FRAMES],
                          scheduler=study.scheduler)
    return dict(zip(FRAMES, frames))


def test_the_summary_gives_each_recording_its_status_and_counts(study, study_folder):
    summary = study.summary
    assert summary["recording"].tolist() == [name for name, _, _ in STUDY]
    assert summary["path"].tolist() == [str(study_folder / name) for name, _, _ in STUDY]
    assert summary["status"].tolist() == [status for _, _, status in STUDY]
    for row in summary.itertuples(index=False):
        rec = single(row.path)
        if rec is None:
            assert row.error == "Bad magic.  Corrupt qvr file."
            assert all(pd.isna(getattr(row, c)) for c in COUNTS + ["tracker", "duration"])
            continue
        assert [getattr(row, c) for c in COUNTS] == [len(getattr(rec, c)) for c in COUNTS]
        assert row.error == ("End of file Exception" if row.status == "damaged" else "")
        assert (row.tracker, row.revision) == ("Vorsan MX", 4)
        assert row.date == "Tue Mar 10 14:22:05 2026"
        assert row.duration > 0
    demo = summary.iloc[0]
    assert demo.rates == "1000" and 0 <= demo.data_loss < 1 and demo.precision_rms_s2s > 0
    assert summary.iloc[2].rates == "1000,500,250,2000"


def test_frames_are_the_recordings_read_alone(study, computed):
    labels = study.summary["recording"].tolist()
    for name in FRAMES:
        frame = getattr(study, name)
        assert frame.npartitions == len(STUDY)
        assert list(frame.columns) == list(computed[name].columns)
        whole = computed[name]
        assert set(whole["recording"]) <= set(labels)
        for label, path in zip(labels, study.summary["path"]):
            part = whole[whole["recording"] == label].drop(columns="recording")
            rec = single(path)
            expected = None if rec is None else alone(rec, name)
            if expected is None:
                assert part.empty, f"{name} {label}"
                continue
            # Columns that only other recordings have (their trial
            # variables) are missing here.
            columns = list(expected.columns)
            pd.testing.assert_frame_equal(part[columns], expected, check_dtype=name != "trials")
            assert part.drop(columns=columns).isna().all().all()


def test_a_partition_is_read_by_itself(study, computed):
    second = study.samples.get_partition(2).compute(scheduler="sync")
    expected = computed["samples"]
    expected = expected[expected["recording"] == "s02/run1.qvr"]
    pd.testing.assert_frame_equal(second, expected)


@contextmanager
def time_limit(seconds):
    def expire(signum, frame):
        raise TimeoutError(f"the local cluster took more than {seconds} s")
    previous = signal.signal(signal.SIGALRM, expire)
    signal.alarm(seconds)
    try:
        yield
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGALRM, previous)


# The event loop library that distributed runs on warns of its own use of
# asyncio under this interpreter.
@pytest.mark.filterwarnings("ignore::DeprecationWarning")
def test_a_local_cluster_gives_the_same_results(study, computed, study_folder):
    distributed = pytest.importorskip("distributed")
    with time_limit(120):
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      host="127.0.0.1", dashboard_address=None) as cluster, \
                distributed.Client(cluster) as client:
            remote = qvr.study(study_folder, client=client)
            pd.testing.assert_frame_equal(remote.summary, study.summary)
            frames = client.compute([getattr(remote, name) for name in FRAMES], sync=True)
    for name, frame in zip(FRAMES, frames):
        pd.testing.assert_frame_equal(frame, computed[name])


def test_recordings_are_found_in_folders_globs_and_lists(study_folder):
    folder = str(study_folder)
    cases = [
        (folder, folder, [name for name, _, _ in STUDY]),
        (f"{folder}/s0[12]/*.qvr", folder, ["s01/run1.qvr", "s02/run1.qvr"]),
        ([f"{folder}/s02/run1.qvr", f"{folder}/s01/run2.QVR"], folder,
         ["s02/run1.qvr", "s01/run2.QVR"]),
        (f"{folder}/s03/run1.qvr", f"{folder}/s03", ["run1.qvr"]),
    ]
    for paths, root, labels in cases:
        found_root, files = find_recordings(paths)
        assert found_root == root
        assert [f[len(root) + 1:] for f in files] == labels


def test_an_empty_study_has_empty_frames(tmp_path):
    with qvr.study(tmp_path, workers=1) as empty:
        assert empty.summary.empty and list(empty.summary.columns)[:3] == [
            "path", "recording", "status"]
        assert len(empty.fixations.compute()) == 0


def test_options_that_read_refuses_are_refused_at_once(study_folder):
    with pytest.raises(ValueError):
        qvr.study(study_folder, workers=1, eye="both")
    with pytest.raises(TypeError):
        qvr.study(study_folder, workers=1, colour=True)

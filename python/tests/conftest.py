"""Fixture recordings, written by the project's own writers, and the
converter that the package is held against.  CTest passes the paths of the
built programs in QVR2ASC, QVRDEMO and QVRFIXTURE."""

import os
import subprocess
import warnings

import pytest


def read_quietly(path, **options):
    """qvr.read without its warnings (the tests of the warnings read loudly)."""
    import qvr  # here, not above: the install tests run without the built package

    with warnings.catch_warnings():
        warnings.simplefilter("ignore", qvr.QvrWarning)
        return qvr.read(path, **options)


def blocks_quietly(path, **options):
    import qvr

    with warnings.catch_warnings():
        warnings.simplefilter("ignore", qvr.QvrWarning)
        return list(qvr.iter_blocks(path, **options))


def _tool(name):
    path = os.environ.get(name)
    if not path or not os.path.exists(path):
        pytest.fail(f"{name} does not name a built program (run the tests through CTest)")
    return path


@pytest.fixture(scope="session")
def recordings(tmp_path_factory):
    """Paths of the fixture recordings by name."""
    folder = tmp_path_factory.mktemp("recordings")
    fixture, demo = _tool("QVRFIXTURE"), _tool("QVRDEMO")
    commands = {
        "blocks": [fixture, "blocks"],
        "blocks_z": [fixture, "blocks", None, "-z"],
        "truncated": [fixture, "truncated"],
        "long": [fixture, "long"],
        "quality": [fixture, "quality"],
        "trials": [fixture, "trials"],
        "trials3": [fixture, "trials3"],
        "trials_z": [fixture, "trials", None, "-z"],
        "damaged": [fixture, "damaged"],
        "demo": [demo],
        "demo_z": [demo, None, "-z"],
    }
    paths = {}
    for name, command in commands.items():
        path = str(folder / f"{name}.qvr")
        if None in command:
            command = [path if part is None else part for part in command]
        else:
            command = command + [path]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        paths[name] = path
    return paths


@pytest.fixture(scope="session")
def convert(tmp_path_factory):
    """convert(recording, options) -> the .asc text qvr2asc writes."""
    qvr2asc = _tool("QVR2ASC")
    folder = tmp_path_factory.mktemp("asc")
    count = [0]

    def run(recording, options):
        count[0] += 1
        out = str(folder / f"out{count[0]}.asc")
        subprocess.run([qvr2asc, "-y", "-q", *options, recording, out], check=True,
                       stdout=subprocess.DEVNULL)
        with open(out, encoding="latin-1") as f:
            return f.read()

    return run


# The study folder: (path in the folder, fixture recording or None for a
# text file named like a recording, status a study gives it).
STUDY = [
    ("s01/run1.qvr", "demo", "ok"),
    ("s01/run2.QVR", "demo_z", "ok"),
    ("s02/run1.qvr", "blocks", "repaired"),
    ("s03/run1.qvr", "truncated", "damaged"),
    ("s04/run1.qvr", None, "failed"),
]


@pytest.fixture(scope="session")
def study_folder(recordings, tmp_path_factory):
    """A study of good, repaired, damaged and non-recording files (and a
    text file that is no part of it)."""
    import shutil

    folder = tmp_path_factory.mktemp("study")
    for name, source, _ in STUDY:
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        if source is None:
            (folder / name).write_text("notes of the session, not a recording\n")
        else:
            shutil.copyfile(recordings[source], folder / name)
    (folder / "s01" / "notes.txt").write_text("not part of the study\n")
    return folder

"""python3 -m qvr: the status table with its last line and exit status,
the CSV beside it, and the BIDS export from the command line."""

import os
import subprocess
import sys

import pandas as pd

from conftest import STUDY


def qvr_command(*args):
    return subprocess.run([sys.executable, "-m", "qvr", *map(str, args)], capture_output=True,
                          text=True, timeout=120, env=dict(os.environ))


def test_the_status_table_last_line_and_exit_status(study_folder, tmp_path):
    csv = tmp_path / "summary.csv"
    run = qvr_command("summary", study_folder, "--workers", "2", "--csv", csv)
    assert run.returncode == 1, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0].split()[:2] == ["recording", "status"]
    assert [line.split()[:2] for line in lines[1:-1]] == [[n, s] for n, _, s in STUDY]
    assert "Bad magic.  Corrupt qvr file." in lines[-2]
    assert lines[-1] == "4 of 5 recordings read, 1 failed, 1 repaired, 1 damaged"
    assert run.stderr == ""  # no progress off a terminal
    summary = pd.read_csv(csv)
    assert summary["recording"].tolist() == [name for name, _, _ in STUDY]
    assert summary["status"].tolist() == [status for _, _, status in STUDY]


def test_a_study_without_failures_exits_with_0(study_folder):
    run = qvr_command("summary", f"{study_folder}/s01/run*", "--workers", "1")
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines()[-1] == "2 of 2 recordings read, 0 failed, 0 repaired"


def test_the_bids_command(study_folder, tmp_path):
    root = tmp_path / "dataset"
    run = qvr_command("bids", study_folder, root, "--subject-from", r"s(\d+)",
                      "--run-from", r"run(\d+)", "--task", "search",
                      "--screen-size", "0.5", "0.3", "--screen-distance", "0.6",
                      "--workers", "2")
    assert run.returncode == 1, run.stderr  # one recording failed
    assert run.stdout.splitlines()[-1] == f"4 of 5 recordings written to {root}"
    assert (root / "sub-02" / "beh" / "sub-02_task-search_run-1_events.tsv").exists()
    run = qvr_command("bids", study_folder, tmp_path / "other", "--subject-from", r"x(\d+)",
                      "--task", "search")
    assert run.returncode == 2
    assert "finds nothing in 's01/run1.qvr'" in run.stderr
    assert not (tmp_path / "other").exists()


def test_usage_errors_exit_with_2(study_folder):
    for args in ([], ["summary"], ["summary", study_folder, "--workers", "0"],
                 ["bids", study_folder, "root", "--task", "t"]):
        assert qvr_command(*args).returncode == 2

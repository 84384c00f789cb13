"""The study level from the command line.

    python3 -m qvr summary STUDY [--workers N] [--csv FILE]
    python3 -m qvr bids STUDY ROOT --subject-from REGEX --task TASK [...]

STUDY is a folder (searched recursively for .qvr files), a glob pattern or
recording files.  ``summary`` prints a line per recording and a last line
such as "98 of 100 recordings read, 2 failed, 5 repaired"; ``bids`` writes
the readable recordings as a BIDS eye-tracking dataset.  Both exit with 1
when a recording failed, and show their progress on a terminal.
"""

import argparse
import os
import re
import sys
import tempfile

import pandas as pd

from qvr.study import open_study

_TABLE = [("recording", "recording"), ("status", "status"), ("tracker", "tracker"),
          ("duration", "seconds"), ("samples", "samples"), ("fixations", "fixations"),
          ("saccades", "saccades"), ("blinks", "blinks"), ("messages", "messages"),
          ("data_loss", "data loss"), ("error", "error")]


def _arguments(argv):
    parser = argparse.ArgumentParser(prog="qvr", description="Studies of QVR recordings.")
    commands = parser.add_subparsers(dest="command", required=True)

    summary = commands.add_parser("summary", help="status table of the recordings")
    summary.add_argument("study", nargs="+", help="folder, glob pattern or recordings")
    summary.add_argument("--workers", type=int, help="local worker processes (all cores)")
    summary.add_argument("--csv", metavar="FILE", help="write the whole summary as CSV")

    bids = commands.add_parser("bids", help="write a BIDS eye-tracking dataset")
    bids.add_argument("study", help="folder or glob pattern of the recordings")
    bids.add_argument("root", help="folder of the dataset")
    for entity, required in (("subject", True), ("session", False), ("task", True),
                             ("run", False)):
        group = bids.add_mutually_exclusive_group(required=required)
        group.add_argument(f"--{entity}", help=f"the {entity} label of every recording")
        group.add_argument(f"--{entity}-from", metavar="REGEX",
                           help=f"the {entity} label: the first group of REGEX (or its "
                                "match) in the recording's path in the study")
    bids.add_argument("--screen-size", nargs=2, type=float, metavar=("WIDTH", "HEIGHT"),
                      help="the display's size in m")
    bids.add_argument("--screen-distance", type=float, metavar="M",
                      help="eye-to-display distance in m")
    bids.add_argument("--setup", metavar="NUMBERS",
                      help='physical set-up of ten numbers as for qvr2asc\'s "-SEPRES"')
    bids.add_argument("--name", help="the dataset's name")
    bids.add_argument("--workers", type=int, help="local worker processes (all cores)")
    args = parser.parse_args(argv)
    if args.workers is not None and args.workers < 1:
        parser.error("--workers must be at least 1")
    return args


def _study_paths(names):
    return names[0] if len(names) == 1 else names


def _cell(column, value):
    if value is None or pd.isna(value):
        return ""
    if column == "duration":
        return f"{value:.1f}"
    if column == "data_loss":
        return f"{100 * value:.1f}%"
    return str(value)


def format_table(summary):
    """The status table: a line per recording, columns aligned."""
    rows = [[title for _, title in _TABLE]]
    for record in summary.itertuples(index=False):
        rows.append([_cell(c, getattr(record, c)) for c, _ in _TABLE])
    widths = [max(len(row[i]) for row in rows) for i in range(len(_TABLE))]
    return ["  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip()
            for row in rows]


def last_line(summary):
    counts = summary["status"].value_counts()
    failed, repaired, damaged = (int(counts.get(s, 0)) for s in ("failed", "repaired", "damaged"))
    line = (f"{len(summary) - failed} of {len(summary)} recordings read, {failed} failed, "
            f"{repaired} repaired")
    return line + (f", {damaged} damaged" if damaged else "")


def _write_csv(summary, path):
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".", suffix=".part")
    try:
        with os.fdopen(handle, "w", newline="") as out:
            summary.to_csv(out, index=False)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def summary_command(args):
    with open_study(_study_paths(args.study), workers=args.workers,
                    progress=sys.stderr.isatty()) as study:
        summary = study.summary
    for line in format_table(summary):
        print(line)
    print(last_line(summary))
    if args.csv:
        _write_csv(summary, args.csv)
    return 1 if (summary["status"] == "failed").any() else 0


def _from_regex(pattern, entity):
    regex = re.compile(pattern)

    def label(path):
        match = regex.search(path)
        if match is None:
            raise ValueError(f"--{entity}-from {pattern!r} finds nothing in {path!r}")
        return match.group(1) if regex.groups else match.group(0)
    return label


def bids_command(args):
    ents = {}
    for entity in ("subject", "session", "task", "run"):
        pattern = getattr(args, f"{entity}_from")
        ents[entity] = _from_regex(pattern, entity) if pattern else getattr(args, entity)
    with open_study(args.study, workers=args.workers, progress=sys.stderr.isatty()) as study:
        try:
            written = study.to_bids(args.root, screen_size=args.screen_size,
                                    screen_distance=args.screen_distance, setup=args.setup,
                                    name=args.name, **ents)
        except ValueError as problem:
            print(f"qvr bids: {problem}", file=sys.stderr)
            return 2
    for record in written.itertuples(index=False):
        state = f"{record.files} files" if record.files else f"not written: {record.error}"
        print(f"{record.recording}\t{state}")
    done = int((written["files"] > 0).sum())
    print(f"{done} of {len(written)} recordings written to {args.root}")
    return 0 if done == len(written) else 1


def main(argv=None):
    args = _arguments(sys.argv[1:] if argv is None else argv)
    try:
        return summary_command(args) if args.command == "summary" else bids_command(args)
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    sys.exit(main())

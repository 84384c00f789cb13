"""Study benchmark (not a test): the summary of a study on 1, 2 and 4 local
workers, the workers' peak memory, and a local cluster against the local
run.

    study_bench.py MAKE_LONG_RECORDING FOLDER [--count 32] [--minutes 10]
                   [--workers 1,2,4] [--runs 2] [--no-cluster]

Writes COUNT recordings of MINUTES minutes each into FOLDER with the
project's benchmark writer (one written, the others copies: the writer is
deterministic), then, each in a process of its own, times ``qvr.study`` on
the folder with W local workers (best of RUNS) and takes the peak memory of
its worker processes.  Goals:

- W workers at least 0.7 x W times as fast as one, up to the cores;
- a worker's peak memory above what an idle worker holds (interpreter,
  numpy, pandas, dask and the package, measured on a study of one tiny
  recording) at most about one recording's frames plus its reader index;
- a ``distributed.LocalCluster`` of 2 worker processes gives frames equal
  to the local run's (compared partition by partition through digests of
  each partition's values, index and types, computed where the partition
  is made).
"""

import argparse
import json
import os
import resource
import shutil
import subprocess
import sys
import time


def child_peak_bytes():
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024


def current_rss_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * resource.getpagesize()


def run_summary(folder, workers):
    """In a fresh process: the study's wall seconds and its workers' peak."""
    import qvr

    start = time.perf_counter()
    with qvr.study(folder, workers=workers) as study:
        summary = study.summary
    seconds = time.perf_counter() - start
    print(json.dumps({"seconds": seconds, "worker_peak_bytes": child_peak_bytes(),
                      "recordings": len(summary),
                      "failed": int((summary["status"] == "failed").sum())}))


def run_size(path, warm_up):
    """In a fresh process: one recording's frames and its reader's index,
    and the peak memory above the start of qvr.read and of qvr.quality on
    it (after a first read and quality of a tiny recording, so that what
    only the first call costs is not counted)."""
    import qvr

    qvr.quality(qvr.read(warm_up))
    start = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    before = current_rss_bytes()
    recording = qvr.read(path)
    read_peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024 - max(start, before)
    names = ["samples", "fixations", "saccades", "blinks", "messages", "buttons", "inputs",
             "blocks", "trials"]
    frames_bytes = sum(int(getattr(recording, n).memory_usage(index=True, deep=True).sum())
                       for n in names)
    qvr.quality(recording)
    quality_peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024 - max(start, before)
    del recording
    before = current_rss_bytes()
    with qvr.open(path) as reader:
        for block in reader.blocks():
            del block
        index_bytes = current_rss_bytes() - before
    print(json.dumps({"frames_bytes": frames_bytes, "index_bytes": index_bytes,
                      "read_peak_bytes": read_peak, "quality_peak_bytes": quality_peak}))


def _digest(frame):
    import pandas as pd

    values = int(pd.util.hash_pandas_object(frame, index=True).sum()) if len(frame) else 0
    return pd.DataFrame({"rows": [len(frame)], "digest": [values],
                         "types": [",".join(f"{c}:{t}" for c, t in frame.dtypes.items())]})


def digests(study, client=None):
    import dask

    from qvr.study import FRAMES
    meta = {"rows": "int64", "digest": "int64", "types": "object"}
    parts = [getattr(study, name).map_partitions(_digest, meta=meta) for name in FRAMES]
    if client is not None:
        results = client.compute(parts, sync=True)
    else:
        results = dask.compute(*parts, scheduler=study.scheduler)
    return {name: r.reset_index(drop=True) for name, r in zip(FRAMES, results)}


def run_cluster(folder, workers):
    """In a fresh process: the frames of a local run against those of a
    local cluster of 2 worker processes."""
    import qvr
    from distributed import Client, LocalCluster

    with qvr.study(folder, workers=workers) as local:
        mine = digests(local)
        summary = local.summary
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        remote = qvr.study(folder, client=client)
        theirs = digests(remote, client)
        same_summary = remote.summary.equals(summary)
    equal = all(mine[n].equals(theirs[n]) for n in mine)
    rows = {n: int(mine[n]["rows"].sum()) for n in mine}
    print(json.dumps({"equal": bool(equal and same_summary), "rows": rows}))


def in_process(*args):
    result = subprocess.run([sys.executable, __file__, *map(str, args)], check=True,
                            capture_output=True, text=True)
    return json.loads(result.stdout.strip().splitlines()[-1])


def write_study(writer, folder, count, minutes):
    os.makedirs(folder, exist_ok=True)
    first = os.path.join(folder, "rec00.qvr")
    if not os.path.exists(first) or os.path.getmtime(writer) > os.path.getmtime(first):
        subprocess.run([writer, first, str(minutes)], check=True, stdout=subprocess.DEVNULL)
    for i in range(1, count):
        copy = os.path.join(folder, f"rec{i:02d}.qvr")
        if not os.path.exists(copy) or os.path.getmtime(copy) < os.path.getmtime(first):
            shutil.copyfile(first, copy)
    tiny = os.path.join(folder + "-tiny")
    os.makedirs(tiny, exist_ok=True)
    subprocess.run([writer, os.path.join(tiny, "tiny.qvr"), "0.05"], check=True,
                   stdout=subprocess.DEVNULL)
    return first, tiny


def verdict(ok):
    return "met" if ok else "NOT met"


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("summary", "size", "cluster"):
        mode, *rest = sys.argv[1:]
        if mode == "summary":
            return run_summary(rest[0], int(rest[1]))
        if mode == "size":
            return run_size(rest[0], rest[1])
        return run_cluster(rest[0], int(rest[1]))
    parser = argparse.ArgumentParser()
    parser.add_argument("writer")
    parser.add_argument("folder")
    parser.add_argument("--count", type=int, default=32)
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--workers", default="1,2,4")
    parser.add_argument("--runs", type=int, default=2)
    parser.add_argument("--no-cluster", action="store_true")
    args = parser.parse_args()
    counts = [int(w) for w in args.workers.split(",")]
    first, tiny = write_study(args.writer, args.folder, args.count, args.minutes)
    mb = 1024 * 1024

    print(f"== study: {args.count} recordings of {args.minutes:g} minutes "
          f"({os.path.getsize(first) / 1e6:.1f} MB each), {os.cpu_count()} cores")
    size = in_process("size", first, os.path.join(tiny, "tiny.qvr"))
    idle = in_process("summary", tiny, 1)["worker_peak_bytes"]
    budget = size["frames_bytes"] + size["index_bytes"]
    print(f"  one recording      frames {size['frames_bytes'] / mb:.1f} MB, "
          f"index {size['index_bytes'] / mb:.1f} MB; idle worker {idle / mb:.1f} MB")
    print(f"  peak above start   qvr.read {size['read_peak_bytes'] / mb:.1f} MB "
          f"({size['read_peak_bytes'] / budget:.2f} x (frames + index)), with qvr.quality "
          f"{size['quality_peak_bytes'] / mb:.1f} MB "
          f"({size['quality_peak_bytes'] / budget:.2f} x)")
    results = {}
    for w in counts:
        runs = [in_process("summary", args.folder, w) for _ in range(args.runs)]
        best = min(r["seconds"] for r in runs)
        peak = max(r["worker_peak_bytes"] for r in runs)
        results[w] = best
        speedup = results[counts[0]] / best * counts[0]
        above = peak - idle
        print(f"  {w} worker(s)        {best:.2f} s, {args.count / best:.1f} recordings/s, "
              f"speed-up {speedup:.2f} (goal {0.7 * w:.1f}: {verdict(speedup >= 0.7 * w)}); "
              f"worker peak {peak / mb:.0f} MB, {above / mb:.0f} MB above idle = "
              f"{above / budget:.2f} x (frames + index)")
        if runs[0]["failed"]:
            print(f"  {runs[0]['failed']} recordings FAILED")
    if not args.no_cluster:
        cluster = in_process("cluster", args.folder, max(counts))
        print(f"  local cluster      frames equal to the local run's: "
              f"{verdict(cluster['equal'])} ({cluster['rows']['samples']} samples)")


if __name__ == "__main__":
    main()

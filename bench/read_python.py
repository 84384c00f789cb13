"""Timings of the Python package for scripts/benchmark.sh (not a test).

    read_python.py read <recording.qvr> [<short recording.qvr>]
        qvr.read with samples and events: the call's wall and processor
        seconds, the frames' size and the process's peak memory above what it
        held before the call (interpreter, numpy, pandas).  A short recording
        is read first, so that what the first read of a process costs once
        (the parts of pandas that making frames loads) is not counted.
    read_python.py index <recording.qvr>
        the reader's index: the memory the open reader holds once it has
        delivered every item (its item index, with the access points into
        the compressed stream and its buffers), and the number of items it
        indexes.
    read_python.py quality <recording.qvr> [<short recording.qvr>]
        qvr.quality on the recording read whole (after a short recording is
        read, as above, but before any quality measure of the process): the
        first call's wall seconds (what the goal counts), the best and the
        median of five calls, and its peak memory above what the process
        held after the read, against the frames.
    read_python.py asc <file.asc>
        the text route's second half: reading qvr2asc's .asc into pandas
        (samples with read_csv, event lines likewise), the way an analysis
        without the package does it.

Prints "key value" lines.
"""

import io
import resource
import sys
import time

import pandas as pd


def peak_rss_bytes():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


def current_rss_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * resource.getpagesize()


def timed(function):
    wall, cpu = time.perf_counter(), time.process_time()
    result = function()
    return result, time.perf_counter() - wall, time.process_time() - cpu


def frames_bytes(frames):
    return sum(int(f.memory_usage(index=True, deep=True).sum()) for f in frames)


def bench_read(path, warm_up=None):
    import qvr

    if warm_up is not None:
        repr(qvr.read(warm_up))
    before = current_rss_bytes()
    recording, wall, cpu = timed(lambda: qvr.read(path))
    frames = [recording.samples, recording.fixations, recording.saccades, recording.blinks,
              recording.messages, recording.buttons, recording.inputs, recording.blocks]
    events = sum(len(f) for f in frames[1:7])
    print("seconds", f"{wall:.3f}")
    print("cpu_seconds", f"{cpu:.3f}")
    print("samples", len(recording.samples))
    print("events", events)
    print("frames_bytes", frames_bytes(frames))
    print("peak_above_start_bytes", peak_rss_bytes() - before)


def reset_peak_rss():
    """Resets the kernel's peak memory of the process to the current, so
    that the peak of what follows is its own; False where that cannot be."""
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
        return True
    except OSError:
        return False


def peak_since_reset_bytes():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    return peak_rss_bytes()


def bench_quality(path, warm_up=None):
    import statistics

    import qvr

    if warm_up is not None:
        repr(qvr.read(warm_up))
    recording = qvr.read(path)
    frames = [getattr(recording, name) for name in
              ("samples", "fixations", "saccades", "blinks", "messages", "buttons", "inputs",
               "blocks", "trials")]
    exact = reset_peak_rss()
    before = current_rss_bytes()
    seconds = [timed(lambda: qvr.quality(recording))[1]]
    peak = (peak_since_reset_bytes() if exact else peak_rss_bytes()) - before
    seconds += [timed(lambda: qvr.quality(recording))[1] for _ in range(4)]
    print("first_seconds", f"{seconds[0]:.3f}")
    print("best_seconds", f"{min(seconds):.3f}")
    print("median_seconds", f"{statistics.median(seconds):.3f}")
    print("frames_bytes", frames_bytes(frames))
    print("peak_above_start_bytes", max(peak, 0))


def bench_index(path):
    import qvr

    # What the reader holds once it has delivered every item: read block by
    # block, so that no more than one block's frames are alive at a time.
    before = current_rss_bytes()
    with qvr.open(path) as reader:
        for block in reader.blocks():
            del block
        print("reader_bytes", current_rss_bytes() - before)
        print("items", reader.item_count)


def bench_asc(path):
    def parse():
        samples, events = [], {"EFIX": [], "ESACC": [], "EBLINK": [], "MSG": []}
        with open(path, encoding="latin-1") as f:
            for line in f:
                if line[:1].isdigit():
                    samples.append(line)
                else:
                    kind = line.split(None, 1)[0] if line.strip() else ""
                    if kind in events:
                        events[kind].append(line)
        frames = [pd.read_csv(io.StringIO("".join(samples)), sep="\t", header=None,
                              na_values=["   ."], usecols=range(7))]
        for kind, lines in events.items():
            if kind != "MSG" and lines:
                frames.append(pd.read_csv(io.StringIO("".join(lines)), sep="\t", header=None,
                                          na_values=["   ."]))
        frames.append(pd.DataFrame([l[4:].split(" ", 1) for l in events["MSG"]]))
        return frames

    frames, wall, cpu = timed(parse)
    print("seconds", f"{wall:.3f}")
    print("cpu_seconds", f"{cpu:.3f}")
    print("samples", len(frames[0]))


if __name__ == "__main__":
    modes = {"read": bench_read, "quality": bench_quality, "index": bench_index, "asc": bench_asc}
    modes[sys.argv[1]](*sys.argv[2:])

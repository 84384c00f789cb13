"""A small reader of qvr2asc's .asc text, written apart from the package so
that the two can be held against each other.

Every value is kept as the text the converter printed; ``parse`` returns one
list of rows (dicts from column name to text) per kind of line, with the
column names of the package's frames.  A column the line does not have is
left out of the row.
"""

EYE_NAMES = {"LEFT": "left", "RIGHT": "right"}


class _Block:
    def __init__(self, row):
        self.row = row
        self.sample_eyes = []
        self.velocity = False
        self.resolution = False
        self.event_kind = "GAZE"


def _words(line):
    return line.rstrip("\n").split("\t")


def _start(line, blocks):
    fields = _words(line)
    row = {"start": fields[1].strip(), "eyes": [f for f in fields[2:] if f in EYE_NAMES]}
    blocks.append(row)
    return _Block(row)


def _events_line(fields, block):
    block.event_kind = fields[1]
    block.row["event_kind"] = fields[1]
    rate = fields.index("RATE")
    block.row["rate"] = fields[rate + 1].strip()
    if "TRACKING" in fields:
        block.row["tracking"] = fields[fields.index("TRACKING") + 1]
        block.row["filter"] = fields[fields.index("FILTER") + 1]


def _samples_line(fields, block):
    block.row["sample_kind"] = fields[1]
    block.sample_eyes = [EYE_NAMES[f] for f in fields[2:] if f in EYE_NAMES]
    block.velocity = "VEL" in fields
    block.resolution = "RES" in fields
    block.row["rate"] = fields[fields.index("RATE") + 1].strip()


def _sample(fields, block):
    values = iter(fields[1:])
    row = {"time": fields[0].strip()}
    for eye in block.sample_eyes:
        for name in ("x", "y", "pupil"):
            row[f"{eye}_{name}"] = next(values)
    if block.velocity:
        for eye in block.sample_eyes:
            row[f"{eye}_vx"] = next(values)
            row[f"{eye}_vy"] = next(values)
    if block.resolution:
        row["res_x"] = next(values)
        row["res_y"] = next(values)
    return row


def _event_start(fields):
    # "EFIX L   1000", then end time and duration.
    name, eye, start = fields[0].split()
    return {"eye": eye, "start": start, "end": fields[1], "duration": fields[2]}


def _fixation(fields, block, resolution):
    row = _event_start(fields)
    values = iter(fields[3:])
    if block.event_kind == "HREF":
        row["href_x"], row["href_y"], _ = next(values), next(values), next(values)
    row["x"], row["y"], row["pupil"] = next(values), next(values), next(values)
    if resolution:
        row["res_x"], row["res_y"] = next(values), next(values)
    return row


def _saccade(fields, block, resolution):
    row = _event_start(fields)
    values = iter(fields[3:])
    if block.event_kind == "HREF":
        for name in ("href_start_x", "href_start_y", "href_end_x", "href_end_y",
                     "href_amplitude"):
            row[name] = next(values)
        next(values)  # the peak velocity, shown again below
    for name in ("start_x", "start_y", "end_x", "end_y", "amplitude", "peak_velocity"):
        row[name] = next(values)
    if resolution:
        row["res_x"], row["res_y"] = next(values), next(values)
    return row


def parse(text, resolution=False):
    """The rows of an .asc text converted with or without "-res"."""
    out = {name: [] for name in ("samples", "fixations", "saccades", "blinks", "messages",
                                 "buttons", "inputs", "blocks")}
    block = _Block({})
    for line in text.splitlines():
        fields = _words(line)
        head = fields[0]
        if head[:1].isdigit():
            out["samples"].append(_sample(fields, block))
        elif head == "START":
            block = _start(line, out["blocks"])
        elif head == "END":
            # END <time> \t SAMPLES EVENTS \t RES x y
            row = block.row if "end" not in block.row else {}
            if row is not block.row:
                out["blocks"].append(row)
            row["end"] = fields[1].strip()
            row["res_x"], row["res_y"] = fields[-2], fields[-1]
        elif head == "PUPIL":
            block.row["pupil"] = fields[1]
        elif head == "EVENTS":
            _events_line(fields, block)
        elif head == "SAMPLES":
            _samples_line(fields, block)
        elif head.startswith("EFIX"):
            out["fixations"].append(_fixation(fields, block, resolution))
        elif head.startswith("ESACC"):
            out["saccades"].append(_saccade(fields, block, resolution))
        elif head.startswith("EBLINK"):
            out["blinks"].append(_event_start(fields))
        elif head == "MSG":
            time, _, message = line[4:].partition(" ")
            out["messages"].append({"time": time, "text": message})
        elif head == "BUTTON":
            out["buttons"].append({"time": fields[1], "button": fields[2], "state": fields[3]})
        elif head == "INPUT":
            out["inputs"].append({"time": fields[1], "value": fields[2]})
    return out

"""Gaze positions in degrees of visual angle from the display centre.

The display comes from the recording's "DISPLAY_COORDS left top right
bottom" messages (pixels), the scale from the resolution the tracker
records, in pixels per degree.  The helpers here are shared with the quality
measures and the plots.
"""

import numpy as _np
import pandas as _pd

EYES = ("left", "right")

_NUMBER = r"\s+([-+]?\d+(?:\.\d*)?)"
_DISPLAY_COORDS = r"^\s*DISPLAY_COORDS" + 4 * _NUMBER


def display_coords(messages):
    """The display areas that the "DISPLAY_COORDS left top right bottom"
    messages give, in the order of the messages: a frame of ``time``,
    ``left``, ``top``, ``right``, ``bottom`` (float64, pixels).  A message
    whose four numbers do not follow the word is left out."""
    text = messages["text"]
    candidates = messages[text.str.contains("DISPLAY_COORDS", regex=False)]
    edges = candidates["text"].str.extract(_DISPLAY_COORDS).astype(float)
    edges.columns = ["left", "top", "right", "bottom"]
    edges.insert(0, "time", candidates["time"].astype(float))
    return edges.dropna().reset_index(drop=True)


def display_at(rec, times, display=None):
    """Per time: the (left, top, right, bottom) of the display area in
    force, from the last "DISPLAY_COORDS" message at or before it (the first
    message for times before it), or the ``display`` given: four arrays, or
    four numbers where the display is the same throughout."""
    if display is not None:
        return tuple(float(v) for v in display)
    return _edges_at(_display_table(rec.messages), times)


def _display_table(messages):
    """The times and edges of the display areas, for ``_edges_at``."""
    coords = display_coords(messages)
    if coords.empty:
        raise ValueError("the recording has no DISPLAY_COORDS message: give the display "
                         "as display=(left, top, right, bottom)")
    return coords["time"].to_numpy(), coords[["left", "top", "right", "bottom"]].to_numpy()


def _edges_at(table, times):
    """``display_at`` from the table of ``_display_table``."""
    starts, edges = table
    if (edges == edges[0]).all():  # the usual case: one display throughout
        return tuple(edges[0])
    which = _np.searchsorted(starts, _np.asarray(times, dtype=_np.float64), side="right") - 1
    which = _np.clip(which, 0, None)
    return tuple(edges[which, k] for k in range(4))


def eye_names(eyes):
    """The eyes of an event or block frame as "left", "right", "both"
    (older frames write "L" and "LEFT")."""
    names = _np.asarray(eyes.astype(str).str.lower())
    return _np.where(names == "l", "left", _np.where(names == "r", "right", names))


def block_of(blocks, times):
    """Per time: the row of the recording block it lies in (0, which
    ``per_block`` maps to its "no block" value, for a recording without
    blocks).  Times before the first block belong to the first and times
    between blocks to the block before, as the reader delivers them."""
    starts = blocks["start"].to_numpy(dtype=_np.float64)
    which = _np.searchsorted(starts, _np.asarray(times, dtype=_np.float64), side="right") - 1
    return _np.maximum(which, 0, out=which)  # 0 also where there is no block


def per_block(blocks, column, missing):
    """The values of a block column, or ``missing`` for a recording without
    blocks, to be indexed with ``block_of``."""
    return _np.asarray(blocks[column]) if len(blocks) else _np.array([missing])


def degrees(rec, display=None):
    """The gaze of each eye in degrees of visual angle from the display
    centre, one row per row of ``rec.samples`` (same index).

    Columns: ``time`` (ms), ``trial`` where the samples have it, and
    ``left_x``, ``left_y``, ``right_x``, ``right_y`` (float64, degrees) for
    the eyes the samples hold.  For a sample at (x, y) pixels::

        x_deg = (x - (left + right) / 2) / res_x
        y_deg = (y - (top + bottom) / 2) / res_y

    - The display edges are those of the last "DISPLAY_COORDS left top right
      bottom" message at or before the sample (the first message for samples
      before it), or the ``display=(left, top, right, bottom)`` given; a
      recording without the message and without ``display`` raises
      ``ValueError``.
    - ``res_x``, ``res_y`` are the sample's resolution in pixels per degree
      (read with ``resolution=True``) or, where the sample has none or the
      recording was read without it, the average resolution of its recording
      block.
    - Positive x is to the right, positive y downwards, as on the screen.
    - The tracker's resolution is local: it holds at the gaze position.
      Dividing by it is exact for differences between nearby samples (what
      precision measures need) and close to the centre; on a flat screen,
      where a degree spans more pixels towards the edges, it understates the
      distance from the centre a little: by 0.5% at 5 degrees, 2% at 10.
    - NaN where the gaze is missing, where no resolution is known, and in
      blocks whose samples hold HREF or raw pupil positions instead of gaze.
    """
    samples, scale = rec.samples, Scale(rec, display)
    rows = slice(0, len(samples))
    block = scale.block_of(rows)
    columns = {"time": samples["time"]}
    if "trial" in samples:
        columns["trial"] = samples["trial"]
    for eye in scale.eyes:
        columns[f"{eye}_x"], columns[f"{eye}_y"] = scale.degrees(eye, rows, block)
    frame = _pd.DataFrame(columns, index=samples.index, copy=False)
    frame.attrs["units"] = {name: "deg" for name in frame.columns}
    frame.attrs["units"]["time"] = "ms"
    frame.attrs["units"].pop("trial", None)
    return frame


class Scale:
    """What turning gaze pixels into degrees (see ``degrees``) takes, for any
    rows of the samples: the display edges in force, the blocks' kind of
    samples and resolution, and the sample columns (views, not copies), so
    that a caller can convert the samples a range of rows at a time.

    Raises ``ValueError`` for a recording without a display geometry and
    without ``display``."""

    def __init__(self, rec, display=None):
        samples, blocks = rec.samples, rec.blocks
        self._display = None if display is None else tuple(float(v) for v in display)
        self._table = _display_table(rec.messages) if display is None else None
        self.time = samples["time"].to_numpy(dtype=_np.float64)
        self.eyes = [eye for eye in EYES if f"{eye}_x" in samples]
        names = [f"{eye}_{axis}" for eye in self.eyes for axis in ("x", "y")]
        self._columns = {name: samples[name].to_numpy() for name in names + ["res_x", "res_y"]
                         if name in samples}
        self._starts = blocks["start"].to_numpy(dtype=_np.float64)
        kinds = _pd.Series(per_block(blocks, "sample_kind", "")).astype(str).str.lower()
        self._gaze = (kinds == "gaze").to_numpy()
        self._block_res = {axis: per_block(blocks, axis, _np.nan).astype(_np.float64)
                           for axis in ("res_x", "res_y")}

    def block_of(self, rows):
        """Per row of ``rows`` (a slice): its block, as ``block_of``."""
        which = _np.searchsorted(self._starts, self.time[rows], side="right") - 1
        return _np.maximum(which, 0, out=which)

    def degrees(self, eye, rows, block):
        """The x and y of the eye in degrees (float64) for ``rows`` (a
        slice), whose blocks (``block_of``) are ``block``."""
        left, top, right, bottom = self._display or _edges_at(self._table, self.time[rows])
        centre = {"x": (left + right) / 2, "y": (top + bottom) / 2}
        result = []
        for axis in ("x", "y"):
            res = self._resolution(f"res_{axis}", rows, block)
            pixels = self._columns[f"{eye}_{axis}"][rows].astype(_np.float64)
            result.append((pixels - centre[axis]) / res)
        return result

    def _resolution(self, axis, rows, block):
        """Per row: the resolution (pixels per degree) along the axis: the
        sample's own where it has one, else its block's; NaN outside gaze
        blocks."""
        res = self._block_res[axis][block]
        if axis in self._columns:
            own = self._columns[axis][rows].astype(_np.float64)
            res = _np.where(own > 0, own, res)  # NaN compares false
        res[~self._gaze[block]] = _np.nan
        return res

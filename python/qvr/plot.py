"""Plots of one trial of a recording: its signals over time (``trial``), its
fixations on the display (``scanpath``) and their density (``heatmap``).

Each function draws into the matplotlib ``ax`` given, or into a new figure,
and returns the figure.  matplotlib is imported when the first plot is
drawn, so that the package does not need it otherwise.  Trials are numbered
as in ``rec.trials["trial"]`` (1, 2, ...).
"""

import numpy as _np

from .degrees import EYES, display_at, eye_names

# How the events are shaded in the signal plot: frame, label, colour.
_SHADES = (("fixations", "fixation", "#4c9f70"), ("saccades", "saccade", "#e07b39"),
           ("blinks", "blink", "#7f7f7f"))
_SIGNALS = (("x", "#1f5fa8"), ("y", "#c23b3b"))
_EYE_LINES = {"left": "-", "right": "--"}


def _pyplot():
    import matplotlib.pyplot as plt

    return plt


def _trial_row(rec, trial):
    """The row of ``rec.trials`` of trial number ``trial``."""
    trials = rec.trials
    matches = trials[trials["trial"] == trial]
    if matches.empty:
        raise ValueError(f"the recording has no trial {trial!r} (it has {len(trials)} trials)")
    return matches.iloc[0]


def _in_trial(frame, trial):
    """The rows of a frame that belong to the trial."""
    return frame[(frame["trial"] == trial).fillna(False).to_numpy(dtype=bool)]


def _events(rec, name, trial, eye):
    events = _in_trial(getattr(rec, name), trial)
    return events[eye_names(events["eye"]) == eye] if len(events) else events


def _eyes(samples, eye):
    present = [e for e in EYES if f"{e}_x" in samples and samples[f"{e}_x"].notna().any()]
    if eye is None:
        return present
    if eye not in EYES:
        raise ValueError(f"eye must be None, 'left' or 'right', not {eye!r}")
    if eye not in present:
        raise ValueError(f"the trial has no {eye} eye samples")
    return [eye]


def _count(n, noun):
    return f"{n} {noun}" + ("" if n == 1 else "s")


def _title(rec, row, trial, what):
    ident = row.get("id") if hasattr(row, "get") else None
    text = f"Trial {trial}"
    if isinstance(ident, str) and ident and ident != str(trial):
        text += f" ({ident})"
    return f"{text}: {what}"


def _shade(ax, rec, row, trial, eyes, t0):
    """Shades the events of each eye: the whole height for one eye, the
    upper half for the left and the lower for the right when both are
    drawn."""
    for k, eye in enumerate(eyes):
        low, height = 1.0 - (k + 1) / len(eyes), 1.0 / len(eyes)
        for name, _, colour in _SHADES:
            events = _events(rec, name, trial, eye)
            spans = list(zip(events["start"] - t0, events["end"] - events["start"]))
            ax.broken_barh(spans, (low, height), transform=ax.get_xaxis_transform(),
                           color=colour, alpha=0.22, linewidth=0, zorder=0)
        if len(eyes) > 1:
            ax.text(1.005, low + height / 2, f"{eye} eye", transform=ax.transAxes,
                    rotation=90, va="center", fontsize=7, color="0.3")


def _signal_axes(ax):
    """The axes of positions and of pupil sizes, and those to shade."""
    if ax is None:
        _, (position_ax, pupil_ax) = _pyplot().subplots(
            2, 1, sharex=True, figsize=(11, 6), gridspec_kw={"height_ratios": [2, 1]})
    elif isinstance(ax, (tuple, list)):
        position_ax, pupil_ax = ax
    else:  # one axes: the pupil on a second y axis over the same area
        return ax, ax.twinx(), [ax]
    return position_ax, pupil_ax, [position_ax, pupil_ax]


def trial(rec, trial, eye=None, ax=None):
    """The x and y position and the pupil size over the trial's time, with
    its fixations, saccades and blinks shaded.

    ``eye``: "left", "right", or None for every eye the trial records (the
    right eye's lines dashed, its events shaded in the lower half).  ``ax``:
    a pair of axes (positions, pupil), or one axes (the pupil then goes on a
    second y axis at its right); None draws a new figure of two panels.
    Time runs in milliseconds from the trial's start.
    """
    row = _trial_row(rec, trial)
    samples = _in_trial(rec.samples, trial)
    eyes = _eyes(samples, eye)
    position_ax, pupil_ax, shaded = _signal_axes(ax)
    t0 = float(row["start"])
    t = samples["time"].to_numpy(dtype=_np.float64) - t0
    units = samples.attrs.get("units", {})
    for e in eyes:
        for axis, colour in _SIGNALS:
            position_ax.plot(t, samples[f"{e}_{axis}"], _EYE_LINES[e], color=colour,
                             linewidth=0.9, label=f"{e} {axis}")
        pupil = samples[f"{e}_pupil"].to_numpy(dtype=_np.float64)
        pupil_ax.plot(t, _np.where(pupil > 0, pupil, _np.nan), _EYE_LINES[e], color="0.15",
                      linewidth=0.9, label=f"{e} pupil")  # a lost pupil can read 0
    for target in shaded:
        _shade(target, rec, row, trial, eyes, t0)
    position_ax.set_ylabel(f"position ({units.get(f'{eyes[0]}_x', 'px') if eyes else 'px'})")
    pupil_ax.set_ylabel(f"pupil ({units.get(f'{eyes[0]}_pupil', 'arbitrary units')})"
                        if eyes else "pupil")
    pupil_ax.set_xlabel("time from trial start (ms)")
    position_ax.set_title(_title(rec, row, trial, ", ".join(f"{e} eye" for e in eyes)))
    _legend(position_ax)
    return position_ax.figure


def _legend(ax):
    from matplotlib.patches import Patch

    handles, _ = ax.get_legend_handles_labels()
    handles += [Patch(color=colour, alpha=0.35, label=label) for _, label, colour in _SHADES]
    ax.legend(handles=handles, loc="upper left", bbox_to_anchor=(1.02, 1.0), fontsize=8,
              frameon=False)


def _display(rec, row):
    """The display area (left, top, right, bottom) at the trial's start, or
    None without a "DISPLAY_COORDS" message."""
    try:
        return tuple(float(_np.ravel(v)[0]) for v in display_at(rec, [row["start"]]))
    except ValueError:
        return None


def _fixations(rec, row, trial, eye):
    """The fixations of the trial of ``eye``, or of the first eye that has
    any (the left where both do)."""
    if eye is not None and eye not in EYES:
        raise ValueError(f"eye must be None, 'left' or 'right', not {eye!r}")
    for e in [eye] if eye is not None else EYES:
        fixations = _events(rec, "fixations", trial, e)
        fixations = fixations[fixations["x"].notna() & fixations["y"].notna()]
        if len(fixations) or eye is not None:
            return e, fixations
    return "left", fixations


def _display_axes(ax, display, fixations):
    """Display coordinates on ``ax``: the display area drawn, y pointing
    down as on the screen, one pixel as wide as it is high."""
    from matplotlib.patches import Rectangle

    if display is None:  # no display geometry: the fixations' extent
        x, y = fixations["x"], fixations["y"]
        pad = 50.0
        display = (x.min() - pad, y.min() - pad, x.max() + pad, y.max() + pad)
        if not _np.isfinite(display).all():
            display = (0.0, 0.0, 1.0, 1.0)
    else:
        left, top, right, bottom = display
        ax.add_patch(Rectangle((left, top), right - left, bottom - top, facecolor="0.96",
                               edgecolor="0.6", linewidth=1, zorder=0))
    left, top, right, bottom = display
    ax.set_xlim(left, right)
    ax.set_ylim(bottom, top)  # inverted: the top of the display at the top
    ax.set_aspect("equal")
    ax.set_xlabel("x (px)")
    ax.set_ylabel("y (px)")
    return display


def _axes(ax, size):
    if ax is not None:
        return ax
    _, ax = _pyplot().subplots(figsize=size)
    return ax


def scanpath(rec, trial, eye=None, ax=None):
    """The trial's fixations on the display area: a circle per fixation
    whose area grows with its duration, numbered and coloured in order, and
    the saccades as arrows from their start to their end position.

    The axes are display pixels with y pointing down, as on the screen; the
    display area is that of the last "DISPLAY_COORDS" message at the trial's
    start (without one, the fixations' extent).  ``eye``: "left", "right",
    or None for the left eye where both are recorded.
    """
    from matplotlib import patheffects
    from matplotlib.collections import PatchCollection
    from matplotlib.patches import Circle

    row = _trial_row(rec, trial)
    eye, fixations = _fixations(rec, row, trial, eye)
    ax = _axes(ax, (9, 6))
    left, top, right, bottom = _display_axes(ax, _display(rec, row), fixations)
    saccades = _events(rec, "saccades", trial, eye)
    for s in saccades[["start_x", "start_y", "end_x", "end_y"]].dropna().itertuples():
        ax.annotate("", xy=(s.end_x, s.end_y), xytext=(s.start_x, s.start_y),
                    arrowprops={"arrowstyle": "-|>", "color": "0.25", "linewidth": 0.9,
                                "shrinkA": 0, "shrinkB": 7, "alpha": 0.8}, zorder=3.5)
    # Radius: 2% of the display width for a fixation of 250 ms.
    radius = 0.02 * (right - left) * _np.sqrt(fixations["duration"].to_numpy(float) / 250.0)
    circles = [Circle((x, y), r) for x, y, r in zip(fixations["x"], fixations["y"], radius)]
    order = _np.arange(1, len(circles) + 1)
    collection = PatchCollection(circles, cmap="viridis", alpha=0.75, edgecolor="0.1",
                                 linewidth=0.6, zorder=3)
    collection.set_array(order)
    ax.add_collection(collection)
    outline = patheffects.withStroke(linewidth=2, foreground="white")
    if len(circles) <= 60:
        for n, (x, y) in enumerate(zip(fixations["x"], fixations["y"]), start=1):
            ax.text(x, y, str(n), ha="center", va="center", fontsize=7, color="black",
                    zorder=4, path_effects=[outline])
    ax.set_title(_title(rec, row, trial, f"scanpath, {eye} eye "
                        f"({_count(len(circles), 'fixation')}; circle area: duration)"))
    return ax.figure


def _pixels_per_degree(rec, row, fixations):
    """The trial's mean resolution (x, y) in pixels per degree, from its
    fixations or its recording blocks; None where none is known."""
    for frame in (fixations, rec.blocks[(rec.blocks["start"] < row["end"])
                                        & (rec.blocks["end"] > row["start"])]):
        if "res_x" in frame and frame["res_x"].notna().any():
            return float(frame["res_x"].mean()), float(frame["res_y"].mean())
    return None


def heatmap(rec, trial, eye=None, ax=None, sigma=1.0):
    """The density of the trial's fixation time on the display area: each
    fixation a two-dimensional Gaussian of standard deviation ``sigma``
    degrees (with the trial's resolution in pixels per degree) around its
    position, weighted by its duration.  The colour scale is fixation time
    per square degree (ms/deg²); without a known resolution the Gaussians
    are 2% of the display width wide and the scale is per square pixel.

    Axes, display area and ``eye`` as for ``scanpath``.
    """
    row = _trial_row(rec, trial)
    eye, fixations = _fixations(rec, row, trial, eye)
    ax = _axes(ax, (9, 6))
    left, top, right, bottom = _display_axes(ax, _display(rec, row), fixations)
    ppd = _pixels_per_degree(rec, row, fixations)
    sx, sy = (sigma * ppd[0], sigma * ppd[1]) if ppd else (0.02 * (right - left),) * 2
    step = (right - left) / 400.0
    gx = _np.arange(left + step / 2, right, step)
    gy = _np.arange(top + step / 2, bottom, step)
    x, y = fixations["x"].to_numpy(float), fixations["y"].to_numpy(float)
    weight = fixations["duration"].to_numpy(float)
    # The Gaussians are separable: density = sum_f w_f g_f(y) g_f(x).
    kx = _np.exp(-0.5 * ((gx[None, :] - x[:, None]) / sx) ** 2) / (_np.sqrt(2 * _np.pi) * sx)
    ky = _np.exp(-0.5 * ((gy[None, :] - y[:, None]) / sy) ** 2) / (_np.sqrt(2 * _np.pi) * sy)
    density = (ky * weight[:, None]).T @ kx
    unit, width = "ms/px²", f"σ = {sx:.0f} px"
    if ppd:
        density *= ppd[0] * ppd[1]
        unit, width = "ms/deg²", f"σ = {sigma:g}°"
    shown = _np.ma.masked_less_equal(density, density.max(initial=0.0) * 0.01)
    image = ax.imshow(shown, extent=(left, right, bottom, top), origin="upper",
                      cmap="inferno_r", interpolation="bilinear", zorder=1)
    ax.set_xlim(left, right)
    ax.set_ylim(bottom, top)
    ax.figure.colorbar(image, ax=ax, shrink=0.8, label=f"fixation time ({unit})")
    ax.plot(x, y, "+", color="0.2", markersize=5, zorder=2)
    ax.set_title(_title(rec, row, trial, f"fixation density, {eye} eye "
                        f"({_count(len(x), 'fixation')}, {width})"))
    return ax.figure

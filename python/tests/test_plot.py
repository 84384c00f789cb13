"""The plots, rendered to PNG with the Agg back end: what their pixels show
where the fixture recording's fixations, saccades and blinks lie (the
"quality" fixture, described in test_quality.py)."""

import io

import matplotlib
import numpy as np
import pytest

import qvr

matplotlib.use("Agg")
import matplotlib.image  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402

BACKGROUND = np.array([0.96, 0.96, 0.96])  # the display area


@pytest.fixture(scope="module")
def rec(recordings):
    with pytest.warns(qvr.QvrWarning):  # the reader inserts missing samples
        return qvr.read(recordings["quality"], resolution=True)


@pytest.fixture(autouse=True)
def close_figures():
    yield
    plt.close("all")


def render(fig, tmp_path, name):
    """The figure as PNG (kept in tmp_path for looking at), read back as
    RGB rows from the top."""
    buffer = io.BytesIO()
    fig.savefig(buffer, format="png", dpi=fig.dpi)  # the pixels of the axes boxes
    (tmp_path / f"{name}.png").write_bytes(buffer.getvalue())
    buffer.seek(0)
    return matplotlib.image.imread(buffer, format="png")[:, :, :3]


def display_pixel(ax, image, x, y, display=(0, 0, 1279, 1023)):
    """The pixel of display position (x, y) when the display fills the axes
    with its top edge at the top: found from the axes' box, not from the
    axes' own transform, so that a y axis pointing up would miss."""
    left, top, right, bottom = display
    box = ax.get_window_extent()
    height = image.shape[0]
    column = box.x0 + (x - left) / (right - left) * box.width
    row = (height - box.y1) + (y - top) / (bottom - top) * box.height
    return image[int(round(row)), int(round(column))]


def is_grey(colour):
    return np.ptp(colour) < 0.03


def test_scanpath_draws_the_fixations_where_they_are_on_the_screen(rec, tmp_path):
    fig = qvr.plot.scanpath(rec, 1)
    ax = fig.axes[0]
    image = render(fig, tmp_path, "scanpath")
    assert ax.yaxis_inverted()
    # Fixations A (839.5, 511.5) and C (439.5, 311.5), just beside the
    # number at the centre; a place without fixations keeps the display's
    # background, as does the mirror image of C about the display's middle.
    for x, y in [(839.5 + 12, 511.5), (439.5 + 12, 311.5)]:
        assert not is_grey(display_pixel(ax, image, x, y)), (x, y)
    for x, y in [(100, 900), (439.5 + 12, 1023 - 311.5)]:
        np.testing.assert_allclose(display_pixel(ax, image, x, y), BACKGROUND, atol=0.02)
    # C lasts 360 ms and A 400 ms: both circles are wider than 20 px.
    assert not is_grey(display_pixel(ax, image, 439.5 + 25, 311.5))


def test_heatmap_is_densest_at_the_longest_fixation(rec, tmp_path):
    fig = qvr.plot.heatmap(rec, 1)
    ax = fig.axes[0]
    image = render(fig, tmp_path, "heatmap")
    assert ax.yaxis_inverted()
    darkness = {name: 1 - display_pixel(ax, image, x + 15, y).mean()
                for name, (x, y) in {"A": (839.5, 511.5), "C": (439.5, 311.5),
                                     "E": (639.5, 511.5)}.items()}
    # inferno_r: the more fixation time, the darker; E lasts 100 ms only.
    assert darkness["A"] > darkness["E"] + 0.2 and darkness["C"] > darkness["E"] + 0.2
    np.testing.assert_allclose(display_pixel(ax, image, 100, 900), BACKGROUND, atol=0.02)
    assert "ms/deg" in fig.axes[1].get_ylabel()  # the colour bar


def test_trial_shades_the_events_behind_the_signals(rec, tmp_path):
    fig = qvr.plot.trial(rec, 1, eye="left")
    position_ax, pupil_ax = fig.axes
    image = render(fig, tmp_path, "trial")
    start = rec.trials.loc[rec.trials["trial"] == 1, "start"].iloc[0]
    height = image.shape[0]

    def pixel(ax, time, fraction):  # time in ms of the tracker clock
        x, y = ax.transLimits.inverted().transform((0, fraction))
        column, row = ax.transData.transform((time - start, y))
        return image[int(round(height - row)), int(round(column))]

    # Near the top of each panel, away from the lines: the blink grey, the
    # fixation green, the saccade orange.
    for ax in (position_ax, pupil_ax):
        blink, fixation, saccade = (pixel(ax, t, 0.95) for t in (201850, 201600, 201420))
        assert is_grey(blink) and blink.mean() < 0.95
        assert fixation[1] > fixation[0] and fixation[1] > fixation[2]
        assert saccade[0] > saccade[1] > saccade[2]
    labels = [line.get_label() for line in position_ax.get_lines()]
    assert labels == ["left x", "left y"]


def test_every_plot_draws_into_the_axes_given(rec, tmp_path):
    fig, axes = plt.subplots(1, 4, figsize=(16, 4))
    assert qvr.plot.scanpath(rec, 2, ax=axes[0]) is fig
    assert qvr.plot.heatmap(rec, 2, ax=axes[1]) is fig
    assert qvr.plot.trial(rec, 2, ax=(axes[2], axes[3])) is fig
    assert qvr.plot.trial(rec, 2, ax=axes[2]) is fig  # the pupil on a second y axis
    assert len(fig.axes) == 6  # four, the colour bar and the twin
    render(fig, tmp_path, "axes")
    with pytest.raises(ValueError, match="no trial 3"):
        qvr.plot.trial(rec, 3)
    with pytest.raises(ValueError, match="no right eye"):
        qvr.plot.trial(rec, 2, eye="right")

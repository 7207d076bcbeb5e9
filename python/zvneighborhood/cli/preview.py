"""The side-by-side figure of an input and its result: grey images in grey,
labels in distinct colours on black, a stack by its middle plane."""

import numpy as np


def label_colours(count, seed=7):
    """An RGB row per label: black for 0, then bright colours in a shuffled
    order of hues, so that labels with near numbers look different.

    >>> colours = label_colours(3)
    >>> colours.shape, colours[0].tolist()
    ((4, 3), [0.0, 0.0, 0.0])
    """
    hues = np.random.default_rng(seed).permutation(count) / max(count, 1)
    import matplotlib.colors

    hsv = np.stack([hues, np.full(count, 0.85), np.full(count, 1.0)], axis=1)
    return np.vstack([np.zeros((1, 3)), matplotlib.colors.hsv_to_rgb(hsv)])


def _plane(image):
    """The image itself, or a stack's middle plane, with its caption."""
    if image.ndim == 2:
        return image, ""
    middle = image.shape[0] // 2
    return image[middle], f" (plane {middle} of {image.shape[0]})"


def _show(axes, image, title, labels):
    plane, where = _plane(image)
    if labels:
        axes.imshow(label_colours(int(image.max(initial=0)))[plane], interpolation="nearest")
    else:
        axes.imshow(plane.astype(np.float64), cmap="gray", interpolation="nearest")
    axes.set_title(title + where)
    axes.set_axis_off()


def write_preview(path, image, result, title, labels=False):
    """Writes a PNG at ``path`` with ``image`` on the left and ``result`` on
    the right, ``labels`` saying whether the result holds label numbers.

    >>> import os, tempfile
    >>> path = os.path.join(tempfile.mkdtemp(), "preview.png")
    >>> write_preview(path, np.eye(4), np.eye(4, dtype=int) * 2, "label", labels=True)
    >>> os.path.getsize(path) > 0
    True
    """
    import matplotlib

    matplotlib.use("Agg")
    from matplotlib.figure import Figure

    figure = Figure(figsize=(10, 5), layout="constrained")
    left, right = figure.subplots(1, 2)
    _show(left, image, "input", False)
    _show(right, result, title, labels)
    figure.savefig(path, dpi=100)

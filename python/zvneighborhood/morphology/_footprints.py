"""Footprint constructors, as scikit-image 0.19's morphology has them: the same
arrays, shapes and dtypes (``uint8`` unless ``dtype`` says otherwise)."""

import operator

import numpy as np

from ._renamed_keywords import renamed_keywords


def square(width, dtype=np.uint8):
    """A width x width square of ones.

    >>> square(2)
    array([[1, 1],
           [1, 1]], dtype=uint8)
    """
    return np.ones((width, width), dtype=dtype)


@renamed_keywords({"width": "nrows", "height": "ncols"}, "0.20.0")
def rectangle(nrows, ncols, dtype=np.uint8):
    """An nrows x ncols rectangle of ones (the old keywords ``width`` for
    nrows and ``height`` for ncols warn).

    >>> rectangle(1, 3)
    array([[1, 1, 1]], dtype=uint8)
    """
    return np.ones((nrows, ncols), dtype=dtype)


def cube(width, dtype=np.uint8):
    """A width x width x width cube of ones.

    >>> cube(1)
    array([[[1]]], dtype=uint8)
    """
    return np.ones((width, width, width), dtype=dtype)


def _within(distances, bound, dtype):
    return np.array(distances <= bound, dtype=dtype)


def diamond(radius, dtype=np.uint8):
    """The pixels of a (2 radius + 1)-wide square whose city-block distance
    from the centre is at most radius.

    >>> diamond(1)
    array([[0, 1, 0],
           [1, 1, 1],
           [0, 1, 0]], dtype=uint8)
    """
    offsets = np.abs(np.arange(0, radius * 2 + 1) - radius)
    return _within(offsets[:, None] + offsets[None, :], radius, dtype)


def disk(radius, dtype=np.uint8):
    """The pixels within Euclidean distance radius of the centre of a
    (2 radius + 1)-wide square.

    >>> disk(1)
    array([[0, 1, 0],
           [1, 1, 1],
           [0, 1, 0]], dtype=uint8)
    """
    offsets = np.arange(-radius, radius + 1)
    return _within(offsets[:, None] ** 2 + offsets[None, :] ** 2, radius ** 2, dtype)


def _centred_grid(radius):
    """The coordinates of the 2 radius + 1 samples from -radius to radius of
    each axis of a cube, broadcast against each other."""
    coordinates = np.linspace(-radius, radius, int(2 * radius + 1))
    return coordinates[:, None, None], coordinates[None, :, None], coordinates[None, None, :]


def octahedron(radius, dtype=np.uint8):
    """The voxels of a (2 radius + 1)-wide cube whose city-block distance from
    the centre is at most radius.

    >>> int(octahedron(2).sum()), octahedron(2).shape
    (25, (5, 5, 5))
    """
    z, y, x = _centred_grid(radius)
    return _within(np.abs(x) + np.abs(y) + np.abs(z), radius, dtype)


def ball(radius, dtype=np.uint8):
    """The voxels of a (2 radius + 1)-wide cube within Euclidean distance
    radius of the centre.

    >>> int(ball(2).sum()), ball(2).shape
    (33, (5, 5, 5))
    """
    z, y, x = _centred_grid(radius)
    return _within(x ** 2 + y ** 2 + z ** 2, radius * radius, dtype)


def _grid_sizes(*sizes):
    """Whole sizes of a footprint's grid, refused as numpy refuses the
    shape of an array (TypeError, ValueError), where scikit-image makes its
    grid of them."""
    sizes = tuple(operator.index(size) for size in sizes)
    if min(sizes) < 0:
        raise ValueError("negative dimensions are not allowed")
    return sizes


def ellipse(width, height, dtype=np.uint8):
    """The pixels of a (2 height + 1) x (2 width + 1) rectangle strictly
    inside the ellipse of semi-axes height + 1 and width + 1 about its
    centre.

    >>> ellipse(3, 2)
    array([[0, 1, 1, 1, 1, 1, 0],
           [1, 1, 1, 1, 1, 1, 1],
           [1, 1, 1, 1, 1, 1, 1],
           [1, 1, 1, 1, 1, 1, 1],
           [0, 1, 1, 1, 1, 1, 0]], dtype=uint8)
    """
    _grid_sizes(2 * height + 1, 2 * width + 1)
    rows = (np.arange(2 * height + 1, dtype=float) - height) / (height + 1)
    columns = (np.arange(2 * width + 1, dtype=float) - width) / (width + 1)
    return np.array(rows[:, None] ** 2 + columns[None, :] ** 2 < 1, dtype=dtype)


def star(a, dtype=np.uint8):
    """The eight-pointed star of a (2 a + 1)-wide square and the same square
    turned by 45 degrees, on a (2 a + 1 + 2 (a // 2))-wide grid; star(1) is
    the 3 x 3 square.

    >>> star(2)
    array([[0, 0, 0, 1, 0, 0, 0],
           [0, 1, 1, 1, 1, 1, 0],
           [0, 1, 1, 1, 1, 1, 0],
           [1, 1, 1, 1, 1, 1, 1],
           [0, 1, 1, 1, 1, 1, 0],
           [0, 1, 1, 1, 1, 1, 0],
           [0, 0, 0, 1, 0, 0, 0]], dtype=uint8)
    """
    if a == 1:
        return np.ones((3, 3), dtype)
    margin = a // 2
    extent, = _grid_sizes(2 * a + 1 + 2 * margin)
    centre = (extent - 1) // 2
    offsets = np.abs(np.arange(extent) - centre)
    upright = (offsets[:, None] <= a) & (offsets[None, :] <= a)
    turned = offsets[:, None] + offsets[None, :] <= centre
    return np.array(upright | turned, dtype=dtype)

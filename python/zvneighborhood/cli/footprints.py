"""Footprints from their text on the command line: ``disk:R``, ``ball:R``,
``box:AxBx...``, ``conn:N`` (4, 8, 6, 18 or 26), or a ``.npy`` file.

>>> parse_footprint("disk:1", 2).astype(int)
array([[0, 1, 0],
       [1, 1, 1],
       [0, 1, 0]])
>>> parse_footprint("box:2x3", 2).shape
(2, 3)
>>> parse_footprint("conn:6", 3).sum()
7
"""

import numpy as np

from .._neighborhood import Neighborhood
from .errors import UsageError
from .limits import DEFAULT_MAX_BYTES, check_declared
from .reading import read_image

#: Each connectivity names its dimension count and how many axes a neighbor
#: may step along at once.
CONNECTIVITIES = {4: (2, 1), 8: (2, 2), 6: (3, 1), 18: (3, 2), 26: (3, 3)}

FORMS = "disk:R, ball:R, box:AxB..., conn:4|8|6|18|26 or a .npy file"


def _radius(kind, value):
    if not (value.isascii() and value.isdigit()):
        raise UsageError(f"footprint {kind}:{value}: the radius must be a whole number >= 0")
    return int(value)


def _round(radius, ndim):
    """The points within ``radius`` of the centre, as skimage's disk and ball:
    the shape, and how to make them."""
    def make():
        axis = np.arange(-radius, radius + 1)
        grids = np.meshgrid(*([axis] * ndim), indexing="ij", sparse=True)
        return sum(grid * grid for grid in grids) <= radius * radius
    return (2 * radius + 1,) * ndim, make


def _box(value):
    extents = value.lower().split("x")
    if not all(extent.isascii() and extent.isdigit() and int(extent) > 0 for extent in extents):
        raise UsageError(f"footprint box:{value}: give extents >= 1 such as box:5x5")
    shape = tuple(int(extent) for extent in extents)
    return shape, lambda: np.ones(shape, dtype=bool)


def _connectivity(value):
    connectivity = int(value) if value.isascii() and value.isdigit() else None
    if connectivity not in CONNECTIVITIES:
        raise UsageError(f"footprint conn:{value}: the connectivity is 4 or 8 in 2-D, "
                         "6, 18 or 26 in 3-D")
    ndim, steps = CONNECTIVITIES[connectivity]

    def make():
        offsets = Neighborhood.from_connectivity(ndim, steps).offsets
        footprint = np.zeros((3,) * ndim, dtype=bool)
        footprint[tuple((offsets + 1).T)] = True
        return footprint
    return (3,) * ndim, make


def _from_file(path, limit):
    try:
        footprint = read_image(path, limit)
    except UsageError as error:
        raise UsageError(f"footprint {error}") from None
    if footprint.size == 0:
        raise UsageError(f"footprint {path}: a footprint is a nonempty array of numbers")
    return footprint != 0


def footprint_file(text):
    """The file that a footprint's text names, or None for a named shape.

    >>> footprint_file("plus.npy"), footprint_file("disk:2")
    ('plus.npy', None)
    """
    return text if ":" not in text and text.endswith(".npy") else None


def _declared(text):
    """(shape, make) for a footprint's text other than a file's."""
    kind, colon, value = text.partition(":")
    if not colon:
        raise UsageError(f"footprint {text!r}: expected {FORMS}")
    if kind == "disk":
        return _round(_radius(kind, value), 2)
    if kind == "ball":
        return _round(_radius(kind, value), 3)
    if kind == "box":
        return _box(value)
    if kind == "conn":
        return _connectivity(value)
    raise UsageError(f"footprint {text!r}: unknown kind {kind!r}; expected {FORMS}")


def parse_footprint(text, ndim, limit=DEFAULT_MAX_BYTES):
    """The bool footprint that ``text`` names, checked against an image of
    ``ndim`` dimensions and the size limit before it is made; a UsageError
    says what is wrong with the text.

    >>> parse_footprint("conn:8", 2).astype(int)
    array([[1, 1, 1],
           [1, 1, 1],
           [1, 1, 1]])
    >>> parse_footprint("disk:2", 3)
    Traceback (most recent call last):
    ...
    zvneighborhood.cli.errors.UsageError: footprint disk:2: 2-D, but the image is 3-D
    >>> parse_footprint("box:99999999x99999999", 2)
    Traceback (most recent call last):
    ...
    zvneighborhood.cli.errors.UsageError: footprint box:99999999x99999999: declares 99999999 x 99999999 bool (8.88 PiB), more than the limit of 1 GiB (raise it with --max-size)
    """
    if footprint_file(text) is not None:
        footprint = _from_file(text, limit)
        shape, make = footprint.shape, lambda: footprint
    else:
        shape, make = _declared(text)
    if len(shape) != ndim:
        raise UsageError(f"footprint {text}: {len(shape)}-D, but the image is {ndim}-D")
    check_declared(f"footprint {text}", shape, np.bool_, limit)
    return make()

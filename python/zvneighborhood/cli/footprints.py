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

#: Each connectivity names its dimension count and how many axes a neighbor
#: may step along at once.
CONNECTIVITIES = {4: (2, 1), 8: (2, 2), 6: (3, 1), 18: (3, 2), 26: (3, 3)}

FORMS = "disk:R, ball:R, box:AxB..., conn:4|8|6|18|26 or a .npy file"


def _radius(kind, value):
    if not (value.isascii() and value.isdigit()):
        raise UsageError(f"footprint {kind}:{value}: the radius must be a whole number >= 0")
    return int(value)


def _round(radius, ndim):
    """The points within ``radius`` of the centre, as skimage's disk and ball."""
    axis = np.arange(-radius, radius + 1)
    grids = np.meshgrid(*([axis] * ndim), indexing="ij", sparse=True)
    return sum(grid * grid for grid in grids) <= radius * radius


def _box(value):
    extents = value.lower().split("x")
    if not all(extent.isascii() and extent.isdigit() and int(extent) > 0 for extent in extents):
        raise UsageError(f"footprint box:{value}: give extents >= 1 such as box:5x5")
    return np.ones([int(extent) for extent in extents], dtype=bool)


def _connectivity(value):
    connectivity = int(value) if value.isascii() and value.isdigit() else None
    if connectivity not in CONNECTIVITIES:
        raise UsageError(f"footprint conn:{value}: the connectivity is 4 or 8 in 2-D, "
                         "6, 18 or 26 in 3-D")
    ndim, steps = CONNECTIVITIES[connectivity]
    offsets = Neighborhood.from_connectivity(ndim, steps).offsets
    footprint = np.zeros((3,) * ndim, dtype=bool)
    footprint[tuple((offsets + 1).T)] = True
    return footprint


def _from_file(path):
    try:
        footprint = np.load(path, allow_pickle=False)
    except OSError as error:
        raise UsageError(f"footprint {path}: {error.strerror or error}") from None
    except ValueError as error:
        raise UsageError(f"footprint {path}: not a numpy array file ({error})") from None
    if footprint.dtype.kind not in "biuf" or footprint.size == 0:
        raise UsageError(f"footprint {path}: a footprint is a nonempty array of numbers")
    return footprint != 0


def parse_footprint(text, ndim):
    """The bool footprint that ``text`` names, checked against an image of
    ``ndim`` dimensions; a UsageError says what is wrong with the text.

    >>> parse_footprint("conn:8", 2).astype(int)
    array([[1, 1, 1],
           [1, 1, 1],
           [1, 1, 1]])
    >>> parse_footprint("disk:2", 3)
    Traceback (most recent call last):
    ...
    zvneighborhood.cli.errors.UsageError: footprint disk:2: 2-D, but the image is 3-D
    """
    kind, colon, value = text.partition(":")
    if not colon:
        if text.endswith(".npy"):
            footprint = _from_file(text)
        else:
            raise UsageError(f"footprint {text!r}: expected {FORMS}")
    elif kind == "disk":
        footprint = _round(_radius(kind, value), 2)
    elif kind == "ball":
        footprint = _round(_radius(kind, value), 3)
    elif kind == "box":
        footprint = _box(value)
    elif kind == "conn":
        footprint = _connectivity(value)
    else:
        raise UsageError(f"footprint {text!r}: unknown kind {kind!r}; expected {FORMS}")
    if footprint.ndim != ndim:
        raise UsageError(f"footprint {text}: {footprint.ndim}-D, but the image is {ndim}-D")
    return footprint

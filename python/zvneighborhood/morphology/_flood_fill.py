"""Flood fill, as scikit-image 0.19's flood and flood_fill have it."""

import numpy as np

from .. import _core
from .._visiting_order import native_contiguous, visiting_offsets
from ._extrema import check_dtype, resolve_footprint


def _tolerance_bounds(image, seed_value, tolerance):
    if tolerance is None:
        return seed_value, seed_value
    try:
        info = np.finfo(image.dtype)
    except ValueError:
        info = np.iinfo(image.dtype)
    return min(info.max, seed_value + tolerance), max(info.min, seed_value - tolerance)


def flood(image, seed_point, *, footprint=None, connectivity=None, tolerance=None):
    """The pixels joined to seed_point through neighbours (footprint, or the
    structure of connectivity; by default every adjacent pixel) equal to
    its value, or within tolerance of it, as a bool image.

    >>> flood(np.array([1, 1, 2, 1]), 0)
    array([ True,  True, False, False])
    """
    image = np.asarray(image)
    if not (image.flags.c_contiguous or image.flags.f_contiguous):
        # scikit-image's copy first: an image past memory fails here.
        image = np.ascontiguousarray(image)
    if 0 in image.shape:
        return np.zeros(image.shape, dtype=bool)
    try:
        iter(seed_point)
    except TypeError:
        seed_point = (seed_point,)
    seed_value = image[seed_point]
    seed_point = tuple(np.asarray(seed_point) % image.shape)
    footprint = resolve_footprint(footprint, connectivity, image.ndim)
    # scikit-image frames the image with its minimum first, which fails on
    # types without one (strings).
    image.min()
    high, low = _tolerance_bounds(image, seed_value, tolerance)
    check_dtype(image.dtype)
    source = native_contiguous(image)
    bounds = np.array([low, high]).astype(source.dtype)
    flags = np.zeros(image.shape, np.uint8)
    seed = int(np.ravel_multi_index(seed_point, image.shape))
    _core.flood(source, flags, visiting_offsets(footprint, (1,) * image.ndim), seed, bounds)
    return flags.view(bool)


def flood_fill(image, seed_point, new_value, *, footprint=None, connectivity=None,
               tolerance=None, in_place=False):
    """image with new_value in the pixels flood() finds from seed_point;
    in_place writes into image itself.

    >>> flood_fill(np.array([1, 1, 2, 1]), 0, 7)
    array([7, 7, 2, 1])
    """
    mask = flood(image, seed_point, footprint=footprint, connectivity=connectivity,
                 tolerance=tolerance)
    if not in_place:
        image = image.copy()
    image[mask] = new_value
    return image

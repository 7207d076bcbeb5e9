"""Regional extrema and h-extrema, as scikit-image 0.19's local_maxima,
local_minima, h_maxima and h_minima have them."""

import warnings

import numpy as np

from .. import _core
from .._visiting_order import native_contiguous, visiting_offsets
from ..ndimage import generate_binary_structure
from ._reconstruction import reconstruction


def resolve_footprint(footprint, connectivity, ndim):
    """scikit-image's neighbourhood: footprint, else the structure of
    connectivity (default: every adjacent pixel)."""
    if footprint is None:
        return generate_binary_structure(ndim, ndim if connectivity is None else connectivity)
    footprint = np.asarray(footprint, dtype=bool)
    if footprint.ndim != ndim:
        raise ValueError("number of dimensions in image and footprint do not match")
    if any(s != 3 for s in footprint.shape):
        raise ValueError("dimension size in footprint is not 3")
    return footprint


def check_dtype(dtype):
    """The TypeError scikit-image raises for element types it lacks."""
    if dtype == np.float16:
        raise TypeError("dtype of `image` is float16 which is not supported, try upcasting "
                        "to float32")
    if dtype.kind not in "biuf":
        raise TypeError(f"No matching signature found for dtype {dtype}")


def _regional_extrema(image, footprint, connectivity, indices, allow_borders, maxima):
    image = np.asarray(image)
    if image.size == 0:
        return np.nonzero(image) if indices else np.zeros(image.shape, dtype=bool)
    flags = np.zeros(image.shape, np.uint8)
    shape = image.shape if not allow_borders else tuple(s + 2 for s in image.shape)
    if any(s < 3 for s in shape):
        warnings.warn("maxima can't exist for an image with any dimension smaller 3 if "
                      "borders aren't allowed", stacklevel=3)
    elif image.ndim > 0:
        footprint = resolve_footprint(footprint, connectivity, image.ndim)
        check_dtype(image.dtype)
        offsets = visiting_offsets(footprint, (1,) * image.ndim)
        _core.regional_extrema(native_contiguous(image), flags, offsets, maxima, allow_borders)
    if indices:
        return np.nonzero(flags)
    return flags.view(bool)


def local_maxima(image, footprint=None, connectivity=None, indices=False, allow_borders=True):
    """The pixels of plateaus strictly above every neighbour (footprint, or
    the structure of connectivity; by default every adjacent pixel), as a
    bool image or (indices) a tuple of coordinate arrays; allow_borders
    False drops plateaus that touch the image's edge.

    >>> local_maxima(np.array([0, 2, 2, 1, 3]))
    array([False,  True,  True, False,  True])
    """
    return _regional_extrema(image, footprint, connectivity, indices, allow_borders, True)


def local_minima(image, footprint=None, connectivity=None, indices=False, allow_borders=True):
    """The pixels of plateaus strictly below every neighbour, as
    local_maxima finds maxima.

    >>> local_minima(np.array([3, 1, 1, 2, 0]))
    array([False,  True,  True, False,  True])
    """
    return _regional_extrema(image, footprint, connectivity, indices, allow_borders, False)


def _limits(dtype):
    """scikit-image's dtype_limits (KeyError for a type it lacks)."""
    if dtype == np.bool_:
        return False, True
    if dtype.kind == "f":
        return -1, 1
    if dtype.kind not in "iu":
        raise KeyError(dtype.type)
    info = np.iinfo(dtype)
    return info.min, info.max


def _h_extrema(image, h, footprint, maxima):
    # The result first: an image past memory fails here, before its range.
    nothing = np.zeros(image.shape, dtype=np.uint8)
    if h > np.ptp(image):
        return nothing
    if np.issubdtype(type(h), np.floating) and np.issubdtype(image.dtype, np.integer):
        if (h % 1) != 0:
            warnings.warn("possible precision loss converting image to floating point. To "
                          "silence this warning, ensure image and h have same data type.",
                          stacklevel=3)
            image = image.astype(float)
        else:
            h = image.dtype.type(h)
    if h == 0:
        name = "local_maxima" if maxima else "local_minima"
        raise ValueError(f"h = 0 is ambiguous, use {name}() instead?")
    if np.issubdtype(image.dtype, np.floating):
        resolution = 2 * np.finfo(image.dtype).resolution * np.abs(image)
        shifted = image - h - resolution if maxima else image + h + resolution
    else:
        low, high = _limits(image.dtype)
        if h > high - low:
            raise ValueError("The {} constant is not compatible with the image data "
                             "type.".format("subtracted" if maxima else "added"))
        if maxima:
            shifted = image - h
            shifted[image < h + low] = low
        else:
            shifted = image + h
            shifted[image > high - h] = high
    rebuilt = reconstruction(shifted, image, method="dilation" if maxima else "erosion",
                             footprint=footprint)
    residue = image - rebuilt if maxima else rebuilt - image
    return (residue >= h).astype(np.uint8)


def h_maxima(image, h, footprint=None):
    """The regional maxima of height at least h (and the global maxima), as
    a uint8 image of 0 and 1; footprint defaults to every adjacent pixel.

    >>> h_maxima(np.array([0, 3, 0, 1, 0], np.uint8), 2)
    array([0, 1, 0, 0, 0], dtype=uint8)
    """
    return _h_extrema(image, h, footprint, True)


def h_minima(image, h, footprint=None):
    """The regional minima of depth at least h (and the global minima), as
    h_maxima finds maxima.

    >>> h_minima(np.array([5, 2, 5, 4, 5], np.uint8), 2)
    array([0, 1, 0, 0, 0], dtype=uint8)
    """
    return _h_extrema(image, h, footprint, False)
